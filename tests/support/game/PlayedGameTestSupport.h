#pragma once
// A fixture for the tests that play the game as it runs, from its title with the keys or a pad:
// the started application is the process's shared one, as the game's is, so the game the
// continue screen starts lands on the window the test steps and draws; no automatic save is
// there at the start; afterwards the second screen's overlays, the running game and the
// automatic save it left are gone, as they outlive the application.
#include "app/input/Controller.h"
#include "app/save/SaveManager.h"
#include "game/flow/GameViewController.h"
#include "game/flow/PlayerMovement.h"
#include "game/flow/SecondScreen.h"
#include "support/ContainerTestSupport.h"
#include "support/FileTestSupport.h"
#include "support/GameAppTestSupport.h"
#include "support/HandTestSupport.h"

class PlayedGameTest : public GameAppTest {
protected:
    void SetUp() override {
        GameAppTest::SetUp();
        mStartsShared = true;
        // Read before the game runs, so the table counts as the process's.
        keyBindings();
        // No automatic save: the save menu opens on "New Game".
        SaveManager::sharedManager()->setAutosave(nullptr);
        removeTree(textOf(SaveManager::pathForFileName(SaveManager::fileNameForSlot(-1))));
    }

    void TearDown() override {
        if (KUViewController* screen = secondScreenController())
            screen->dismissAllViewControllers(false);
        GameAppTest::TearDown();
        GameViewController::setSharedController(nullptr);
        SaveManager::sharedManager()->setAutosave(nullptr);
    }

    static KUViewController* secondScreenController() {
        SecondScreen* secondScreen = SecondScreen::current();
        return secondScreen ? secondScreen->secondScreenViewController() : nullptr;
    }
    static GameViewController* game() { return GameViewController::sharedController(); }
    // The running game's map takes keys: no overlay, no transition, a player on it.
    static bool onMap() { return game() && game()->movement()->canHandleInput(); }
    // The first overlay of that class over the game or on the second screen.
    template <class T> static T* overlay() {
        for (KUViewController* holder : {static_cast<KUViewController*>(game()), secondScreenController()}) {
            KFArray* children = holder ? holder->childViewControllers() : nullptr;
            for (u32 i = 0; children && i < children->count(); i++) {
                if (T* found = dynamic_cast<T*>(children->objectAtIndex(i)))
                    return found;
            }
        }
        return nullptr;
    }

    // From the title, with the hand alone, to a new game's map taking keys: "New Game", the
    // chapter list's first chapter, and the opening's lines each passed with the confirm key.
    void startNewGame(handtest::Hand& hand) {
        ASSERT_TRUE(startAtTitleScreen([&] { hand.press(handtest::Press::Down); }));
        hand.press(handtest::Press::Confirm);
        frames(60);
        hand.press(handtest::Press::Confirm);
        frames(80);
        hand.press(handtest::Press::Confirm);
        for (int line = 0; line < 12 && !onMap(); line++) {
            framesUntil(onMap, 45);
            if (!onMap())
                hand.press(handtest::Press::Confirm);
        }
        ASSERT_TRUE(onMap());
    }
};

#pragma once
// Helpers for the status menu's tests: the demo village started from a fixture save (a party
// of two, 2,500 gold, 3725.9 s of play, a quest of three steps) in a real 240 × 160 window at
// scale 2, with a second screen whose controller lies over the game; the menu opened as a
// player opens it (the "menu" key through the pad); frames stepped by hand; and sounds counted
// by name (only the names asked for are given a sound file, so each voice started is theirs).
#include <string>
#include <vector>

#include "app/audio/AudioEngine.h"
#include "app/audio/mixer/Mixer.h"
#include "foundation/KFEnvironment.h"
#include "foundation/KFPropertyList.h"
#include "game/flow/GameSaveKeeper.h"
#include "game/flow/GameViewController.h"
#include "game/flow/MapTransitions.h"
#include "game/menus/StatusOverlayViewController.h"
#include "game/rules/Combatant.h"
#include "game/rules/GameVariables.h"
#include "game/rules/Party.h"
#include "game/flow/GameViewControllerTestSupport.h"
#include "support/OverlayTestSupport.h"
#include "ui/KUButton.h"
#include "ui/KULabel.h"

namespace menutest {

using overlaytest::text;
using worldtest::Owned;

inline std::string fixture(const char* name) {
    return std::string(KVX_FIXTURE_DIR) + "/" + name;
}

// Voices started while it lives for the names given; every other sound name stays unaliased.
class SoundCounter {
public:
    explicit SoundCounter(std::vector<const char*> names) : mNames(names) {
        AudioEngine* audio = AudioEngine::sharedEngine();
        audio->stopAllSounds();
        for (const char* name : mNames)
            audio->aliases()->setStringForKey(KFString(fixture("game/status/Quiet.wav").c_str()), KFString(name));
        mBefore = audio->mixer()->activeVoiceCount();
    }
    SoundCounter(const SoundCounter&) = delete;
    SoundCounter& operator=(const SoundCounter&) = delete;
    ~SoundCounter() {
        AudioEngine* audio = AudioEngine::sharedEngine();
        audio->stopAllSounds();
        for (const char* name : mNames)
            audio->aliases()->removeObjectForKey(KFString(name));
    }
    u32 played() const { return AudioEngine::sharedEngine()->mixer()->activeVoiceCount() - mBefore; }

private:
    std::vector<const char*> mNames;
    u32 mBefore = 0;
};

// The village game's faces with a play time the test may fix (the real one grows with every
// frame). The game's own faces keep the rest of the running game's state: whether the screen
// shows, the graphics mode and the demonstration mark are theirs.
class ClockedFaces : public GameFaces {
public:
    explicit ClockedFaces(GameViewController* game)
        : GameFaces(game, game->mapActors(), game->movement(), game->saveKeeper(), game->scriptBridge()) {}
    double playTime() override { return fixed ? fixedPlayTime : GameFaces::playTime(); }
    bool showsScreen() override { return controller()->faces()->showsScreen(); }
    bool is16BitEnabled() override { return controller()->faces()->is16BitEnabled(); }
    void set16BitEnabled(bool enabled) override { controller()->faces()->set16BitEnabled(enabled); }
    bool isDemo() override { return controller()->faces()->isDemo(); }
    bool fixed = false;
    double fixedPlayTime = 0;
};

// The village game whose running game, once it shows, is the clocked faces.
class ClockedGame : public GameViewController {
public:
    explicit ClockedGame(KFDictionary* save)
        : GameViewController(KFString("Game"), save, true, false), clock(new ClockedFaces(this)) {}
    ClockedGame(const ClockedGame&) = delete;
    ClockedGame& operator=(const ClockedGame&) = delete;
    void viewWillAppear(bool animated) override {
        GameViewController::viewWillAppear(animated);
        RunningGame::setCurrent(clock);
    }
    ~ClockedGame() override {
        if (RunningGame::current() == clock)
            RunningGame::setCurrent(faces());
        clock->release();
    }
    ClockedFaces* clock;
};

class VillageMenuTest : public overlaytest::OverlayTest {
protected:
    // The game the test starts from; the same party elsewhere for a test that needs another map.
    virtual const char* saveFixture() const { return "game/status/village.json"; }
    void SetUp() override {
        OverlayTest::SetUp();
        addSearchPathIfMissing(std::string(KVX_SOURCE_DIR) + "/resources");
        KFSettings* settings = KFSettings::sharedSettings();
        bool autoSave = settings->autoSave();
        settings->setAutoSave(false);
        loadActionKeyMappings();
        settings->setAutoSave(autoSave);
        mSecondScreen = new gametest::RecordingSecondScreen();
        KFDictionary* save = dictionaryWithPropertyListFile(KFString(fixture(saveFixture()).c_str()), false);
        ASSERT_NE(save, nullptr);
        // The game restores the save into the shared party.
        Party* party = new Party();
        Party::setSharedParty(party);
        party->release();
        mGame = new ClockedGame(save);
        mSecondScreen->controller->game = mGame;
        openWindow(mGame);
        mWindow->addSubview(mSecondScreen->controller->view());
        mGame->viewWillAppear(false);
        mGame->saveKeeper()->loadSaveData(save, nullptr);
        save->release();
        for (int i = 0; i < 600 && mGame->transitions()->transition(); i++)
            step();
        // The leader's actor at the village's entrance, where the save puts the party.
        if (!mGame->mapActors()->playerActor()) {
            Actor* player = new Actor(KFString("Harlo"));
            mGame->mapActors()->addActor(player);
            player->setLocation(14, 17, 0);
            mGame->mapActors()->setPlayerActor(player, true);
            player->release();
        }
    }
    void TearDown() override {
        mSecondScreen->controller->dismissAllViewControllers(false);
        makeFirstResponder(nullptr);
        if (mGame)
            mGame->viewDidDisappear(false);
        closeWindow();
        if (mGame)
            mGame->release();
        delete mSecondScreen;
        GameVariables::sharedGameVariables()->removeAllVariables();
        GameVariables::sharedGameVariables()->setStory(KFString("Harlo1"));
        Party::setSharedParty(nullptr);
        OverlayTest::TearDown();
    }

    void step(int frames = 1) {
        for (int i = 0; i < frames; i++) {
            mWindow->update(overlaytest::kStep);
            mSecondScreen->controller->update(overlaytest::kStep);
            drawFrame();
        }
    }
    // The "menu" key through the pad, as a player opens the menu; the menu, or null.
    StatusOverlayViewController* openMenu() {
        makeFirstResponder(mSecondScreen->pad);
        press("menu");
        step(30);
        return menu();
    }
    // The menu among the second screen's overlays (a text box may be over it), or null.
    StatusOverlayViewController* menu() const {
        KFArray* overlays = mSecondScreen->controller->childViewControllers();
        for (u32 i = 0; i < overlays->count(); i++) {
            if (auto* found = dynamic_cast<StatusOverlayViewController*>(overlays->objectAtIndex(i)))
                return found;
        }
        return nullptr;
    }
    KUView* menuView(const char* objectID) const { return menu() ? menu()->view()->viewWithObjectID(objectID) : nullptr; }
    std::string labelText(const char* objectID) const {
        KULabel* label = dynamic_cast<KULabel*>(menuView(objectID));
        return label ? text(label->text()) : "<missing>";
    }
    std::string buttonTitle(const char* objectID) const {
        KUButton* button = dynamic_cast<KUButton*>(menuView(objectID));
        KFString* title = button ? button->title(0) : nullptr;
        return title ? text(*title) : "";
    }
    static void pressCode(u32 code) {
        handleKeyDown(code, 0, 0);
        handleKeyUp(code, 0);
    }
    void pressButton(const char* objectID) {
        menu()->performAction(menuView(objectID), KUControlEventPerformAction);
    }
    // The overlay on top, over the second screen or the game, when it is a T; else null.
    template <class T> T* top() const {
        for (KUViewController* host : {static_cast<KUViewController*>(mSecondScreen->controller),
                                       static_cast<KUViewController*>(mGame)}) {
            if (T* overlay = dynamic_cast<T*>(host->topChildViewController()))
                return overlay;
        }
        return nullptr;
    }
    Combatant* member(u32 index) const {
        return static_cast<Combatant*>(Party::sharedParty()->activeCombatants().objectAtIndex(index));
    }

    gametest::RecordingSecondScreen* mSecondScreen = nullptr;
    ClockedGame* mGame = nullptr;
};

} // namespace menutest

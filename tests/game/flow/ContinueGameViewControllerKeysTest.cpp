// The continue screen played from the title with keys alone, as the game runs: the load list
// over the save menu keeps the keys after each of its prompts goes, whichever key or pad button
// answered it, and the cancel key then leaves the list for the save menu it came from.
#include <memory>
#include <string>

#include "app/save/SaveManager.h"
#include "app/save/SaveManagerViewController.h"
#include "app/save/SaveManager_Standard.h"
#include "game/flow/ContinueGameViewController.h"
#include "support/FileTestSupport.h"
#include "support/GameAppTestSupport.h"
#include "support/HandTestSupport.h"
#include "ui/KUAlertView.h"
#include "ui/KULabel.h"
#include "ui/KUTableView.h"

namespace {

using handtest::Hand;
using handtest::Press;

class ContinueGameViewControllerKeysTest : public GameAppTest {
protected:
    void SetUp() override {
        GameAppTest::SetUp();
        // The keyboard's table, read once from the resources the fixture found.
        keyBindings();
        // No automatic save (the save menu then opens on "New Game") and the first two slots empty.
        SaveManager::sharedManager()->setAutosave(nullptr);
        for (s32 slot : {-1, 1, 2}) {
            removeTree(textOf(SaveManager::pathForFileName(SaveManager::fileNameForSlot(slot))));
        }
    }

    ContinueGameViewController* continueScreen() const {
        return dynamic_cast<ContinueGameViewController*>(topController());
    }
    SaveManagerViewController* loadList() const {
        auto* manager = dynamic_cast<SaveManager_Standard*>(SaveManager::sharedManager());
        return manager ? manager->viewController() : nullptr;
    }
    bool loadListShown() const {
        return continueScreen() && loadList() && continueScreen()->topChildViewController() == loadList();
    }
    KUAlertView* alert() const { return mApplication->mainWindow()->alertView(); }
    bool slotSelected(s32 row) const {
        KUTableView* slots = loadList() ? loadList()->slotTableView() : nullptr;
        return slots && slots->isCoordinateSelected(KUMakeTableCoordinate(row, 0));
    }

    // From the title, with the hand alone, to the load list with its first row selected.
    void openLoadList(Hand& hand) {
        ASSERT_TRUE(startAtTitleScreen([&] { hand.press(Press::Down); }));
        hand.press(Press::Confirm);
        ASSERT_TRUE(framesUntil([&] { return continueScreen() && !navigation()->isTransitioning(); }));
        frames(40);
        hand.press(Press::Down);
        hand.press(Press::Confirm);
        ASSERT_TRUE(framesUntil([&] { return loadListShown(); }));
        frames(40);
        ASSERT_TRUE(slotSelected(0));
    }

    // The empty first slot chosen: its prompt up and taking answers.
    void openEmptySlotPrompt(Hand& hand) {
        hand.press(Press::Confirm);
        ASSERT_TRUE(framesUntil([&] { return alert() != nullptr; }, 10));
        frames(40);
        ASSERT_EQ(textOf(alert()->titleLabel()->text()), "This save slot is empty.");
        ASSERT_EQ(alert()->buttonCount(), 1);
    }
};

struct AnswerCase {
    const char* name;
    bool pad;
    // The press that answers the prompt: the cancel key, or the confirm key on its one button.
    Press answer;
};

class EmptySlotPromptAnswers : public ContinueGameViewControllerKeysTest,
                               public ::testing::WithParamInterface<AnswerCase> {};

// However the prompt is answered, the list has the keys again: Down moves over the slots, the
// confirm key asks about the chosen one, and the cancel key goes back to the save menu (it must
// not reach the save menu hidden under the list, which would leave for the title).
TEST_P(EmptySlotPromptAnswers, TheLoadListKeepsTheKeysAfterThePromptGoes) {
    const AnswerCase& c = GetParam();
    std::unique_ptr<Hand> hand(handtest::newHand(c.pad));
    ASSERT_NO_FATAL_FAILURE(openLoadList(*hand));
    ASSERT_NO_FATAL_FAILURE(openEmptySlotPrompt(*hand));
    hand->press(c.answer);
    ASSERT_TRUE(framesUntil([&] { return alert() == nullptr; }, 120));
    frames(5);
    ASSERT_TRUE(loadListShown());

    hand->press(Press::Down);
    frames(5);
    EXPECT_TRUE(slotSelected(1)) << "Down moves to the second slot";
    hand->press(Press::Confirm);
    ASSERT_TRUE(framesUntil([&] { return alert() != nullptr; }, 10)) << "the confirm key chooses the slot";
    EXPECT_EQ(loadList()->selectedSlot(), 2u);
    frames(40);
    hand->press(Press::Cancel);
    ASSERT_TRUE(framesUntil([&] { return alert() == nullptr; }, 120));
    frames(5);

    hand->press(Press::Cancel);
    ASSERT_TRUE(framesUntil([&] { return continueScreen() && !continueScreen()->topChildViewController(); }, 120))
        << "the cancel key closes the list";
    frames(60);
    EXPECT_NE(continueScreen(), nullptr) << "and the save menu stays";
}

INSTANTIATE_TEST_SUITE_P(ByKeyboardAndPad, EmptySlotPromptAnswers,
                         ::testing::Values(AnswerCase{"Escape", false, Press::Cancel},
                                           AnswerCase{"ReturnOnCancel", false, Press::Confirm},
                                           AnswerCase{"PadA", true, Press::Cancel},
                                           AnswerCase{"PadBOnCancel", true, Press::Confirm}),
                         [](const ::testing::TestParamInfo<AnswerCase>& info) { return std::string(info.param.name); });

} // namespace

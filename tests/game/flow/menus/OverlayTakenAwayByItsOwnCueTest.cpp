#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "game/menus/CombatantSelectorViewController.h"
#include "game/menus/InnOverlayViewController.h"
#include "game/menus/ListOverlayViewController.h"
#include "game/menus/ShopOverlayViewController.h"
#include "game/menus/WarpOverlayViewController.h"
#include "support/ActionCueTestSupport.h"
#include "support/ShopTestSupport.h"
#include "ui/KUButton.h"

using namespace shoptest;

// An overlay's cue may run a script that takes every overlay away, the one whose cue it is
// among them, while the overlay still has its closing cue or its dismissal to run. The overlay
// is held by nothing but the game that shows it, so only the hold of the call that runs the cue
// keeps it: without that hold the rest of the call reads a freed overlay, which the sanitizer
// reports.
namespace {

class OverlayTakenAwayByItsOwnCueTest : public GameOverlayTest {
protected:
    void SetUp() override {
        GameOverlayTest::SetUp();
        makeParty({"Harlo"}, 100);
        openMapWithPlayer(3, 4);
    }
};

u32 negativeKey() {
    return keyForAction(KFString("negative"), true, false);
}

ScriptableViewController* newList() {
    KFArray entries;
    entries.addObject(KFString("A"));
    return new ListOverlayViewController(KFString("Pick one"), entries);
}

} // namespace

TEST_F(OverlayTakenAwayByItsOwnCueTest, EachWayToTheEndRunsItsCuesWholeAndLeavesNoOverlay) {
    struct {
        const char* name;
        std::function<ScriptableViewController*()> make;
        // The cue that takes every overlay away.
        const char* cue;
        std::function<void(ScriptableViewController*)> answer;
        std::string heard;
    } rows[] = {
        {"the inn's leave button", [] { return new InnOverlayViewController(); }, "onCancel",
         [](ScriptableViewController* inn) {
             auto* leave = dynamic_cast<KUButton*>(inn->view()->viewWithObjectID("leaveButton"));
             ASSERT_NE(leave, nullptr);
             leave->sendActionsForControlEvents(KUControlEventPerformAction);
         },
         "onCancel;onDismiss;"},
        {"the list's cancel key",
         newList,
         "onCancel", [](ScriptableViewController* list) { list->keyDown(negativeKey(), 0); }, "onCancel;onDismiss;"},
        {"the list's cancel",
         newList,
         "onDismiss", [](ScriptableViewController* list) { static_cast<ListOverlayViewController*>(list)->cancel(); },
         "onDismiss;"},
        {"the list's choice",
         newList,
         "onDismiss",
         [](ScriptableViewController* list) { static_cast<ListOverlayViewController*>(list)->chooseEntry(0); },
         "onDismiss;"},
        {"the shop's way back", [] { return new ShopOverlayViewController(); }, "onDismiss",
         [](ScriptableViewController* shop) { shop->keyDown(negativeKey(), 0); }, "onDismiss;"},
        {"the warp list's way back", [] { return new WarpOverlayViewController(); }, "onDismiss",
         [](ScriptableViewController* warp) { warp->keyDown(negativeKey(), 0); }, "onDismiss;"},
        {"the member selector's cancel key",
         [] {
             return new CombatantSelectorViewController(Party::sharedParty()->activeCombatants(), nullptr, false,
                                                        false);
         },
         "onCancel", [](ScriptableViewController* selector) { selector->keyDown(negativeKey(), 0); },
         "onCancel;onDismiss;"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        std::string heard;
        ScriptableViewController* overlay = nullptr;
        {
            // The overlay's cues are actions of the test's own.
            cuetest::ScopedActionScripts scripts;
            overlay = row.make();
        }
        cuetest::ActionCueTable* cues = cuetest::actionsOf(overlay->scriptHandler());
        ASSERT_NE(cues, nullptr);
        for (const char* cue : {"onCancel", "onDismiss"}) {
            std::string name = cue;
            bool takesAway = name == row.cue;
            cues->actions[name] = [this, &heard, name, takesAway] {
                heard += name + ";";
                if (takesAway) {
                    mGame->dismissAllViewControllers(false);
                }
            };
        }
        mGame->presentViewController(overlay, false);
        overlay->release();
        settle();
        ASSERT_EQ(mGame->topChildViewController(), overlay);
        row.answer(overlay);
        EXPECT_EQ(heard, row.heard);
        EXPECT_EQ(mGame->childViewControllers()->count(), 0u);
        settle();
    }
}

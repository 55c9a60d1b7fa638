/*
 * Opens an inn through the script, answers it by key or button, and compares the gold, the
 * members' condition, the script's log of cues and the number of overlays left on the game. Each
 * test sets the gold first, then opens the inn, because the outcome of a stay depends on both gold
 * and price. The cues are read before the overlays have settled, and the count of zero after that,
 * since an inn that is closing is still present for a while.
 */
#include <gtest/gtest.h>

#include <string>

#include "game/menus/InnOverlayViewController.h"
#include "support/ShopTestSupport.h"
#include "ui/KUButton.h"

using namespace shoptest;

namespace {

// An inn opened by a script (its cues recorded) for a party of two active members, hurt,
// out of magic and poisoned, and one hurt member in reserve.
class InnOverlayViewControllerTest : public GameOverlayTest {
protected:
    void SetUp() override {
        GameOverlayTest::SetUp();
        Party* party = makeParty({"Harlo", "Pelkins"}, 0, {"Gull"});
        for (const KFArray* list : {&party->activeCombatants(), &party->reserveCombatants()}) {
            for (u32 i = 0; i < list->count(); i++) {
                Combatant* member = static_cast<Combatant*>(list->objectAtIndex(i));
                // Active and reserve members start from the same low values, so a stay that also
                // reached the reserve would show up as a changed 3 or 1.
                member->setHitPoints(3);
                member->setMagicPoints(1);
                member->setStatus(1);
            }
        }
    }
    InnOverlayViewController* openInn(int price) {
        // EXPECT is used because a fatal ASSERT needs a function returning void. Callers therefore
        // check the result for null before they use it.
        EXPECT_TRUE(run("inn = follow(showInn(" + std::to_string(price) + "))"));
        settle();
        return top<InnOverlayViewController>();
    }
    Combatant* reserveMember() {
        return static_cast<Combatant*>(Party::sharedParty()->reserveCombatants().objectAtIndex(0));
    }
};

} // namespace

TEST_F(InnOverlayViewControllerTest, AStayTakesThePriceAndRestoresOnlyTheActiveMembers) {
    struct Case {
        s64 gold;
        int price;
        u32 goldAfter;
    };
    // Gold equal to the price is enough: 25 - 25 leaves 0. A free room still heals and leaves the
    // 7 untouched.
    const Case cases[] = {{25, 25, 0}, {7, 0, 7}};
    for (const Case& c : cases) {
        Party::sharedParty()->setGold(c.gold);
        // The log is compared whole, so cues from the round before must be cleared.
        ASSERT_TRUE(run("log = ''"));
        InnOverlayViewController* inn = openInn(c.price);
        ASSERT_NE(inn, nullptr);
        EXPECT_EQ(overlaytest::text(dynamic_cast<KULabel*>(inn->view()->viewWithObjectID("rateLabel"))->text()),
                  "Rooms are " + std::to_string(c.price) + "G.");
        step();
        writeFrame("inn.png");
        // The stay button has the focus: the confirm key goes through the responder chain.
        press("positive");
        EXPECT_EQ(Party::sharedParty()->gold(), c.goldAfter) << c.price;
        for (u32 i = 0; i < 2; i++) {
            Combatant* member = activeMember(i);
            EXPECT_EQ(member->hitPoints(), member->maximumHitPoints());
            EXPECT_EQ(member->magicPoints(), member->maximumMagicPoints());
            EXPECT_EQ(member->status(), 0u);
        }
        EXPECT_EQ(reserveMember()->hitPoints(), 3);
        EXPECT_EQ(reserveMember()->status(), 1u);
        EXPECT_EQ(log(), "onSuccess;onDismiss:shown;");
        settle();
        EXPECT_EQ(mGame->childViewControllers()->count(), 0u);
        // The first stay healed this member; lowering the hit points again gives the second, free
        // stay something to restore.
        activeMember(0)->setHitPoints(3);
    }
}

TEST_F(InnOverlayViewControllerTest, TooLittleGoldSaysSoInACentredBoxAndTheInnStays) {
    // One short of the price, the closest case that is refused.
    Party::sharedParty()->setGold(9);
    InnOverlayViewController* inn = openInn(10);
    ASSERT_NE(inn, nullptr);
    press("positive");
    EXPECT_EQ(topTextbox(), "Not enough GP!");
    TextboxOverlayViewController* box = top<TextboxOverlayViewController>();
    ASSERT_NE(box, nullptr);
    KUView* container = box->view()->viewWithObjectID("container");
    ASSERT_NE(container, nullptr);
    // Centred on a 240 by 160 screen: 40 + 160 + 40 across and 64 + 32 + 64 down.
    EXPECT_EQ(container->origin().x, 40.0f);
    EXPECT_EQ(container->origin().y, 64.0f);
    EXPECT_EQ(container->size().width, 160.0f);
    EXPECT_EQ(container->size().height, 32.0f);
    EXPECT_EQ(Party::sharedParty()->gold(), 9u);
    EXPECT_EQ(activeMember(0)->hitPoints(), 3);
    // A refusal fires no cue at all, neither for success nor for dismissal.
    EXPECT_EQ(log(), "");
    EXPECT_EQ(mGame->childViewControllers()->count(), 2u) << "the inn under the box";
}

TEST_F(InnOverlayViewControllerTest, LeavingFiresOnCancelThenOnDismissWhileTheInnIsStillUp) {
    Party::sharedParty()->setGold(50);
    InnOverlayViewController* inn = openInn(10);
    ASSERT_NE(inn, nullptr);
    press("negative");
    EXPECT_EQ(log(), "onCancel;onDismiss:shown;");
    EXPECT_EQ(Party::sharedParty()->gold(), 50u);
    settle();
    EXPECT_EQ(mGame->childViewControllers()->count(), 0u);
    // The leave button does the same; a negative price is a free room, not a payment.
    inn = openInn(10);
    ASSERT_NE(inn, nullptr);
    inn->setRoomPrice(-40);
    EXPECT_EQ(inn->roomPrice(), 0);
    // The action is sent straight to the button, so the focus, which starts on the stay button,
    // plays no part.
    dynamic_cast<KUButton*>(inn->view()->viewWithObjectID("leaveButton"))->sendActionsForControlEvents(KUControlEventPerformAction);
    // The log was not cleared after the first visit, so it holds the pair of cues from both.
    EXPECT_EQ(log(), "onCancel;onDismiss:shown;onCancel;onDismiss:shown;");
}

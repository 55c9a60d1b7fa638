// A member's statistics page, opened from the status menu over the demo village: the thirteen
// labels, the experience still needed, stepping through the members, and a page without party.
#include "game/menus/CombatantStatusViewController.h"

#include "support/RulesTestSupport.h"
#include "support/StatusMenuTestSupport.h"

namespace {

using menutest::Owned;
using menutest::text;

const u32 kR2 = 0x10000B;

class CombatantStatusTest : public menutest::VillageMenuTest {
protected:
    // Opens the menu, then asks it for the page directly instead of going through a card's button.
    // Null means that the menu did not open, so callers assert on the result before using it. The
    // 30 steps let the opening run before anything is read or pressed.
    CombatantStatusViewController* openPage(u32 member) {
        if (!openMenu())
            return nullptr;
        // The parameter hides the inherited member() of the same name, so the call needs this->.
        CombatantStatusViewController* page = menu()->openCombatantStatus(this->member(member));
        step(30);
        return page;
    }
    // A view that is absent or is no label gives "<missing>", so a comparison fails with readable
    // text instead of a null access.
    static std::string label(CombatantStatusViewController* page, const char* objectID) {
        auto* found = dynamic_cast<KULabel*>(page->view()->viewWithObjectID(objectID));
        return found ? text(found->text()) : "<missing>";
    }
};

TEST_F(CombatantStatusTest, TheInterfaceHasAllThirteenLabels) {
    CombatantStatusViewController* page = openPage(0);
    ASSERT_NE(page, nullptr);
    for (const char* id : {"combatantNameLabel", "strengthLabel", "agilityLabel", "intelligenceLabel", "vitalityLabel",
                           "luckLabel", "attackLabel", "defenseLabel", "magicDefenseLabel", "hitPercentageLabel",
                           "evadePercentageLabel", "experienceLabel", "nextExperienceLabel"})
        EXPECT_NE(dynamic_cast<KULabel*>(page->view()->viewWithObjectID(id)), nullptr) << id;
    EXPECT_EQ(page->view()->superview(), menu()->pageView());
    EXPECT_EQ(label(page, "combatantNameLabel"), "Harlo - Level 7");
}

TEST_F(CombatantStatusTest, TheLabelsReadTheMembersFiguresWithTheirFormats) {
    CombatantStatusViewController* page = openPage(0);
    ASSERT_NE(page, nullptr);
    // Each row builds its own combatant and reads one label. Next is the experience needed less
    // the experience held: 96 - 80 = 16. Without a class nothing is needed, so 120 held shows as
    // -120, not clamped to zero. At the last level the need is the largest signed 32-bit number,
    // and 2147483647 - 1000 = 2147482647.
    const struct {
        const char* json;
        const char* label;
        const char* shown;
    } cases[] = {
        {"{\"name\": \"A\", \"agility\": 66}", "hitPercentageLabel", "Hit: 91.67%"},
        {"{\"name\": \"A\", \"agility\": 66}", "evadePercentageLabel", "Evade: 16.67%"},
        // Level 3 of Harlo's class: level 4 needs 16 * 3 * 4 / 2 = 96 in all.
        {"{\"name\": \"A\", \"class\": \"Harlo\", \"level\": 3, \"experience\": 80}", "experienceLabel", "XP: 80"},
        {"{\"name\": \"A\", \"class\": \"Harlo\", \"level\": 3, \"experience\": 80}", "nextExperienceLabel", "Next: 16"},
        {"{\"name\": \"A\", \"experience\": 120}", "nextExperienceLabel", "Next: -120"},
        // The last level of the table: no further level.
        {"{\"name\": \"A\", \"class\": \"Harlo\", \"level\": 20, \"experience\": 1000}", "nextExperienceLabel",
         "Next: 2147482647"},
        {"{\"name\": \"A\", \"strength\": 9}", "strengthLabel", "Strength: 9"},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.json);
        Owned<Combatant> shown(rulestest::combatantFromText(row.json));
        // Made without a menu around it. The combatant is declared first and so outlives the page,
        // as locals are destroyed in reverse order.
        Owned<CombatantStatusViewController> alone(new CombatantStatusViewController(shown.get()));
        // The labels come with the view, so it is asked for before the figures are written into
        // them.
        alone->view();
        alone->refreshStatistics();
        EXPECT_EQ(label(alone.get(), row.label), row.shown);
    }
}

TEST_F(CombatantStatusTest, LeftAndRightStepThroughTheMembersWrappingRound) {
    CombatantStatusViewController* page = openPage(0);
    ASSERT_NE(page, nullptr);
    // The focus goes to the page as the second screen hands it on: to the menu, then its page.
    makeFirstResponder(menu());
    // Counting starts once the page is open, so only the steps below are in the total.
    menutest::SoundCounter sounds({"sfxMenuSelect"});
    press("left");
    EXPECT_EQ(page->combatant(), member(1)) << "left from the first shows the last";
    EXPECT_EQ(label(page, "combatantNameLabel"), "Mira - Level 1");
    // The controller's R2 steps forward whatever holds the focus.
    pressCode(kR2);
    EXPECT_EQ(page->combatant(), member(0));
    // Two presses, because the first only reaches the last member again; the second is the one
    // that wraps.
    pressCode(kR2);
    pressCode(kR2);
    EXPECT_EQ(page->combatant(), member(0)) << "right from the last shows the first";
    // One left and three R2 presses, with one sound for each step.
    EXPECT_EQ(sounds.played(), 4u);
}

// Whichever of the page's buttons holds the focus, left and right step between the members and
// leave the focus where it is.
TEST_F(CombatantStatusTest, LeftAndRightStepTheMembersWhileAButtonHoldsTheFocus) {
    CombatantStatusViewController* page = openPage(0);
    ASSERT_NE(page, nullptr);
    for (const char* id : {"previousCombatantButton", "nextCombatantButton", "dismissButton"}) {
        SCOPED_TRACE(id);
        KUView* button = page->view()->viewWithObjectID(id);
        ASSERT_NE(button, nullptr);
        makeFirstResponder(button);
        // If the button refused the focus, the presses below would go elsewhere and prove nothing
        // about it.
        ASSERT_EQ(firstResponder(), button);
        // Right and then left ends on this same member, so each button's round starts from where
        // the last one did.
        Combatant* before = page->combatant();
        press("right");
        EXPECT_NE(page->combatant(), before);
        EXPECT_EQ(firstResponder(), button);
        press("left");
        EXPECT_EQ(page->combatant(), before);
        EXPECT_EQ(firstResponder(), button);
    }
}

TEST_F(CombatantStatusTest, AMemberNoLongerActiveStepsToTheFirst) {
    CombatantStatusViewController* page = openPage(1);
    ASSERT_NE(page, nullptr);
    // The page was opened on this member while still active, so it now holds somebody outside the
    // active members when it is told to step.
    Party::sharedParty()->setCombatantActive(member(1), false);
    page->nextCombatant();
    EXPECT_EQ(page->combatant(), member(0));
}

TEST_F(CombatantStatusTest, WithoutAPartyTheMemberButtonsHideAndSteppingDoesNothing) {
    CombatantStatusViewController* page = openPage(0);
    ASSERT_NE(page, nullptr);
    // The buttons follow setParty at once; no refresh is called between this and the checks.
    page->setParty(nullptr);
    EXPECT_TRUE(page->view()->viewWithObjectID("previousCombatantButton")->isHidden());
    EXPECT_TRUE(page->view()->viewWithObjectID("nextCombatantButton")->isHidden());
    page->nextCombatant();
    EXPECT_EQ(page->combatant(), member(0));
    // Giving the party back undoes the hiding on the same page, without opening it anew.
    page->setParty(Party::sharedParty());
    EXPECT_FALSE(page->view()->viewWithObjectID("nextCombatantButton")->isHidden());
}

TEST_F(CombatantStatusTest, AnInterfaceWithoutTheLabelsIsPassedOver) {
    Owned<Combatant> shown(rulestest::combatantFromText("{\"name\": \"A\"}"));
    Owned<CombatantStatusViewController> page(new CombatantStatusViewController(shown.get()));
    // Has to come before the first view(), which builds the page from the named interface.
    page->setInterfaceName(KFString("QuestCell"));
    page->view();
    page->refreshStatistics();
    // Finding this label shows that the other interface was really loaded, so the refresh ran
    // without its own labels.
    EXPECT_NE(page->view()->viewWithObjectID("questTitleLabel"), nullptr);
}

TEST_F(CombatantStatusTest, NegativeClosesThePageOnce) {
    CombatantStatusViewController* page = openPage(0);
    ASSERT_NE(page, nullptr);
    makeFirstResponder(page);
    press("negative");
    step(30);
    EXPECT_EQ(menu()->childViewControllers()->count(), 0u);
    // The menu stays open: the one press closes the page and does not go on to close what is
    // beneath it.
    EXPECT_NE(menu(), nullptr);
}

} // namespace

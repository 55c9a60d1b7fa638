// The bestiary page, opened from the status menu over the demo village: the story's kinds in
// order, the share defeated, rows of kinds never met, the entry page with its figures, paging.
#include "game/menus/BestiaryViewController.h"

#include "foundation/KFSettings.h"
#include "game/flow/ScriptHandler.h"
#include "game/menus/BestiaryCell.h"
#include "game/menus/BestiaryCombatantViewController.h"
#include "foundation/KFTimer.h"
#include "game/rules/Battle.h"
#include "game/rules/BattleCommand.h"
#include "game/rules/BattleCommandHandler.h"
#include "game/menus/BattleConsole.h"
#include "game/menus/BattleViewController.h"
#include "game/world/Map.h"
#include "support/RulesTestSupport.h"
#include "support/StatusMenuTestSupport.h"

namespace {

using menutest::Owned;
using menutest::SoundCounter;
using menutest::text;

class BestiaryTest : public menutest::VillageMenuTest {
protected:
    BestiaryViewController* openPage() {
        if (!openMenu())
            return nullptr;
        BestiaryViewController* page = menu()->openBestiary();
        step(30);
        return page;
    }
    // Met (and slain) through the kind's own file, as a battle records it.
    static void record(const char* name, int encounters, int defeats) {
        std::string file = "Enemy" + std::string(name) + ".plist";
        Owned<Combatant> kind(new Combatant(KFEnvironment::sharedEnvironment()->pathForResource(KFString(file.c_str()))));
        for (int i = 0; i < encounters; i++)
            kind->incrementEncounterCount();
        for (int i = 0; i < defeats; i++)
            kind->incrementDefeatCount();
    }
    static BestiaryCell* cell(BestiaryViewController* page, s32 row) {
        return dynamic_cast<BestiaryCell*>(page->tableView()->cellAtCoordinate(KUMakeTableCoordinate(row, 0), true));
    }
    static std::string label(KUViewController* page, const char* objectID) {
        auto* found = dynamic_cast<KULabel*>(page->view()->viewWithObjectID(objectID));
        return found ? text(found->text()) : "<missing>";
    }
};

TEST_F(BestiaryTest, TheChaptersKindsAreListedInOrderAndUnmetOnesHidden) {
    record("Bat", 1, 2);
    BestiaryViewController* page = openPage();
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->view()->superview(), menu()->pageView());
    ASSERT_EQ(page->tableView()->numberOfRows(), 5);
    const char* const shown[] = {"01: ???", "02: Bat - 2 slain", "03: ???", "04: ???", "05: ???"};
    for (s32 row = 0; row < 5; row++)
        EXPECT_EQ(text(cell(page, row)->nameLabel()->text()), shown[row]) << row;
    EXPECT_EQ(label(page, "headerLabel"), "Enemies Defeated - 20%");
}

TEST_F(BestiaryTest, TheHeaderShowsTheShareOfKindsDefeatedRoundedDown) {
    const struct {
        const char* story;
        std::vector<const char*> defeated;
        u32 percent;
    } cases[] = {
        {"Harlo1", {}, 0},
        {"Harlo1", {"Slime", "Wolf", "LanternWraith"}, 60},
        {"Pelkins1", {"Bat", "Wolf"}, 66},
        {"NoSuchStory", {"Bat"}, 0},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.story);
        GameVariables::sharedGameVariables()->removeAllVariables();
        GameVariables::sharedGameVariables()->setStory(KFString(row.story));
        for (const char* name : row.defeated)
            record(name, 1, 1);
        Owned<BestiaryViewController> page(new BestiaryViewController());
        page->view();
        EXPECT_EQ(page->defeatedPercentage(), row.percent);
        EXPECT_EQ(label(page.get(), "headerLabel"), "Enemies Defeated - " + std::to_string(row.percent) + "%");
    }
}

TEST_F(BestiaryTest, AKindNeverMetCannotBeOpened) {
    BestiaryViewController* page = openPage();
    ASSERT_NE(page, nullptr);
    SoundCounter sounds({"sfxMenuInvalid"});
    page->performAction(cell(page, 0), KUControlEventPerformAction);
    EXPECT_EQ(sounds.played(), 1u);
    EXPECT_EQ(page->childViewControllers()->count(), 0u);
}

TEST_F(BestiaryTest, AMetKindOpensItsEntryPageAndPagingStaysWithTheOnlyOneMet) {
    record("Wolf", 3, 1);
    BestiaryViewController* page = openPage();
    ASSERT_NE(page, nullptr);
    page->performAction(cell(page, 2), KUControlEventPerformAction);
    step(30);
    auto* entry = dynamic_cast<BestiaryCombatantViewController*>(page->topChildViewController());
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(label(entry, "nameLabel"), "Wolf - 1 slain");
    EXPECT_EQ(label(entry, "goldLabel"), text(KFString::stringWithFormat("Gold: %d", entry->combatant()->goldReward())));
    Combatant* wolf = entry->combatant();
    entry->showNextCombatant();
    EXPECT_EQ(entry->combatant(), wolf);
    entry->showPreviousCombatant();
    EXPECT_EQ(entry->combatant(), wolf);
    // A second kind met: paging reaches it both ways, passing the unmet ones.
    record("Slime", 1, 0);
    entry->showNextCombatant();
    EXPECT_EQ(text(entry->combatant()->name()), "Slime");
    entry->showPreviousCombatant();
    EXPECT_EQ(entry->combatant(), wolf);
}

// The village's script starts a battle with a slime; the quick-win setting ends it at its first
// line, through the same victory that awards the rewards and counts the slain. Frames are
// stepped as the game application steps them: timers, live battles, then the windows.
TEST_F(BestiaryTest, AfterARealBattleWonTheKindShowsOneSlain) {
    KFSettings* settings = KFSettings::sharedSettings();
    settings->setAutoSave(false);
    settings->setBoolForKey(true, KFString("cheatAutoBattle"));
    ASSERT_NE(mGame->mapActors()->map(), nullptr);
    KFDictionary temporaries;
    ASSERT_TRUE(
        mGame->mapActors()->map()->scriptHandler()->runScript(KFString("showBattle('Slime')"), &temporaries));
    ASSERT_EQ(Battle::allBattles()->count(), 1u);
    for (int frame = 0; frame < 60 * 60 && Battle::allBattles()->count() > 0; frame++) {
        KFTimer::updateTimers(overlaytest::kStep);
        KFRef<KFArray> battles = Battle::allBattles();
        for (u32 i = 0; i < battles->count(); i++)
            static_cast<Battle*>(battles->objectAtIndex(i))->update(overlaytest::kStep);
        mWindow->update(overlaytest::kStep);
        mSecondScreen->controller->update(overlaytest::kStep);
        // The rewards line waits for the player to go on: a press through the screen, as the skip
        // button makes it, shows the line whole first and then skips it.
        if (frame % 30 == 29 && battles->count())
            BattleViewController::sharedController()->console()->continueOrSkip();
    }
    settings->removeObjectForKey(KFString("cheatAutoBattle"));
    settings->setAutoSave(true);
    ASSERT_EQ(Battle::allBattles()->count(), 0u) << "the battle has ended";
    step(30);
    BestiaryViewController* page = openPage();
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(text(cell(page, 0)->nameLabel()->text()), "01: Slime - 1 slain");
}

TEST_F(BestiaryTest, ChancesAboveOneAreShownAsAHundredPercent) {
    Owned<Combatant> quick(rulestest::combatantFromText("{\"name\": \"Quick\", \"agility\": 500, \"portrait\": \"Bat\"}"));
    Owned<BestiaryCombatantViewController> entry(new BestiaryCombatantViewController());
    entry->view();
    entry->setCombatant(quick.get());
    EXPECT_EQ(label(entry.get(), "hitPercentageLabel"), "Hit: 100.00%");
    EXPECT_EQ(label(entry.get(), "evadePercentageLabel"), "Evade: 100.00%");
    EXPECT_TRUE(entry->view()->viewWithObjectID("nextCombatantButton")->isHidden()) << "no list to page";
    entry->showNextCombatant();
    EXPECT_EQ(entry->combatant(), quick.get());
}

} // namespace

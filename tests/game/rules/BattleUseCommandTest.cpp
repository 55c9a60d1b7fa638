/*
 * Runs item-use commands for a party member and compares the lines they leave in the battle queue,
 * then checks which items count as hostile. The queue tests hold the queue first, set source and
 * target through aimed(), execute the command and read the outcome with queued().
 */
#include <gtest/gtest.h>

#include "game/rules/BattleUseCommand.h"
#include "support/BattleTestSupport.h"

using battletest::CommandRunTest;
using battletest::Owned;

namespace {

typedef std::vector<std::string> Lines;

class BattleUseTest : public CommandRunTest {};

} // namespace

TEST_F(BattleUseTest, ACaptureItemThatCatchesShowsTheCaptureThenBreaks) {
    Combatant* harlo = member(R"({"name": "Harlo", "maximumHitPoints": 30})");
    Combatant* bat = enemy(R"({"name": "Bat", "maximumHitPoints": 30})");
    holdQueue();
    BattleUseCommand* use =
        aimed(new BattleUseCommand(handler(), item("snareNet"), KFString("$sourceName throws a $itemName at $targetName.")),
              harlo, bat);
    use->execute();
    // The first line is the description with its three $ names filled in; the capture and the
    // breakage must follow in that order.
    EXPECT_EQ(queued(), (Lines{"Harlo throws a Snare Net at Bat.", "Harlo successfully captured Bat!",
                               "The Snare Net broke!"}));
    EXPECT_TRUE(mBattle->combatants()->hasCaptured(bat));
}

TEST_F(BattleUseTest, AUseWithoutAnItemShowsItsLineAndFinishes) {
    Combatant* harlo = member(R"({"name": "Harlo", "maximumHitPoints": 30, "status": "poison"})");
    enemy(R"({"name": "Bat", "maximumHitPoints": 30})");
    holdQueue();
    // The unknown key goes in through a dictionary, and the command must still run without an
    // item.
    Owned<KFDictionary> entry(
        rulestest::dictionaryFromText(R"({"action": "use", "item": "noSuchItem", "description": "$sourceName fumbles."})"));
    BattleCommand* use = aimed(BattleCommand::commandWithDictionary(handler(), entry), harlo, nullptr);
    use->execute();
    EXPECT_TRUE(use->isFinished());
    // Harlo is poisoned, so the poison command is queued after the line even though no item was
    // used.
    EXPECT_EQ(queued(), (Lines{"Harlo fumbles.", "BattlePoisonDamageCommand:"}));
}

TEST_F(BattleUseTest, AnItemIsHostileWhenItsSpellAimsAtTheOtherSide) {
    struct {
        const char* key;
        bool hostile;
    } rows[] = {{"potion", false}, {"bomb", true}, {"snareNet", true}, {"stick", false}};
    // No source or target is set, so isHostile() has to answer from the item alone.
    for (const auto& row : rows) {
        Owned<BattleUseCommand> use(new BattleUseCommand(handler(), item(row.key), KFString("")));
        EXPECT_EQ(use->isHostile(), row.hostile) << row.key;
        KFDictionary state = use->stateDictionary();
        EXPECT_EQ(rulestest::text(*static_cast<KFString*>(state.objectForKey("action"))), "use");
    }
}

#include <gtest/gtest.h>

#include "game/rules/BattleFightCommand.h"
#include "support/BattleTestSupport.h"

using battletest::BattleTest;
using battletest::Owned;
using rulestest::valueForRoll;

namespace {

const char* const kHarlo = R"({"name": "Harlo", "maximumHitPoints": 30, "strength": 20, "agility": 50})";
const char* const kBat =
    R"({"name": "Bat", "maximumHitPoints": 10, "defeatText": "$sourceName falls.", "introductionText": "$sourceName flaps!"})";

} // namespace

TEST_F(BattleTest, AnOffScreenBattleFoughtToTheEndLeavesTheLiveListIdle) {
    Owned<Combatant> harlo(combatant(kHarlo));
    Owned<Combatant> bat(combatant(kBat));
    Battle* battle = newBattle();
    battle->combatants()->addPartyMember(harlo, nullptr);
    battle->combatants()->addEnemy(bat, nullptr);
    battle->start();
    battle->release();
    ASSERT_EQ(Battle::allBattles().count(), 1u);
    battle->showIntroduction();
    EXPECT_EQ(mLog.lines(), std::vector<std::string>{"Bat flaps!"});

    step(3.9f);
    EXPECT_EQ(battle->state(), BattleStateRoundPending);
    step(0.1f);
    EXPECT_EQ(battle->state(), BattleStatePartyInput);

    Owned<BattleFightCommand> fight(new BattleFightCommand(battle->commandHandler(), KFString("$sourceName swings.")));
    fight->setSourceCombatant(harlo);
    fight->setTargetCombatant(bat);
    harlo->setBattleCommand(fight);
    battle->partyInputDone();
    mRandom->push(0);                  // the shuffle of one enemy
    mRandom->pushRoll(0);              // hit
    mRandom->pushRoll(0.99);           // no critical
    mRandom->pushRoll(0);              // damage 18
    mRandom->push(0);                  // punch sound
    step(0);
    EXPECT_EQ(bat->hitPoints(), 0);
    EXPECT_EQ(mLog.lines(), (std::vector<std::string>{"Bat flaps!", "Bat is hit for 18 damage!"}));
    press(battle);
    press(battle);
    EXPECT_EQ(mLog.lines(), (std::vector<std::string>{"Bat flaps!", "Bat is hit for 18 damage!", "Bat falls."}));
    EXPECT_EQ(Battle::allBattles().count(), 0u);
}

/*
 * Tries the defend command on its own, to see when prepare() raises StatusDefend, and inside a
 * whole round, where the guard must already stand when the faster enemy strikes. The round relies
 * on scripted random values, queued beforehand in the order the rules draw them.
 */
#include <gtest/gtest.h>

#include "game/rules/BattleDefendCommand.h"
#include "game/rules/RuleTables.h"
#include "support/BattleTestSupport.h"

using battletest::CommandRunTest;

namespace {

typedef std::vector<std::string> Lines;

class BattleDefendTest : public CommandRunTest {};

} // namespace

TEST_F(BattleDefendTest, ChoosingToDefendGuardsUnlessAWornPieceAlreadyListsTheGuard) {
    struct {
        const char* name;
        const char* armor;
        u32 before;
        bool guarded;
    } rows[] = {
        {"plain", nullptr, 0, true},
        {"guarding armor", "guardMail", 0, false},
        {"other armor", "robe", 0, true},
        {"already guarding", nullptr, StatusDefend, true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        reset();
        Combatant* harlo = member(R"({"name": "Harlo", "maximumHitPoints": 30})");
        if (row.armor) {
            harlo->setArmor(item(row.armor));
        }
        // The last row starts with the bit already set: prepare() has to leave it standing, not
        // toggle it off.
        harlo->setStatus(row.before);
        BattleDefendCommand* defend = aimed(new BattleDefendCommand(handler(), KFString("$sourceName guards.")), harlo, nullptr);
        defend->prepare();
        EXPECT_EQ((harlo->status() & StatusDefend) != 0, row.guarded);
    }
}

TEST_F(BattleDefendTest, ADefenderIsHitForHalfByAnEnemyThatActsFirstAndItsTurnShowsItsLineThenItsTick) {
    Combatant* harlo = member(R"({"name": "Harlo", "maximumHitPoints": 30, "agility": 0, "status": "poison"})");
    enemy(R"({"name": "Bat", "maximumHitPoints": 30, "agility": 99, "strength": 20,
              "battleCommands": [{"action": "fight"}]})");
    harlo->setBattleCommand(new BattleDefendCommand(handler(), KFString("$sourceName guards.")));
    // The combatant keeps a reference of its own, so the one from new is given up here.
    static_cast<KFObject*>(harlo->battleCommand())->release();
    mBattle->start();
    mRandom->push(0);
    mRandom->push(0);
    mRandom->push(0);
    // The bat's fight draws four values from here: 0 hits, 0.99 is no critical, 0 goes to the
    // damage and the last picks the sound.
    mRandom->pushRoll(0);
    mRandom->pushRoll(0.99);
    mRandom->pushRoll(0);
    mRandom->push(0);
    // The defender's poison tick.
    mRandom->pushRoll(0);
    // 30 less 9 leaves 21 at first, because the poison's 4 comes with Harlo's own turn, after the
    // press.
    mBattle->startRound();
    // The bat's 18 damage is halved; the bat's result line holds the queue.
    EXPECT_EQ(harlo->hitPoints(), 21);
    press(mBattle);
    EXPECT_EQ(shown(), (Lines{"", "Harlo is hit for 9 damage!", "Harlo guards.", "Harlo takes 4 damage from the poison!"}));
}

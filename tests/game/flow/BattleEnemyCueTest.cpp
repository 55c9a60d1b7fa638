// An enemy's actor chooses its battle command through its script cue, the list's entries or a
// table of its own; whatever else the cue answers leaves the choice to chance.
#include <gtest/gtest.h>

#include "game/world/Actor.h"
#include "support/BattleRoundTestSupport.h"
#include "support/BattleScriptTestSupport.h"

// Named for this file: a unity batch joins it with other tests that use the same short names.
namespace battle_enemy_cue_test {

using battletest::foolish;
using battletest::Lines;
using battletest::Owned;
using battletest::unit;

namespace {

class BattleEnemyCueTest : public battletest::WithScripts<battletest::BattleRoundTest> {};

} // namespace

TEST_F(BattleEnemyCueTest, AnEnemysActorCueChoosesItsCommandWhenItReturnsADictionary) {
    RecordingErrorSink errors;
    ScriptHandler::createLuaState();
    struct {
        const char* name;
        const char* script;
        std::vector<u32> draws;
        const char* line;
    } rows[] = {
        {"the list's second entry", "function choose(owner, list) return list[2] end", {0, 0}, "two"},
        {"a table of its own",
         "function choose(owner, list) return {action = 'text', text = 'scripted'} end",
         {0, 0},
         "scripted"},
        {"a number falls back", "function choose(owner, list) return 42 end", {0, 5, 0}, "two"},
        {"nothing falls back", "function choose(owner, list) end", {0, 5, 0}, "two"},
        {"an error falls back", "function choose(owner, list) error('no') end", {0, 2, 0}, "one"},
        {"no function falls back", "choose = nil", {0, 4, 0}, "one"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        mBattle = newBattle();
        Combatant* harlo = add(unit("Harlo", 0));
        Combatant* bat = add(unit("Bat", 10, 30, R"("battleCommands": [{"action": "text", "text": "one"},
                                                                     {"action": "text", "text": "two"}])"));
        Owned<Actor> actor(new Actor(KFString("Missing")));
        actor->scriptHandler()->setFunctionForCue("choose", "onSelectBattleCommand", nullptr);
        ASSERT_TRUE(actor->scriptHandler()->runScript(row.script, nullptr));
        mBattle->combatants()->addPartyMember(harlo, nullptr);
        mBattle->combatants()->addEnemy(bat, actor);
        mBattle->start();
        mBattle->showIntroduction();
        press(mBattle);
        mLog.entries.clear();
        push(row.draws);
        playRound();
        EXPECT_EQ(mLog.lines(), (Lines{row.line, foolish("Harlo")}));
        TearDownBattle();
    }
}

} // namespace battle_enemy_cue_test

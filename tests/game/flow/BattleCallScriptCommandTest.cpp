/*
 * Runs one callScript command from a bat at Harlo, first with an actor behind the bat and then
 * without, expecting the same line and a single run of its code both times.
 */
#include <gtest/gtest.h>

#include "game/rules/BattleCallScriptCommand.h"
#include "support/BattleScriptTestSupport.h"

// Named for this file: a unity batch joins it with other tests that use the same short names.
namespace battle_call_script_command_test {

using battletest::Owned;

namespace {

typedef std::vector<std::string> Lines;

class BattleCallScriptTest : public battletest::WithScripts<battletest::CommandRunTest> {};

} // namespace

TEST_F(BattleCallScriptTest, TheLineShowsAndTheCodeRunsWithOrWithoutAnActor) {
    for (bool withActor : {true, false}) {
        SCOPED_TRACE(withActor ? "with an actor" : "without an actor");
        reset();
        Owned<Actor> actor(new Actor(KFString("Missing")));
        Combatant* bat = own(R"({"name": "Bat", "maximumHitPoints": 30})");
        // The actor exists in both passes, since its script handler sets and reads the counter
        // even when the bat has none.
        mBattle->combatants()->addEnemy(bat, withActor ? actor.get() : nullptr);
        Combatant* harlo = member(R"({"name": "Harlo", "maximumHitPoints": 30})");
        // Back to 0 each pass, or the second would count on from 1.
        ASSERT_TRUE(actor->scriptHandler()->runScript("batCalls = 0", nullptr));
        Owned<KFDictionary> entry(rulestest::dictionaryFromText(
            R"({"action": "callScript", "execute": "batCalls = batCalls + 1", "description": "$sourceName howls at $targetName."})"));
        holdQueue();
        BattleCommand* call = aimed(BattleCommand::commandWithDictionary(handler(), entry), bat, harlo);
        call->execute();
        // Finished within execute itself, with no update in between.
        EXPECT_TRUE(call->isFinished());
        EXPECT_EQ(queued(), Lines{"Bat howls at Harlo."});
        // Code skipped (0) or run twice (2) fails here.
        EXPECT_TRUE(actor->scriptHandler()->runScript("assert(batCalls == 1)", nullptr));
    }
}

} // namespace battle_call_script_command_test

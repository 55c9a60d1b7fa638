// The end of a battle on its screen: queued once per appearance, as a victory or a defeat as
// the roster stands, in place of whatever was queued; and a game that is not there.
#include "game/menus/BattleEnding.h"

#include <gtest/gtest.h>

#include "game/rules/BattleFinishCommand.h"
#include "game/rules/BattleTextCommand.h"
#include "support/BattleScreenTestSupport.h"

// Named for this file: a unity batch joins it with other tests that use the same short names.
namespace battle_ending_test {

namespace {

class BattleEndingTest : public battlescreentest::BattleScreenTest {
protected:
    BattleEnding* ending() const { return mScreen->ending(); }
    BattleCommandHandler* handler() const { return mBattle->commandHandler(); }
    // The queued end, current or waiting; null when there is none.
    BattleFinishCommand* queuedFinish() const {
        if (BattleFinishCommand* current = dynamic_cast<BattleFinishCommand*>(handler()->currentCommand())) {
            return current;
        }
        const KFArray& queue = handler()->queue();
        return queue.count() > 0 ? dynamic_cast<BattleFinishCommand*>(queue.objectAtIndex(0)) : nullptr;
    }
    u32 finishCount() const {
        u32 count = dynamic_cast<BattleFinishCommand*>(handler()->currentCommand()) ? 1 : 0;
        for (u32 i = 0; i < handler()->queue().count(); i++) {
            count += dynamic_cast<BattleFinishCommand*>(handler()->queue().objectAtIndex(i)) ? 1 : 0;
        }
        return count;
    }
};

} // namespace

TEST_F(BattleEndingTest, TheEndIsQueuedOncePerAppearanceAsTheRosterStands) {
    struct {
        const char* name;
        int memberHitPoints;
        s32 defeat;
    } rows[] = {{"a victory", 30, 0}, {"a defeat", 0, 1}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        roster()->removeAllCombatants();
        member("Harlo", row.memberHitPoints);
        enemy("Bat", 0);
        handler()->removeAllCommands();
        ending()->reset();
        // A long line waits in front: the end replaces it.
        handler()->addCommand(rulestest::Owned<BattleTextCommand>(new BattleTextCommand(handler(), "a line", 5)));
        ending()->finishBattle();
        BattleFinishCommand* finish = queuedFinish();
        ASSERT_TRUE(finish);
        EXPECT_EQ(finish->partyDefeated(), row.defeat);
        EXPECT_EQ(finishCount(), 1u);
        // What the end queues after itself (its lines) survives a second ask: nothing is
        // emptied and no second end is queued.
        rulestest::Owned<BattleTextCommand> after(new BattleTextCommand(handler(), "the spoils", 1));
        handler()->addCommand(after);
        ending()->finishBattle();
        mScreen->finishBattle();
        EXPECT_EQ(queuedFinish(), finish) << "asked again, queued once";
        EXPECT_NE(handler()->queue().indexOfObject(after.get()), KFNotFound);
        EXPECT_TRUE(ending()->isFinishQueued());
        handler()->removeAllCommands();
    }
}

TEST_F(BattleEndingTest, WithoutAGameTheEndFindsNoPlayerAndNoMap) {
    EXPECT_FALSE(ending()->hasGameViewController());
    EXPECT_EQ(ending()->playerActor(), nullptr);
    EXPECT_EQ(ending()->currentMap(), nullptr);
}

} // namespace battle_ending_test

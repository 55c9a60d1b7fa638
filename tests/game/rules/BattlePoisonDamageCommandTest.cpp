/*
 * Executes single poison and regeneration ticks on a handler without a battle and checks the
 * points, the line and the sound. The sign of the factor picks the direction, the maximum sets the
 * size and a roll varies it. A tick with nothing to tell stays silent, and one without a target
 * just finishes.
 */
#include <gtest/gtest.h>

#include "game/rules/BattlePoisonDamageCommand.h"
#include "support/BattleTestSupport.h"

using battletest::BattleTest;
using battletest::Owned;
using rulestest::valueForRoll;

TEST_F(BattleTest, APoisonOrRegenerationTickFollowsTheHundredthsOfTheMaximumWithItsSound) {
    // At the lowest roll the amount is the whole hundredths of the maximum plus 4: 150 gives 1 + 4
    // = 5, 250 gives 2 + 4 = 6, and 2147483647 gives 21474840. Poison stops at 1 point, so 3
    // points lose 2 and 1 point loses none, though the roll is still drawn. The regeneration line
    // names the full amount even where the maximum cuts it short.
    struct {
        const char* name;
        float factor;
        s32 maximum;
        s32 points;
        double roll;
        bool draws;
        s32 pointsAfter;
        const char* line;
    } rows[] = {
        {"150: always 5", -1.0f, 150, 100, 0.0, true, 95, "Harlo takes 5 damage from the poison!"},
        {"150: always 5, high roll", -1.0f, 150, 100, 0.99, true, 95,
         "Harlo takes 5 damage from the poison!"},
        {"250: 6", -1.0f, 250, 100, 0.0, true, 94, "Harlo takes 6 damage from the poison!"},
        {"250: 7", -1.0f, 250, 100, 0.99, true, 93, "Harlo takes 7 damage from the poison!"},
        {"regeneration of 250", 1.0f, 250, 100, 0.5, true, 107, "Harlo regenerated 7 hit points!"},
        {"regeneration of 150", 1.0f, 150, 100, 0.0, true, 105, "Harlo regenerated 5 hit points!"},
        {"poison leaves 1 point", -1.0f, 150, 3, 0.0, true, 1, "Harlo takes 2 damage from the poison!"},
        {"at 1 point: no loss, no line", -1.0f, 150, 1, 0.0, true, 1, nullptr},
        {"a fallen combatant feels nothing", 1.0f, 150, 0, 0.0, false, 0, nullptr},
        // Near the largest count the sum saturates and the maximum holds.
        {"regeneration at the largest points", 1.0f, 2147483647, 2147483000, 0.0, true, 2147483647,
         "Harlo regenerated 21474840 hit points!"},
    };
    BattleCommandHandler handler(nullptr, nullptr);
    handler.setTextListener(&mLog);
    battletest::SoundCheck sounds({"sfxPoisonDamage", "sfxRegenerate"});
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        mLog.entries.clear();
        sounds.clear();
        Owned<Combatant> harlo(combatant(std::string(R"({"name": "Harlo", "maximumHitPoints": )") +
                                         std::to_string(row.maximum) + "}"));
        harlo->setHitPoints(row.points);
        // A fallen target is turned away before the roll, so none is scripted for it.
        if (row.draws) {
            mRandom->pushRoll(row.roll);
        }
        Owned<BattlePoisonDamageCommand> tick(new BattlePoisonDamageCommand(&handler, row.factor));
        tick->setTargetCombatant(harlo);
        tick->execute();
        EXPECT_EQ(harlo->hitPoints(), row.pointsAfter);
        EXPECT_EQ(mLog.entries, row.line ? std::vector<std::string>{std::string("show:") + row.line}
                                         : std::vector<std::string>{});
        EXPECT_TRUE(tick->isFinished());
        // Each line has its sound; no line, no sound.
        std::vector<std::string> heard;
        if (row.line) {
            heard.push_back(row.factor < 0 ? "sfxPoisonDamage" : "sfxRegenerate");
        }
        EXPECT_EQ(sounds.played(), heard);
    }
    // Without a target the tick must still finish instead of touching a null combatant.
    Owned<BattlePoisonDamageCommand> aimless(new BattlePoisonDamageCommand(&handler, -1.0f));
    aimless->execute();
    EXPECT_TRUE(aimless->isFinished());
}

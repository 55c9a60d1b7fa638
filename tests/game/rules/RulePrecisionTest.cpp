// The rules' chances and amounts at rolls where single precision would round across a
// boundary: a roll is compared with, or added into, an amount worked out in full precision.
#include <gtest/gtest.h>

#include <string>

#include "game/rules/BattlePoisonDamageCommand.h"
#include "game/rules/Spell.h"
#include "support/BattleTestSupport.h"

using battletest::Owned;

namespace {

class RulePrecisionTest : public battletest::BattleTest {};

enum class Rule { Hit, Heal, Poison, Regeneration };

} // namespace

TEST_F(RulePrecisionTest, RollsMeetExactChancesAndAmounts) {
    struct {
        const char* name;
        Rule rule;
        // Attacker and target agility for a hit; the spell's power or the tick's maximum otherwise.
        s32 first;
        s32 second;
        u32 raw;
        // For a hit, 1 or 0; otherwise the change of hit points.
        s32 expected;
    } rows[] = {
        // Chance (1.75 + 29/99 × 0.25) × 0.5 = 0.911616161..., above the roll 0.911616146...
        {"hit just under the chance", Rule::Hit, 91, 62, 1957680813u, 1},
        {"hit well under the chance", Rule::Hit, 91, 62, 1900000000u, 1},
        {"miss above the chance", Rule::Hit, 91, 62, 1957681000u, 0},
        // 40 + 40 × 0.899999976 × 0.25 = 48.99999976: 48.
        {"heal just under a whole amount", Rule::Heal, 40, 0, 1932735286u, 48},
        {"heal over a whole amount", Rule::Heal, 40, 0, 1932735360u, 49},
        // q = 2: 2 + 4 + 2 × 0.49999997 = 6.99999994: 6.
        {"poison just under a whole amount", Rule::Poison, 250, 0, 1073741774u, -6},
        {"regeneration just under a whole amount", Rule::Regeneration, 250, 0, 1073741774u, 6},
        {"regeneration at a whole amount", Rule::Regeneration, 250, 0, 1073741824u, 7},
    };
    BattleCommandHandler handler(nullptr, nullptr);
    // Each row draws from a source of its own, so that a row drawing too few or too many
    // values cannot shift the rolls of the rows after it.
    mRandom->retain();
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        Owned<rulestest::ScriptedRandomSource> source(new rulestest::ScriptedRandomSource());
        RandomSource::setSharedSource(source);
        source->push(row.raw);
        if (row.rule == Rule::Hit) {
            Owned<Combatant> attacker(
                combatant("{\"name\": \"Harlo\", \"strength\": 20, \"agility\": " + std::to_string(row.first) + "}"));
            Owned<Combatant> target(combatant("{\"name\": \"Bat\", \"maximumHitPoints\": 500, \"agility\": " +
                                              std::to_string(row.second) + "}"));
            if (row.expected) {
                source->pushRoll(0.99);
                source->pushRoll(0.0);
            }
            EXPECT_EQ(attacker->attack(target).hitCount, row.expected);
        } else if (row.rule == Rule::Heal) {
            Owned<Combatant> target(combatant(R"({"name": "Harlo", "maximumHitPoints": 500, "hitPoints": 100})"));
            Spell* heal = spell("heal1");
            ASSERT_EQ(heal->magicCost(), 4);
            BattleResult result = heal->apply(nullptr, target, nullptr);
            EXPECT_EQ(-result.hitPointDamage, row.expected);
            EXPECT_EQ(target->hitPoints(), 100 + row.expected);
        } else {
            Owned<Combatant> target(combatant("{\"name\": \"Harlo\", \"maximumHitPoints\": " +
                                              std::to_string(row.first) + ", \"hitPoints\": 100}"));
            Owned<BattlePoisonDamageCommand> tick(
                new BattlePoisonDamageCommand(&handler, row.rule == Rule::Poison ? -1.0f : 1.0f));
            tick->setTargetCombatant(target);
            tick->execute();
            EXPECT_EQ(target->hitPoints(), 100 + row.expected);
        }
        EXPECT_EQ(source->drawn(), source->scripted()) << "values drawn differ from the rule's";
    }
    RandomSource::setSharedSource(mRandom);
    mRandom->release();
}

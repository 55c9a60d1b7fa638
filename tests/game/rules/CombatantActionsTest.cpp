/*
 * Drives combatants through attacks, casts, item use, drops, capture and hit sounds with scripted
 * random numbers, and checks the exact outcome. Apart from the listener test, the tests walk
 * tables of rows: they build combatants from JSON text, queue the numbers the action will draw in
 * the order it draws them, act, and compare results, points or items. The random source is shared
 * by the rows of a test, so a number queued but not drawn would upset the rows after it. Party
 * members belong to their party, while other combatants are released by the test.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/rules/Combatant.h"
#include "game/rules/Inventory.h"
#include "game/rules/Item.h"
#include "game/rules/Party.h"
#include "game/rules/Spell.h"
#include "support/RulesTestSupport.h"

using rulestest::combatantFromText;
using rulestest::Owned;
using rulestest::RecordingListener;
using rulestest::RulesTest;
using rulestest::text;

namespace {

class CombatantActionsTest : public RulesTest {
protected:
    // A party member of the given record, linked and active; the party keeps it.
    Combatant* member(Party* party, const std::string& json) {
        Combatant* combatant = combatantFromText(json);
        combatant->setParty(party);
        party->addCombatant(combatant, true);
        // Gives up the creation reference, so the returned pointer is borrowed: it is good only
        // while the party holds the combatant, and callers must not release it.
        combatant->release();
        return combatant;
    }
};

// Checks the result of a refused action, which is left at its starting values. Those include
// succeeded and isPhysical being true, so succeeded alone cannot tell a refusal from a success;
// callers also compare points or item counts.
void expectFresh(const BattleResult& result, Combatant* source, Combatant* target, const char* name) {
    EXPECT_TRUE(result.succeeded) << name;
    EXPECT_TRUE(result.isPhysical) << name;
    EXPECT_EQ(result.source, source) << name;
    EXPECT_EQ(result.target, target) << name;
    EXPECT_EQ(result.hitPointDamage, 0) << name;
    EXPECT_EQ(result.magicPointDamage, 0) << name;
    EXPECT_EQ(result.hitCount, 0) << name;
}

} // namespace

TEST_F(CombatantActionsTest, TheChanceToHitComesFromBaseAgilityBlindnessAndFocus) {
    // Rows come in pairs that close in on the chance from both sides. Agility 0 against 99 hits at
    // 0.7499 and misses at 0.75, so the chance is 0.75; blindness takes off 0.25 and moves the
    // limit to 0.5. Against agility 800 the chance stops at 0.05, and blindness then leaves
    // nothing, so even a roll of 0.0 misses. Equal agility lies between 0.87 and 0.88, and focus 3
    // lifts it enough to hit at 0.9999.
    struct {
        const char* attacker;
        const char* target;
        double roll;
        bool hits;
    } rows[] = {
        {"\"agility\": 99", "\"agility\": 0", 0.9999, true},
        {"\"agility\": 99, \"status\": \"blind\"", "\"agility\": 0", 0.7499, true},
        {"\"agility\": 99, \"status\": \"blind\"", "\"agility\": 0", 0.75, false},
        {"\"agility\": 20", "\"agility\": 20", 0.87, true},
        {"\"agility\": 20", "\"agility\": 20", 0.88, false},
        {"\"agility\": 20", "\"agility\": 20", 0.9999, false},
        {"\"agility\": 20, \"focus\": 3", "\"agility\": 20", 0.9999, true},
        // A roll equal to the chance misses.
        {"\"agility\": 0", "\"agility\": 99", 0.75, false},
        {"\"agility\": 0", "\"agility\": 99", 0.7499, true},
        {"\"agility\": 0, \"status\": \"blind\"", "\"agility\": 99", 0.5, false},
        {"\"agility\": 0, \"status\": \"blind\"", "\"agility\": 99", 0.4999, true},
        {"\"agility\": 0", "\"agility\": 800", 0.0499, true},
        {"\"agility\": 0", "\"agility\": 800", 0.05, false},
        {"\"agility\": 0, \"status\": \"blind\"", "\"agility\": 800", 0.0, false},
        // Haste and a weapon's agility change the turn order, not the aim.
        {"\"agility\": 0, \"status\": \"agilityup\", \"weapon\": \"sword\"", "\"agility\": 99", 0.75, false},
        {"\"agility\": 0", "\"agility\": 99, \"status\": \"agilitydown\", \"shield\": \"buckler\"", 0.75, false},
    };
    for (const auto& row : rows) {
        Owned<Combatant> attacker(combatantFromText(std::string("{\"name\": \"Harlo\", \"strength\": 20, ") +
                                                    row.attacker + "}"));
        // The word focus in the row text triggers this call. The 3 is fixed here, so a row with
        // another number would still get 3.
        if (std::string(row.attacker).find("focus") != std::string::npos) {
            attacker->setFocus(3);
        }
        Owned<Combatant> target(combatantFromText(std::string("{\"name\": \"Harlo\", \"maximumHitPoints\": 500, ") +
                                                  row.target + "}"));
        size_t before = mRandom->drawn();
        mRandom->pushRoll(row.roll);
        // A hit draws two more numbers, first for the critical and then for the damage. 0.99 keeps
        // the blow from being critical. A miss stops after the first draw, so these must not be
        // queued for it.
        if (row.hits) {
            mRandom->pushRoll(0.99);
            mRandom->pushRoll(0.0);
        }
        BattleResult result = attacker->attack(target);
        EXPECT_EQ(result.hitCount, row.hits ? 1 : 0) << row.attacker << " vs " << row.target << " @" << row.roll;
        EXPECT_EQ(result.hitPointDamage > 0, row.hits) << row.attacker << " vs " << row.target;
        // The record gives no current hit points, so the target starts at its maximum of 500.
        EXPECT_EQ(target->hitPoints(), 500 - result.hitPointDamage);
        EXPECT_EQ(mRandom->drawn() - before, row.hits ? 3u : 1u) << row.attacker << " vs " << row.target;
    }
}

TEST_F(CombatantActionsTest, DamageFollowsPowerElementDefendCriticalAndDefense) {
    // Vitality 60 gives defense 30, so a critical blow of 18 doubled to 36 leaves 6, while a
    // defense above the blow still lets 1 through. The robe row loses 8 in all to vitality and
    // armor: 18 - 8 = 10. With both fire traits the order matters: 19 doubled and halved is 19,
    // but halving first would give 9 and then 18.
    struct {
        const char* name;
        const char* attacker;
        const char* target;
        // The blow is critical when this roll is below the chance. With no luck of the attacker's
        // own the chance is zero, so even 0.0 is not critical, while the sword's own rate still
        // catches 0.0999.
        double criticalRoll;
        // Spreads the damage upwards: the same power of 10 gives 18 at a roll of 0.0 and 19 at
        // 0.4.
        double damageRoll;
        // 2147483647 is the largest s32. Blows beyond it must stop there, since wrapping round
        // would turn the damage negative.
        s32 damage;
        bool critical;
    } rows[] = {
        // Power 10 and a damage roll of 0: 18 before defense.
        {"plain", "\"strength\": 20", "", 0.99, 0.0, 18, false},
        {"defense above the blow", "\"strength\": 20", "\"vitality\": 80", 0.99, 0.0, 1, false},
        {"critical through defense 30", "\"strength\": 20, \"luck\": 99", "\"vitality\": 60", 0.0, 0.0, 6, true},
        // 19 is halved to 9 before the critical doubling (not 38 halved to 19).
        {"defend before critical", "\"strength\": 20, \"luck\": 99", "\"status\": 128", 0.0, 0.4, 18, true},
        {"defend", "\"strength\": 20", "\"status\": 128", 0.99, 0.4, 9, false},
        // The sword's fire: doubled on weakness, then halved on resistance (19, 38, 19).
        {"element weak", "\"weapon\": \"sword\"", "\"weakVersus\": \"fire\"", 0.99, 0.4, 38, false},
        {"element strong", "\"weapon\": \"sword\"", "\"strongVersus\": \"fire\"", 0.99, 0.4, 9, false},
        {"element both", "\"weapon\": \"sword\"", "\"weakVersus\": \"fire\", \"strongVersus\": \"fire\"", 0.99, 0.4,
         19, false},
        // Worn armor makes the target weak and adds its defense.
        {"worn weakness", "\"weapon\": \"sword\"", "\"armor\": \"emberMail\"", 0.99, 0.4, 38, false},
        {"worn defense", "\"strength\": 20", "\"vitality\": 10, \"armor\": \"robe\"", 0.99, 0.0, 10, false},
        // The sword's own strength does not add to power, nor a helmet's luck to the critical chance.
        {"base power", "\"strength\": 1, \"weapon\": \"sword\"", "", 0.99, 0.0, 18, false},
        {"base luck", "\"strength\": 20, \"helmet\": \"cap\"", "", 0.0, 0.0, 18, false},
        {"weapon critical rate", "\"weapon\": \"sword\"", "", 0.0999, 0.0, 36, true},
        {"huge power saturates", "\"strength\": 2147483647", "", 0.99, 0.99, 2147483647, false},
        {"huge critical saturates", "\"strength\": 2000000000, \"luck\": 99", "", 0.0, 0.99, 2147483647, true},
    };
    for (const auto& row : rows) {
        Owned<Combatant> attacker(combatantFromText(std::string("{\"name\": \"Harlo\", \"agility\": 99, ") +
                                                    row.attacker + "}"));
        // The comma is added only when the row has target text, because a trailing comma would
        // spoil the JSON.
        Owned<Combatant> target(combatantFromText(
            std::string("{\"name\": \"Harlo\", \"maximumHitPoints\": 2147483647") +
            (row.target[0] ? ", " : "") + row.target + "}"));
        // The three rolls are queued in the order attack() draws them: hit, critical, damage.
        // Agility 99 and a roll of 0.0 make sure that the blow lands.
        mRandom->pushRoll(0.0);
        mRandom->pushRoll(row.criticalRoll);
        mRandom->pushRoll(row.damageRoll);
        BattleResult result = attacker->attack(target);
        EXPECT_EQ(result.hitPointDamage, row.damage) << row.name;
        EXPECT_EQ(result.isCritical, row.critical) << row.name;
        EXPECT_TRUE(result.isPhysical) << row.name;
        EXPECT_EQ(result.source, attacker.get());
    }
}

TEST_F(CombatantActionsTest, TheTargetHearsTheWholeBlowOnce) {
    Owned<Combatant> attacker(combatantFromText("{\"name\": \"Harlo\", \"agility\": 99, \"strength\": 20}"));
    // The target starts with 10 points, fewer than the blow of 18, so the damage dealt and the
    // points lost differ.
    Owned<Combatant> target(combatantFromText("{\"name\": \"Slime\", \"maximumHitPoints\": 40, \"hitPoints\": 10}"));
    Owned<RecordingListener> listener(new RecordingListener());
    target->addListener(listener);
    mRandom->pushRoll(0.0);
    mRandom->pushRoll(0.99);
    mRandom->pushRoll(0.0);
    BattleResult result = attacker->attack(target);
    EXPECT_EQ(result.hitPointDamage, 18);
    EXPECT_EQ(target->hitPoints(), 0);
    // The listener gets one call with the full 18, not the 10 points that were left to lose.
    EXPECT_EQ(listener->calls, std::vector<std::string>{"hp:-18"});
    // Locals are destroyed in reverse order, so the listener's reference goes before the target's;
    // it is detached first.
    target->removeListener(listener);
}

TEST_F(CombatantActionsTest, CastingIsAllowedByStatusPointsAndKnowledge) {
    // heal1 costs 4, so a member with 4 points may cast it and one with 3 may not. A combatant
    // outside a party needs neither points nor knowledge, but being mute stops both kinds.
    struct {
        const char* name;
        bool inParty;
        const char* record;
        bool allowed;
    } rows[] = {
        {"member who knows it", true, "\"magicPoints\": 4, \"spells\": [\"heal1\"]", true},
        {"member short of points", true, "\"magicPoints\": 3, \"spells\": [\"heal1\"]", false},
        {"member who does not know it", true, "\"magicPoints\": 40, \"spells\": [\"ether\"]", false},
        {"mute member", true, "\"magicPoints\": 40, \"spells\": [\"heal1\"], \"status\": \"mute\"", false},
        {"enemy without points or knowledge", false, "\"magicPoints\": 0", true},
        {"mute enemy", false, "\"status\": \"mute\"", false},
    };
    for (const auto& row : rows) {
        Owned<Party> party(new Party());
        std::string json = std::string("{\"name\": \"Harlo\", \"maximumMagicPoints\": 99, ") + row.record + "}";
        Combatant* caster = row.inParty ? member(party, json) : combatantFromText(json);
        EXPECT_EQ(caster->canCastSpell(spell("heal1")), row.allowed) << row.name;
        EXPECT_FALSE(caster->canCastSpell(nullptr)) << row.name;
        // Only a combatant without a party is owned here; a member is released along with its
        // party.
        if (!row.inParty) {
            caster->release();
        }
    }
}

TEST_F(CombatantActionsTest, ACastPaysItsCostOnlyWhenAskedAndOnlyOnSuccess) {
    struct {
        const char* name;
        bool inParty;
        const char* spellKey;
        s32 magicPoints;
        bool payCost;
        // True when the cast is turned down before the spell runs. A spell that runs and fails,
        // like exit, is not refused: it returns a filled result with succeeded false.
        bool refused;
        // Casting for free also skips the check on points, which is why 3 are enough for heal1
        // there. An enemy with 2 points pays what it has and ends at 0, not at -2.
        s32 magicPointsAfter;
        s32 targetHitPointsAfter;
    } rows[] = {
        {"member pays", true, "heal1", 10, true, false, 6, 45},
        {"member short of points", true, "heal1", 3, true, true, 3, 5},
        {"member casts for free", true, "heal1", 3, false, false, 3, 45},
        {"member does not know it", true, "bolt", 40, false, true, 40, 5},
        {"enemy pays down to nothing", false, "heal1", 2, true, false, 0, 45},
        // The caster's own restored points give way to the price: 5 - 3, not 5 + 10 - 3.
        {"own points overridden", true, "mend", 5, true, false, 2, 5},
        // An exit that cannot be taken fails: its price of 6 is not paid.
        {"failed spell", false, "exit", 20, true, false, 20, 5},
    };
    for (const auto& row : rows) {
        Owned<Party> party(new Party());
        std::string json = std::string("{\"name\": \"Harlo\", \"maximumHitPoints\": 9, \"maximumMagicPoints\": 50,"
                                       " \"magicPoints\": ") +
                           std::to_string(row.magicPoints) + ", \"spells\": [\"heal1\", \"mend\", \"exit\"]}";
        // Holds the caster only when no party does, so that exactly one owner releases it; caster
        // is a plain pointer in both cases.
        Owned<Combatant> outsider(row.inParty ? nullptr : combatantFromText(json));
        Combatant* caster = row.inParty ? member(party, json) : outsider.get();
        Owned<Combatant> target(combatantFromText("{\"name\": \"Mira\", \"maximumHitPoints\": 50, \"hitPoints\": 5}"));
        bool onSelf = std::string(row.spellKey) == "mend";
        // Only heal1 and mend draw a number when they run. Refused casts and the failing exit draw
        // none, so a roll queued for them would be left over.
        if (!row.refused && std::string(row.spellKey) != "exit") {
            mRandom->pushRoll(0.0);
        }
        BattleResult result = caster->castSpell(spell(row.spellKey), onSelf ? caster : target.get(), row.payCost);
        if (row.refused) {
            expectFresh(result, caster, target, row.name);
        } else {
            EXPECT_EQ(result.source, caster) << row.name;
            EXPECT_FALSE(result.isPhysical) << row.name;
            EXPECT_EQ(result.succeeded, std::string(row.spellKey) != "exit") << row.name;
            // Negative damage means points restored. The result reports mend's full 10 even though
            // the caster ends with 2, because the price is taken from the 5 points held before the
            // cast.
            EXPECT_EQ(result.magicPointDamage, onSelf ? -10 : 0) << row.name;
        }
        EXPECT_EQ(caster->magicPoints(), row.magicPointsAfter) << row.name;
        EXPECT_EQ(target->hitPoints(), row.targetHitPointsAfter) << row.name;
    }
}

TEST_F(CombatantActionsTest, AnItemIsUsedUpOnlyBySuccessAndOnlyFromAParty) {
    struct {
        const char* name;
        bool inParty;
        const char* itemKey;
        s32 held;
        // True when useItem() gives up before casting anything, either because the member holds
        // none or because the item has no spell.
        bool refused;
        // Someone outside a party keeps the item even after a successful use, so the potion count
        // stays at 1.
        s32 heldAfter;
        s32 targetHitPointsAfter;
    } rows[] = {
        {"member uses a potion", true, "potion", 2, false, 1, 45},
        {"member without one", true, "potion", 0, true, 0, 5},
        {"item without a spell", true, "gem", 1, true, 1, 5},
        {"failed spell keeps the item", true, "exitScroll", 1, false, 1, 5},
        {"enemy uses its own potion", false, "potion", 1, false, 1, 45},
    };
    for (const auto& row : rows) {
        Owned<Party> party(new Party());
        const char* json = "{\"name\": \"Harlo\", \"items\": [\"sword\"]}";
        Owned<Combatant> outsider(row.inParty ? nullptr : combatantFromText(json));
        Combatant* user = row.inParty ? member(party, json) : outsider.get();
        for (s32 i = 0; i < row.held; i++) {
            user->addItem(item(row.itemKey));
        }
        Owned<Combatant> target(combatantFromText("{\"name\": \"Mira\", \"maximumHitPoints\": 50, \"hitPoints\": 5}"));
        // This looks at possession only: a member holding a gem passes the check although
        // useItem() then refuses it for lack of a spell. An enemy passes whatever it holds.
        EXPECT_EQ(user->canUseItem(item(row.itemKey)), !row.inParty || row.held > 0) << row.name;
        // The potion's spell draws one number, while the failing scroll draws none.
        if (!row.refused && std::string(row.itemKey) == "potion") {
            mRandom->pushRoll(0.0);
        }
        BattleResult result = user->useItem(item(row.itemKey), target);
        if (row.refused) {
            expectFresh(result, user, target, row.name);
        } else {
            EXPECT_EQ(result.source, user) << row.name;
        }
        EXPECT_EQ(user->items()->countOfItem(item(row.itemKey)), row.heldAfter) << row.name;
        EXPECT_EQ(target->hitPoints(), row.targetHitPointsAfter) << row.name;
    }
    Owned<Combatant> nobody(combatantFromText("{\"name\": \"Harlo\"}"));
    EXPECT_FALSE(nobody->canUseItem(nullptr));
    // Without an item the call must return the starting result, with source and target still
    // filled in.
    expectFresh(nobody->useItem(nullptr, nobody), nobody, nobody, "no item");
}

TEST_F(CombatantActionsTest, TheDropIsTheRarestItemTheRollStaysBelow) {
    Owned<Combatant> enemy(combatantFromText(
        "{\"name\": \"Bat\", \"items\": [{\"item\": \"potion\", \"dropRate\": 0.2}, {\"item\": \"herb\", \"dropRate\": 0.5},"
        " {\"item\": \"gem\", \"dropRate\": 0.2}, \"pebble\"]}"));
    // At 0.1 potion, gem and herb all qualify. Potion and gem share the lowest rate, 0.2, and the
    // one listed first wins. The roll must be strictly below the rate, so 0.2 falls through to
    // herb and 0.5 drops nothing. The pebble has no rate and is not dropped at any roll tried
    // here.
    struct {
        double roll;
        const char* dropped;
    } rows[] = {{0.1, "potion"}, {0.19, "potion"}, {0.2, "herb"}, {0.49, "herb"}, {0.5, ""}, {0.9, ""}};
    for (const auto& row : rows) {
        mRandom->pushRoll(row.roll);
        Item* dropped = enemy->itemToDrop();
        EXPECT_EQ(dropped ? text(dropped->key()) : std::string(), row.dropped) << row.roll;
    }
    // Choosing a drop does not take it out of the inventory: all four items are still there after
    // six rolls.
    EXPECT_EQ(enemy->items()->count(), 4u);
    Owned<Combatant> empty(combatantFromText("{\"name\": \"Ghost\"}"));
    // Even the lowest roll finds nothing in an empty inventory, and the answer is null.
    mRandom->pushRoll(0.0);
    EXPECT_EQ(empty->itemToDrop(), nullptr);
}

TEST_F(CombatantActionsTest, ACapturedMonsterIsCappedAndNamed) {
    // Maximum hit points are cut to 400 and current ones follow only if they are above that, so
    // 300 stays 300. The draw picks a capture name by its remainder: with two names, 1 gives the
    // second and 2 wraps to the first. Without capture names the plain name replaces the display
    // name and nothing is drawn.
    struct {
        const char* record;
        std::vector<u32> draws;
        s32 maximum;
        s32 hitPoints;
        const char* displayName;
    } rows[] = {
        {"\"maximumHitPoints\": 999, \"captureNames\": [\"Goop\", \"Jelly\"]", {1}, 400, 400, "Jelly"},
        {"\"maximumHitPoints\": 999, \"hitPoints\": 300, \"captureNames\": [\"Goop\", \"Jelly\"]", {2}, 400, 300,
         "Goop"},
        {"\"maximumHitPoints\": 50, \"displayName\": \"Green Slime\"", {}, 50, 50, "Slime"},
    };
    for (const auto& row : rows) {
        Owned<Combatant> monster(combatantFromText(std::string("{\"name\": \"Slime\", ") + row.record + "}"));
        // These are raw whole numbers, not fractions as with pushRoll(), because they select an
        // entry from a list.
        for (u32 draw : row.draws) {
            mRandom->push(draw);
        }
        size_t before = mRandom->drawn();
        monster->prepareCapturedMonster();
        // The count must match exactly, as an extra draw would shift each random result after it.
        EXPECT_EQ(mRandom->drawn() - before, row.draws.size()) << row.record;
        EXPECT_EQ(monster->maximumHitPoints(), row.maximum) << row.record;
        EXPECT_EQ(monster->hitPoints(), row.hitPoints) << row.record;
        EXPECT_EQ(text(monster->displayName()), row.displayName) << row.record;
    }
}

TEST_F(CombatantActionsTest, TheHitSoundIsAPunchOrTheWeaponsOwn) {
    // One of three punches is chosen by remainder: 5 leaves 2, the third, and 4 leaves 1, the
    // second. A club has no sound of its own and keeps the punch. The sword takes two draws and
    // the second one decides: 3 gives the second slash, 0 the first.
    struct {
        const char* weapon;
        std::vector<u32> draws;
        const char* sound;
    } rows[] = {
        {"", {0}, "sfxPunch1"},
        {"", {5}, "sfxPunch3"},
        {"club", {4}, "sfxPunch2"},
        {"sword", {0, 3}, "sfxSlash2"},
        {"sword", {2, 0}, "sfxSlash1"},
    };
    for (const auto& row : rows) {
        // An empty weapon name leaves the key out altogether, so the fighter is unarmed.
        Owned<Combatant> fighter(combatantFromText(std::string("{\"name\": \"Harlo\"") +
                                                   (row.weapon[0] ? std::string(", \"weapon\": \"") + row.weapon + "\"" : "") +
                                                   "}"));
        for (u32 draw : row.draws) {
            mRandom->push(draw);
        }
        size_t before = mRandom->drawn();
        EXPECT_EQ(text(fighter->attackSoundEffectName()), row.sound) << row.weapon;
        EXPECT_EQ(mRandom->drawn() - before, row.draws.size()) << row.weapon;
    }
}

/*
 * Turns a library record into a fixed set of type bits, rates and texts, then answers from them
 * whom a spell may be aimed at, whether it would help, and what it does. The constructor fills the
 * fields once; the methods after it change only the combatants and the result. Callers can ask
 * isUsableOn first, but apply makes its own checks for a null or fallen target. It then runs one
 * step per type bit or rate, each writing into the same BattleResult, so later steps see the
 * target as earlier ones left it.
 */
#include "game/rules/Spell.h"

#include "game/rules/Combatant.h"
#include "game/rules/ExitAndWarpSpells.h"
#include "game/rules/RandomSource.h"
#include "game/rules/RuleArithmetic.h"
#include "game/rules/RuleTables.h"
#include "game/rules/RuleValues.h"

namespace {

// The eight lowest type bits say what a spell does; a spell with none of them is special.
const u32 kEffectBits = 0xff;
// Focus doubles with each step, so this cap makes the highest announced charge 1 << 3 = 8, shown
// as "800%".
const s32 kMaximumFocus = 3;

// amount + amount × roll × 0.25, in floats as the rules have always computed it.
// In double precision: a float sum rounds 48.9999998 up to 49 before the truncation.
s32 amountWithRoll(s32 amount, float roll) {
    // Truncates only once, at the end: an amount of 40 with a roll of 0.5 gives 40 + 40 × 0.5 ×
    // 0.25 = 45.
    double base = (double)amount;
    return truncatedInt(base + base * (double)roll * 0.25);
}

} // namespace

// A null entry leaves a generic battle spell with no power, cost or rates.
Spell::Spell(const KFString& key, const KFDictionary* entry)
    : mKey(key), mName("Generic Spell"), mDescription("A generic spell"),
      mBattleText("$sourceName cast $spellName on $targetName!"), mAnimation("") {
    if (!entry) {
        return;
    }
    mName = stringValueForKey(entry, "name", mName);
    mDescription = stringValueForKey(entry, "description", mDescription);
    mBattleText = stringValueForKey(entry, "battleText", mBattleText);
    mAnimation = stringValueForKey(entry, "animation", mAnimation);
    // Without a "type" key the spell keeps SpellTypeBattle, which has no effect bit.
    if (KFObject* type = entry->objectForKey("type")) {
        mType = spellTypeFromName(type);
    }
    mPower = intValueForKey(entry, "power", 0);
    mMagicCost = intValueForKey(entry, "magicCost", 0);
    mAffinity = affinityFromName(entry->objectForKey("affinity"));
    mStatus = statusFlagsFromName(entry->objectForKey("status"));
    mAttackMultiplier = floatValueForKey(entry, "attackMultiplier", 0.0f);
    mAttackAll = entry->boolForKey("attackAll");
    mCounterAttackMultiplier = floatValueForKey(entry, "counterAttackMultiplier", 0.0f);
    mCounterAttackRate = floatValueForKey(entry, "counterAttackRate", 0.0f);
    mStatusRate = floatValueForKey(entry, "statusRate", 0.0f);
    mStealRate = floatValueForKey(entry, "stealRate", 0.0f);
    mCaptureRate = floatValueForKey(entry, "captureRate", 0.0f);
}

// Special spells are told apart by library key, not by displayed name, so renaming a key in the
// data changes what the spell does.
bool Spell::isFocus() const {
    return mKey.isEqualToCString("focus");
}

// The order of the tests decides mixed types: white wins over special, and special over the
// healing bits. Black cancels healing's claim on allies, so a black healing spell is aimed at
// enemies only.
bool Spell::targetsAllies() const {
    if (has(SpellTypeWhite)) {
        return true;
    }
    if (has(SpellTypeSpecial)) {
        return isFocus();
    }
    return !has(SpellTypeBlack) && has(SpellTypeHealing | SpellTypeMagicHealing);
}

// Black is asked first here, so a spell both black and white may be aimed at either side. A
// negative capture rate counts too, since applyCapture treats it as certain.
bool Spell::targetsEnemies() const {
    if (has(SpellTypeBlack)) {
        return true;
    }
    if (has(SpellTypeSpecial)) {
        return mKey.isEqualToCString("breakFocus") || mKey.isEqualToCString("thief_steal") ||
               mKey.hasPrefix("capture");
    }
    if (has(SpellTypeWhite)) {
        return false;
    }
    return has(SpellTypeAttacking) || mStealRate > 0.0f || mCaptureRate != 0.0f;
}

// A spell that hits everyone needs no choice of target, nor does one aimed at neither side.
bool Spell::needsTarget() const {
    return (targetsAllies() || targetsEnemies()) && !mAttackAll;
}

bool Spell::isUsableByBits(Combatant* target) const {
    // Answered before the null test, so a special spell that attacks, steals or captures is usable
    // even with no target.
    if (mCaptureRate > 0.0f || mStealRate > 0.0f || has(SpellTypeAttacking | SpellTypeUnnamedAttack)) {
        return true;
    }
    if (!target) {
        return false;
    }
    if (has(SpellTypeMagicHealing) && target->magicPoints() < target->maximumMagicPoints()) {
        return true;
    }
    // Healing is also of use at full hit points when it would lift a status the target has.
    return has(SpellTypeHealing) &&
           (target->hitPoints() < target->maximumHitPoints() || (target->status() & mStatus) != 0);
}

bool Spell::isUsableOn(Combatant* target) const {
    // Null does not count as fallen; the line for non-special spells turns it down instead. Exit
    // and warp ignore the target and this answer altogether.
    bool fallen = target && target->hitPoints() < 1 && !has(SpellTypeTargetDead);
    bool answer = !fallen && isUsableByBits(target);
    if (!has(SpellTypeSpecial)) {
        return target ? answer : false;
    }
    if (mKey.isEqualToCString("exit")) {
        return canCastExit();
    }
    if (mKey.isEqualToCString("warp")) {
        return canCastWarp();
    }
    return answer;
}

KFString Spell::vainReasonFor(Combatant* target) const {
    if (!target || target->hitPoints() < 1 || isUsableOn(target)) {
        return KFString();
    }
    KFString name = target->displayName();
    // Reached only when nothing is left to mend, so a spell with both healing bits reports health,
    // not magic.
    if (has(SpellTypeHealing)) {
        return KFString::stringWithFormat("%s is already at full health!", name.cString());
    }
    if (has(SpellTypeMagicHealing)) {
        return KFString::stringWithFormat("%s's magic is already full!", name.cString());
    }
    return KFString();
}

// The target must not be null. Weakness is tested first, so a target both weak and strong against
// status effects gets the certain chance of 1.
float Spell::statusChanceFor(Combatant* target) const {
    if (target->weakVersus() & AffinityStatusEffects) {
        return 1.0f;
    }
    if (target->strongVersus() & AffinityStatusEffects) {
        return 0.0f;
    }
    return mStatusRate;
}

BattleResult Spell::apply(Combatant* caster, Combatant* target, Item* item) const {
    BattleResult result(nullptr, target);
    result.isPhysical = false;
    if (!target) {
        return result;
    }
    // Taken before any effect runs, for applySpecial; applyAttack works out its own after the
    // damage.
    float statusChance = statusChanceFor(target);
    if (target->hitPoints() < 1 && !has(SpellTypeTargetDead)) {
        return result;
    }
    if (has(SpellTypeHealing)) {
        applyHealing(caster, target, result);
    }
    if (has(SpellTypeMagicHealing)) {
        applyMagicHealing(target, result);
    }
    if (has(SpellTypeAttacking)) {
        applyAttack(caster, target, result);
    }
    if (has(SpellTypeSpecial)) {
        applySpecial(caster, target, item, statusChance, result);
    }
    // A spell with only higher bits, such as battle and technique, has no effect step above but is
    // still reported as special.
    if (!has(kEffectBits)) {
        result.isSpecial = true;
    }
    if (mStealRate > 0.0f) {
        applySteal(caster, target, result);
    }
    // Capture comes last so that it weighs the hit points left after this spell's own damage.
    // Inescapable targets skip it, and captureAttempted is not set here.
    if (!target->isInescapable()) {
        applyCapture(caster, target, result);
    }
    return result;
}

void Spell::applyHealing(Combatant* caster, Combatant* target, BattleResult& result) const {
    // Sacrifice kills only when cast on oneself, and returns before any healing roll; on another
    // target it heals like any other spell.
    if (mKey.isEqualToCString("sacrifice") && caster == target) {
        target->addStatus(StatusDeath);
        result.statusAdded |= StatusDeath;
        return;
    }
    s32 current = target->hitPoints();
    s32 heal = amountWithRoll(mPower, RandomSource::roll());
    s32 missing = saturatedSubtract(target->maximumHitPoints(), current);
    // Healing stops at the maximum: power 40 with a roll of 0.5 gives 45, but a target at 80 of
    // 100 gets 20. The result holds -20, as healing is negative damage.
    if (heal > missing) {
        heal = missing;
    }
    result.hitPointDamage = saturatedInt(-(s64)heal);
    target->setHitPoints(saturatedAdd(current, heal), false);
    // Read before the removal, so that the result lists just the statuses the target really had.
    result.statusRemoved = target->status() & mStatus;
    target->removeStatus(mStatus);
}

void Spell::applyMagicHealing(Combatant* target, BattleResult& result) const {
    s32 current = target->magicPoints();
    s32 amount = amountWithRoll(mPower, RandomSource::roll());
    s32 missing = saturatedSubtract(target->maximumMagicPoints(), current);
    if (amount > missing) {
        amount = missing;
    }
    result.magicPointDamage = saturatedInt(-(s64)amount);
    target->setMagicPoints(saturatedAdd(current, amount));
}

void Spell::applyAttack(Combatant* caster, Combatant* target, BattleResult& result) const {
    // Rolls are drawn in a fixed order: power, weapon, then status. Changing it would change the
    // outcome for the same sequence of rolls.
    float firstRoll = RandomSource::roll();
    s32 attackPower = caster ? caster->attackPower() : 0;
    float secondRoll = RandomSource::roll();
    s32 defense = target->defense();

    s32 base = amountWithRoll(mPower, firstRoll);
    s32 weapon = truncatedInt((double)attackPower * ((double)secondRoll * 0.25 + 1.875));
    // Subtracted in 64 bits because two s32 values can differ by more than an s32 holds.
    float difference = (float)((s64)weapon - (s64)defense);
    // With power 40, attack power 20, defense 10, a multiplier of 0.5 and both rolls 0.5: base 45,
    // weapon 20 × 2 = 40, damage 45 + 0.5 × 30 = 60. Weakness makes it 120, strength 30, and both
    // together 60 again.
    s32 damage = truncatedInt((float)base + mAttackMultiplier * difference);
    if (mAffinity & target->weakVersus()) {
        damage = saturatedInt((s64)damage * 2);
    }
    if (mAffinity & target->strongVersus()) {
        damage /= 2;
    }
    result.hitPointDamage = damage;
    target->setHitPoints(saturatedSubtract(target->hitPoints(), damage), false);

    float statusChance = statusChanceFor(target);
    // The comparison is strict, so a roll of 0 does not pass a chance of 0.
    if (RandomSource::roll() < statusChance) {
        result.statusAdded |= target->addStatus(mStatus);
    }
}

void Spell::applySpecial(Combatant* caster, Combatant* target, Item* item, float statusChance,
                         BattleResult& result) const {
    // Keys without a branch below, such as "thief_steal", get only this mark here; their effect
    // comes from the steal and capture rates.
    result.isSpecial = true;
    if (mKey.isEqualToCString("exit")) {
        result.succeeded = castExit();
    } else if (mKey.isEqualToCString("warp")) {
        result.succeeded = castWarp(item);
    } else if (isFocus()) {
        s32 focus = caster ? caster->focus() : 0;
        if (caster) {
            focus = focus < kMaximumFocus ? focus + 1 : kMaximumFocus;
            caster->setFocus(focus);
        }
        // Focus rising from 0 to 1 gives 2, shown as "200%"; with no caster it stays "100%". A
        // negative focus is raised to 0, as a negative shift is undefined.
        s32 percentHundreds = 1 << (focus < 0 ? 0 : focus);
        result.text = KFString::stringWithFormat("$sourceName's focus charges up to %d00%%!", percentHundreds);
        result.consumesFocus = false;
    } else if (mKey.isEqualToCString("breakFocus")) {
        // A target without focus is unshaken and no roll is drawn.
        if (target->focus() >= 1 && RandomSource::roll() < statusChance) {
            target->setFocus(0);
            result.text = "$targetName's focus was destroyed!";
        } else {
            result.text = "$targetName was unshaken!";
        }
    }
}

void Spell::applySteal(Combatant* caster, Combatant* target, BattleResult& result) const {
    double luck = caster ? (double)caster->luck() : 0.0;
    // Luck 99 adds 0.5 to the steal rate, so a rate of 0.25 becomes 0.75.
    Item* stolen = target->itemToSteal((double)mStealRate + luck * 0.5 / 99.0);
    // What the thief's bag has no room for stays with the target.
    if (stolen && caster && !caster->addItem(stolen)) {
        result.unstolenItem = stolen;
        stolen = nullptr;
    }
    // The item leaves the target only after the bag has taken it. With no caster it is removed all
    // the same and named in the result.
    if (stolen) {
        target->removeItem(stolen);
    }
    result.stealAttempted = true;
    result.stolenItem = stolen;
}

void Spell::applyCapture(Combatant* caster, Combatant* target, BattleResult& result) const {
    if (mCaptureRate > 0.0f) {
        result.captureAttempted = true;
        s32 maximum = target->maximumHitPoints();
        double share = maximum == 0 ? 0.0 : (double)target->hitPoints() / (double)maximum;
        double luck = caster ? (double)caster->luck() : 0.0;
        // With luck 33, a rate of 0.5 and 25 of 100 hit points left, the chance is 0.333 + 0.5 ×
        // 0.75, about 0.71. A maximum of 0 counts as no hit points left.
        double chance = luck / 99.0 + (double)mCaptureRate * (1.0 - share);
        result.captured = RandomSource::roll() < chance;
        // False only for a failed try on a target in danger.
        result.succeeded = result.captured || !target->isInDanger();
    } else if (mCaptureRate < 0.0f) {
        // A negative rate captures without a roll and leaves succeeded as it was.
        result.captureAttempted = true;
        result.captured = true;
    }
}

Spell::~Spell() {}

// The combatant's actions in a fight: the weapon attack, casting and using items, and the
// choices made by chance around a fight (the drop, a captured monster's name, the hit sound).
#include "game/rules/Combatant.h"

#include "foundation/KFRef.h"
#include "game/rules/Inventory.h"
#include "game/rules/Item.h"
#include "game/rules/Party.h"
#include "game/rules/RandomSource.h"
#include "game/rules/RuleArithmetic.h"
#include "game/rules/RuleTables.h"
#include "game/rules/Spell.h"

namespace {

// The lowest chance to hit before blindness; blindness may take it below this, even to none.
const double kLeastHitChance = 0.05;
const double kBlindHitPenalty = 0.25;
const double kHitChancePerFocus = 0.05;
const s32 kCapturedMonsterHitPoints = 400;
const char* const kPunchSounds[] = {"sfxPunch1", "sfxPunch2", "sfxPunch3"};

} // namespace

// Attack.

BattleResult Combatant::attack(Combatant* target) {
    BattleResult result(this, target);
    if (!target) {
        return result;
    }
    // Base agility alone decides the chance: boots of speed and haste change the turn order, not aim.
    // The chance is worked out in double precision: as a float it can round onto a roll just below it.
    double chance = (mAgility / 99.0 * 0.25 + 0.75) - target->baseAgility() / 99.0 * 0.25 + 1.0;
    chance = chance * 0.5 > kLeastHitChance ? chance * 0.5 : kLeastHitChance;
    if (mStatus & StatusBlind) {
        chance -= kBlindHitPenalty;
    }
    if (mFocus >= 1) {
        chance += mFocus * kHitChancePerFocus;
    }
    if (!(RandomSource::roll() < chance)) {
        return result;
    }
    s32 power = saturatedAdd(mStrength / 2, mWeapon ? mWeapon->attackPower() : 0);
    s32 before = target->hitPoints();
    double criticalChance = (mWeapon ? mWeapon->criticalRate() : 0.0f) + mLuck / 99.0 * 0.25;
    result.isCritical = RandomSource::roll() < criticalChance;
    result.hitCount = 1;
    result.hitPointDamage = saturatedAdd(result.hitPointDamage, dealtByOneHit(target, power, result.isCritical));
    target->setHitPoints(saturatedSubtract(before, result.hitPointDamage), false);
    return result;
}

s32 Combatant::dealtByOneHit(Combatant* target, s32 power, bool critical) const {
    s32 damage = truncatedInt(power * (RandomSource::roll() * 0.25 + 1.875));
    if (mWeapon) {
        if (mWeapon->strongVersus() & target->weakVersus()) {
            damage = saturatedInt((s64)damage * 2);
        }
        if (mWeapon->strongVersus() & target->strongVersus()) {
            damage /= 2;
        }
    }
    if (target->status() & StatusDefend) {
        damage = truncatedInt(damage * 0.5);
    }
    s32 total = critical ? saturatedInt((s64)damage * 2) : damage;
    s32 defense = target->defense();
    return total > defense ? saturatedSubtract(total, defense) : 1;
}

// Casting and using items.

bool Combatant::knowsSpell(const Spell* spell) const {
    return mSpells && mSpells->containsObject(spell);
}

bool Combatant::canCastSpell(Spell* spell) const {
    if (!spell || (mStatus & StatusMute)) {
        return false;
    }
    if (mParty) {
        return spell->magicCost() <= mMagicPoints && knowsSpell(spell);
    }
    return true;
}

BattleResult Combatant::castSpell(Spell* spell, Combatant* target, bool payCost) {
    BattleResult fresh(this, target);
    if (!spell) {
        return fresh;
    }
    s32 cost = spell->magicCost();
    s32 before = mMagicPoints;
    if ((payCost && mParty && before < cost) || (mParty && !knowsSpell(spell))) {
        return fresh;
    }
    BattleResult result = spell->apply(this, target, nullptr);
    result.source = this;
    if (payCost && result.succeeded) {
        setMagicPoints(saturatedSubtract(before, cost));
    }
    return result;
}

bool Combatant::canUseItem(Item* item) const {
    if (!item) {
        return false;
    }
    return mParty ? mParty->inventory()->countOfItem(item) >= 1 : true;
}

BattleResult Combatant::useItem(Item* item, Combatant* target) {
    BattleResult fresh(this, target);
    if (!item || !item->spell() || (mParty && !mParty->inventory()->containsItem(item))) {
        return fresh;
    }
    // The item stays alive while its spell runs even if the spell empties the inventory.
    KFRef<Item> heldItem(item);
    // The spell sees the item it was cast from: the warp list gives it back when left unused.
    BattleResult result = item->spell()->apply(this, target, item);
    result.source = this;
    if (mParty && result.succeeded) {
        mParty->inventory()->removeItem(item);
    }
    return result;
}

// Chances around a fight.

Item* Combatant::itemToDrop() const {
    float roll = RandomSource::roll();
    if (!mItems) {
        return nullptr;
    }
    Item* chosen = nullptr;
    float best = 2147483648.0f;
    const KFArray& held = mItems->items();
    for (u32 i = 0; i < held.count(); i++) {
        Item* item = static_cast<Item*>(held.objectAtIndex(i));
        float rate = mItems->dropRate(item);
        if (roll < rate && rate < best) {
            chosen = item;
            best = rate;
        }
    }
    return chosen;
}

void Combatant::prepareCapturedMonster() {
    if (mMaximumHitPoints > kCapturedMonsterHitPoints) {
        mMaximumHitPoints = kCapturedMonsterHitPoints;
    }
    if (mHitPoints > kCapturedMonsterHitPoints) {
        mHitPoints = kCapturedMonsterHitPoints;
    }
    if (mCaptureNames.count() == 0) {
        mDisplayName = mName;
        return;
    }
    const KFString* chosen = dynamic_cast<const KFString*>(mCaptureNames.objectAtIndex(RandomSource::pick(mCaptureNames.count())));
    mDisplayName = chosen ? *chosen : mName;
}

KFString Combatant::attackSoundEffectName() const {
    KFString sound = kPunchSounds[RandomSource::pick(3)];
    KFArray* weaponSounds = mWeapon ? mWeapon->attackSoundEffectNames() : nullptr;
    if (weaponSounds && weaponSounds->count() > 0) {
        const KFString* chosen =
            dynamic_cast<const KFString*>(weaponSounds->objectAtIndex(RandomSource::pick(weaponSounds->count())));
        if (chosen) {
            sound = *chosen;
        }
    }
    return sound;
}

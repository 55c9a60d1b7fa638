/*
 * Builds an item from one library entry and answers questions about it. The constructor starts
 * from generic defaults, overwrites them with what the entry holds, and resolves the spell key to
 * a shared spell once, so later questions about targets go straight to that spell. The description
 * text is a sort key for inventories rather than words for the player.
 */
#include "game/rules/Item.h"

#include <initializer_list>

#include "game/rules/RuleTables.h"
#include "game/rules/RuleValues.h"
#include "game/rules/Spell.h"
#include "game/rules/SpellLibrary.h"

Item::Item(const KFString& key, const KFDictionary* entry)
    : mKey(key), mName("Generic Item"), mDescription("A generic item"), mProjectile("") {
    if (!entry) {
        return;
    }
    mName = stringValueForKey(entry, "name", mName);
    mDescription = stringValueForKey(entry, "description", mDescription);
    // The type is converted only when present, so an entry without one stays ItemTypeOther.
    if (KFObject* type = entry->objectForKey("type")) {
        mType = itemTypeFromName(type);
    }
    readNumbers(entry);
    mStrongVersus = affinityFromName(entry->objectForKey("strongVersus"));
    mWeakVersus = affinityFromName(entry->objectForKey("weakVersus"));
    mStatus = statusFlagsFromName(entry->objectForKey("status"));
    KFString spellKey = stringValueForKey(entry, "castSpellWhenUsed", KFString());
    if (spellKey.length() > 0) {
        mSpell = SpellLibrary::sharedLibrary()->spellForKey(spellKey);
    }
    readLists(entry);
    mProjectile = stringValueForKey(entry, "projectile", mProjectile);
}

void Item::readNumbers(const KFDictionary* entry) {
    mAttackPower = intValueForKey(entry, "attackPower", 0);
    mDefense = intValueForKey(entry, "defense", 0);
    mMagicDefense = intValueForKey(entry, "magicDefense", 0);
    mCriticalRate = floatValueForKey(entry, "criticalRate", 0.0f);
    mStrength = entry->intForKey("strength");
    mVitality = entry->intForKey("vitality");
    mAgility = entry->intForKey("agility");
    mIntelligence = entry->intForKey("intelligence");
    mLuck = entry->intForKey("luck");
    // This fallback covers an entry that lacks the field, while the member's initial 0.25 covers
    // an item made without an entry; the two need to agree.
    mStatusRate = floatValueForKey(entry, "statusRate", 0.25f);
    mBuyPrice = intValueForKey(entry, "buyPrice", 0);
    mSellPrice = intValueForKey(entry, "sellPrice", 0);
}

void Item::readLists(const KFDictionary* entry) {
    // Without the list the set stays null, which means nobody may wear the item.
    if (KFArray* wearers = arrayValueForKey(entry, "equippableBy")) {
        mEquippableBy = KFRef<KFSet>::adopt(new KFSet(*wearers));
    }
    mAttackSoundEffectNames = arrayValueForKey(entry, "attackSoundEffectNames");
    mDefendSoundEffectNames = arrayValueForKey(entry, "defendSoundEffectNames");
    mRecipes = arrayValueForKey(entry, "recipes");
}

// An item without a spell answers false, here and in needsTarget.
bool Item::targetsEnemies() const {
    return mSpell && mSpell->targetsEnemies();
}

bool Item::needsTarget() const {
    return mSpell && mSpell->needsTarget();
}

KFString Item::description() const {
    KFString spellKey = "none";
    if (mSpell) {
        // Healing spells share one text, so among them the power and then the name decide the
        // order.
        spellKey = mSpell->key().hasPrefix("heal") ? KFString("AAA(heal)") : mSpell->key();
    }
    s32 power = 0;
    if (mType == ItemTypeWeapon) {
        // The range relies on armor, shield and helmet being numbered 3 to 5 in a row. Other types
        // show power 0.
        power = mAttackPower;
    } else if (mType >= ItemTypeArmor && mType <= ItemTypeHelmet) {
        power = mDefense;
    }
    // A weapon "Blade" of attack 12 without a spell gives "ItemType:2 Spell:none Power:12
    // Key:Blade". Power compares as text, so 12 sorts before 9. A null text is replaced by an
    // empty one, since %s needs a valid pointer.
    return KFString::stringWithFormat("ItemType:%d Spell:%s Power:%d Key:%s", mType,
                                      spellKey.cString() ? spellKey.cString() : "",
                                      power, mName.cString() ? mName.cString() : "");
}

Item::~Item() {}

#pragma once
// Item: anything the party can carry. The item library makes one Item per entry of
// "ItemLibrary.plist"; inventories, equipment slots, shops and recipes share those objects
// and saves name them by key. Using an item casts its spell; worn equipment adds to the
// wearer's statistics.
#include "foundation/KFArray.h"
#include "foundation/KFDictionary.h"
#include "foundation/KFRef.h"
#include "foundation/KFSet.h"
#include "foundation/KFString.h"

class Spell;

// Item types; 1, the value when a file names none, is neither used up nor worn.
enum ItemType : s32 {
    ItemTypeConsumable = 0,
    ItemTypeOther = 1,
    ItemTypeWeapon = 2,
    ItemTypeArmor = 3,
    ItemTypeShield = 4,
    ItemTypeHelmet = 5,
};

class Item : public KFObject {
public:
    // Reads one library entry; spells are looked up in the shared spell library.
    Item(const KFString& key, const KFDictionary* entry);
    Item(const Item&) = delete;
    Item& operator=(const Item&) = delete;

    KFString key() const { return mKey; }
    KFString name() const override { return mName; }
    KFString itemDescription() const { return mDescription; }
    s32 type() const { return mType; }
    bool isWeapon() const { return mType == ItemTypeWeapon; }
    bool isArmor() const { return mType == ItemTypeArmor; }
    bool isShield() const { return mType == ItemTypeShield; }
    bool isHelmet() const { return mType == ItemTypeHelmet; }
    s32 attackPower() const { return mAttackPower; }
    s32 defense() const { return mDefense; }
    s32 magicDefense() const { return mMagicDefense; }
    float criticalRate() const { return mCriticalRate; }
    s32 strength() const { return mStrength; }
    s32 vitality() const { return mVitality; }
    s32 agility() const { return mAgility; }
    s32 intelligence() const { return mIntelligence; }
    s32 luck() const { return mLuck; }
    u32 strongVersus() const { return mStrongVersus; }
    u32 weakVersus() const { return mWeakVersus; }
    u32 status() const { return mStatus; }
    float statusRate() const { return mStatusRate; }
    s32 buyPrice() const { return mBuyPrice; }
    s32 sellPrice() const { return mSellPrice; }
    // Null when nobody may wear the item.
    KFSet* equippableBy() const { return mEquippableBy; }
    KFArray* attackSoundEffectNames() const { return mAttackSoundEffectNames; }
    KFArray* defendSoundEffectNames() const { return mDefendSoundEffectNames; }
    KFArray* recipes() const { return mRecipes; }
    KFString projectile() const { return mProjectile; }

    // The spell cast when the item is used; null when none.
    Spell* spell() const { return mSpell; }
    bool targetsEnemies() const;
    bool needsTarget() const;

    // "ItemType:<type> Spell:<spell key> Power:<power> Key:<name>": inventories sort by it,
    // so items group by type, then healing spells first ("AAA(heal)"), then power as text.
    KFString description() const override;

    ~Item() override;

private:
    void readNumbers(const KFDictionary* entry);
    void readLists(const KFDictionary* entry);

    KFString mKey;
    KFString mName;
    KFString mDescription;
    s32 mType = ItemTypeOther;
    s32 mAttackPower = 0;
    s32 mDefense = 0;
    s32 mMagicDefense = 0;
    float mCriticalRate = 0.0f;
    s32 mStrength = 0;
    s32 mVitality = 0;
    s32 mAgility = 0;
    s32 mIntelligence = 0;
    s32 mLuck = 0;
    u32 mStrongVersus = 0;
    u32 mWeakVersus = 0;
    u32 mStatus = 0;
    float mStatusRate = 0.25f;
    KFRef<Spell> mSpell;
    s32 mBuyPrice = 0;
    s32 mSellPrice = 0;
    KFRef<KFSet> mEquippableBy;
    KFRef<KFArray> mAttackSoundEffectNames;
    KFRef<KFArray> mDefendSoundEffectNames;
    KFRef<KFArray> mRecipes;
    KFString mProjectile;
};

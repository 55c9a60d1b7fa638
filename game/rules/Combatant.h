#pragma once
// Combatant: the one record of everybody who fights, heroes and enemies alike. Enemies are
// read from "Enemy<Name>.plist"; party members are saved in the same dictionary form. It
// holds the statistics, the points, the status bits, the four equipment slots, the items
// (a member's are the party's, an enemy's are its loot) and the listeners told of changes.
#include "foundation/KFArray.h"
#include "foundation/KFDictionary.h"
#include "foundation/KFRef.h"
#include "foundation/KFSet.h"
#include "foundation/KFString.h"
#include "game/rules/BattleResult.h"
#include "game/rules/LevelUpResult.h"

class CombatantListener;
class LevelRecord;
class Levels;
class Inventory;
class Item;
class Party;
class Spell;

class Combatant : public KFObject {
public:
    // What a member grows to: statistics stop at kMaximumStatistic, maximum points at
    // kMaximumPoints; no level table goes past kMaximumLevel.
    static constexpr s32 kMaximumStatistic = 99;
    static constexpr s32 kMaximumPoints = 999;
    static constexpr s32 kMaximumLevel = 99;

    Combatant();
    // The identifier is the file's base name (backslashes count as slashes); a missing or
    // unreadable file leaves every field at its default.
    explicit Combatant(const KFString& path);
    Combatant(const Combatant&) = delete;
    Combatant& operator=(const Combatant&) = delete;

    // Made from a file that read as a record (isRecord); false for a missing, unreadable or
    // damaged one, or a property list of another kind, whose combatant is only the generic
    // default.
    bool loadedFromFile() const { return mLoadedFromFile; }
    // A dictionary that holds a combatant: a name and a positive "maximumHitPoints".
    static bool isRecord(const KFDictionary* state);

    // Identity and texts.
    KFString identifier() const;
    KFString combatantID() const { return mCombatantID; }
    KFString name() const override { return mName; }
    KFString displayName() const;
    KFString className() const override;
    KFString actor() const { return mActor; }
    KFString introductionText() const { return mIntroductionText; }
    // The opening line when several of its kind come at once ("$count" is their number);
    // empty when the record gives none.
    KFString groupIntroductionText() const { return mGroupIntroductionText; }
    KFString defeatText() const { return mDefeatText; }
    KFString battleMusic() const { return mBattleMusic; }
    KFString portrait() const { return mPortrait; }
    KFString magicMenuTitle() const { return mMagicMenuTitle; }
    KFString criticalEffectName() const { return mCriticalEffectName; }
    const KFArray& captureNames() const { return mCaptureNames; }

    // Plain fields.
    s32 level() const { return mLevel; }
    s32 experience() const { return mExperience; }
    s32 maximumHitPoints() const { return mMaximumHitPoints; }
    s32 hitPoints() const { return mHitPoints; }
    s32 maximumMagicPoints() const { return mMaximumMagicPoints; }
    s32 magicPoints() const { return mMagicPoints; }
    s32 experienceReward() const { return mExperienceReward; }
    s32 goldReward() const { return mGoldReward; }
    s32 focus() const { return mFocus; }
    u32 status() const { return mStatus; }
    Item* weapon() const { return mWeapon; }
    Item* helmet() const { return mHelmet; }
    Item* shield() const { return mShield; }
    Item* armor() const { return mArmor; }
    Inventory* items() const { return mItems; }
    KFArray* spells() const { return mSpells; }
    KFObject* battleCommand() const { return mBattleCommand; }
    KFArray* battleCommands() const { return mBattleCommands; }
    bool isInescapable() const { return mInescapable; }
    Party* party() const { return mParty; }

    // Base statistics, without equipment or status.
    s32 baseStrength() const { return mStrength; }
    s32 baseAgility() const { return mAgility; }
    s32 baseIntelligence() const { return mIntelligence; }
    s32 baseVitality() const { return mVitality; }
    s32 baseLuck() const { return mLuck; }

    // Derived statistics: the base plus what the worn pieces add.
    s32 strength() const;
    // Doubled by agilityup, then halved by agilitydown.
    s32 agility() const;
    s32 intelligence() const;
    s32 vitality() const;
    s32 luck() const;
    s32 attackPower() const;
    s32 defense() const;
    s32 magicDefense() const;
    float hitChance() const;
    float evadeChance() const;
    // The combatant's own bits and those of the worn armor, shield and helmet (not the weapon).
    u32 strongVersus() const;
    u32 weakVersus() const;
    bool isInDanger() const;
    bool isAlive() const;
    bool canAct() const;

    // Points are clamped to 0 and their maximum; listeners hear of every change asked for.
    void setHitPoints(s32 value, bool silent = false);
    void setMagicPoints(s32 value);
    void setStatus(u32 bits);
    // Returns the bits newly set: those neither present nor blocked by a worn piece.
    u32 addStatus(u32 bits);
    void removeStatus(u32 bits);
    void clearStatus();
    // Stored capped at 3.
    void setFocus(s32 focus);

    // Equipment.
    bool canEquip(const Item* item) const;
    // Whether the party's bag takes back the piece the item would replace: a bag holding the
    // most it can of that piece would lose it. True without a party or a piece worn.
    bool hasRoomToEquip(const Item* item) const;
    // The piece worn in the slot of that item type, or null.
    Item* wornItemOfType(s32 type) const;
    // False, with nothing changed, also when the bag has no room for what comes off.
    bool equip(Item* item);
    bool unequipItemOfType(s32 type);
    bool unequipItem(Item* item);
    void setWeapon(Item* item);
    void setHelmet(Item* item);
    void setShield(Item* item);
    void setArmor(Item* item);

    // The party is not retained; a party makes its inventory the combatant's items.
    void setParty(Party* party);
    // Into the combatant's items (a member's: the party's bag); false when they have no room.
    bool addItem(Item* item);
    void removeItem(Item* item);
    void setBattleCommand(KFObject* command);

    // Held once however often registered; never retained.
    void addListener(CombatantListener* listener);
    void removeListener(CombatantListener* listener);

    // Actions. Each begins a fresh result (succeeded, physical); a cast or use that cannot take
    // place returns it unchanged, so callers ask canCastSpell and canUseItem first.
    // A weapon attack: rolls to hit, for a critical and for the damage, in that order; the
    // target's listeners hear the whole damage as one change.
    BattleResult attack(Combatant* target);
    // False while mute; a party member also needs the magic points and must know the spell.
    bool canCastSpell(Spell* spell) const;
    // The cost is paid only when asked and only when the spell succeeded, over whatever the
    // spell did to the caster's own magic points.
    BattleResult castSpell(Spell* spell, Combatant* target, bool payCost);
    // A party member needs one in the party's inventory; anybody else may use any item.
    bool canUseItem(Item* item) const;
    // Casts the item's spell; one is used up from the party's inventory when it succeeded.
    BattleResult useItem(Item* item, Combatant* target);

    // Growth. Levels come from the level table of the class name; the loop ends at the first
    // level the table lacks, and experience saturates instead of wrapping.
    LevelUpResult addExperience(s32 amount);
    bool hasNextLevel() const;
    // What the next level needs; 0 without a level table, 0x7fffffff when there is no next level.
    s32 experienceForNextLevel() const;

    // One roll, drawn even when there is nothing to steal; the rarest item whose steal rate
    // times the multiplier the roll stays below, or null. Nothing is removed.
    Item* itemToSteal(double multiplier) const;
    // One roll; the item with the smallest drop rate that the roll stays below, or null.
    Item* itemToDrop() const;
    // A monster about to join: at most 400 hit points, and one of its capture names.
    void prepareCapturedMonster();
    // A punch, or one of the worn weapon's own sounds (a second draw).
    KFString attackSoundEffectName() const;

    // The bestiary: counters kept in the game variable "bestiary" under the identifier, so they
    // are saved with the game. The entry (not retained for the caller) is made when missing, and
    // a value that is not a dictionary counts as missing.
    KFDictionary* bestiaryEntry() const;
    void incrementEncounterCount();
    s32 encounterCount() const;
    void incrementDefeatCount();
    s32 defeatCount() const;
    // Appended unless an equal location is already listed.
    void addEncounterLocation(const KFString& location);
    void setBackgroundImageName(const KFString& name);
    KFString backgroundImageName() const;

    void restoreState(KFDictionary* state) override;
    KFDictionary stateDictionary() const override;
    // Whether a saved member can be restored as it was written: every value it holds of its
    // field's type and within what the field holds. False for a damaged one.
    static bool isRestorableState(const KFDictionary* state);
    // The path of its first damaged part ("hitPoints", "items.2.dropRate"); empty when sound.
    static KFString damagedPart(const KFDictionary* state);
    // A party member is saved, and the save's reader refuses a member out of range: every
    // number is brought into what its saved field holds, by the reader's own table. The party
    // asks it of everyone who joins (a captured monster keeps its level and statistics
    // otherwise), and a member's growth asks it after every gain.
    void holdWithinSavedRanges();

    ~Combatant() override;

private:
    // Sum of the base value and the same statistic of each worn piece, saturated.
    s32 statisticWithEquipment(s32 base, s32 (Item::*statistic)() const) const;
    s32 wornDefenceSum(s32 (Item::*statistic)() const) const;
    u32 wornProtectionBits(u32 (Item::*bits)() const) const;
    // The slot's setter: refuses an item of another type or one the combatant cannot wear.
    void setSlot(KFRef<Item>* slot, s32 type, Item* item);
    // A piece put on where the save named one the table lacks: that one goes to the party's
    // bag as it was read, so that it is neither worn twice nor lost.
    void bagUnknownPieceOfType(s32 type);
    KFRef<Item>* slotForType(s32 type);
    template <typename Notify> void notifyListeners(Notify notify);

    bool knowsSpell(const Spell* spell) const;
    s32 dealtByOneHit(Combatant* target, s32 power, bool critical) const;
    Levels* levels() const;
    // addExperience without the hold of a member's saved ranges.
    LevelUpResult gainExperience(s32 amount);
    void levelUp(const LevelRecord& record, LevelUpResult& result);
    // The spells of every level of the table up to the current one, in level order.
    KFRef<KFArray> spellsUpToLevel(Levels* levels) const;
    // Appends each spell not yet known (the list is made when missing).
    void learnSpells(const KFArray& spells);
    void incrementBestiaryCounter(const char* key);
    s32 bestiaryCounter(const char* key) const;
    // The entry when it exists as a dictionary, without making one.
    KFDictionary* existingBestiaryEntry() const;

    void restoreStrings(KFDictionary* state);
    void restoreNumbers(KFDictionary* state);
    void restoreBits(KFDictionary* state);
    void restoreEquipment(KFDictionary* state);
    void restoreItems(KFDictionary* state);
    void restoreSpells(KFDictionary* state);
    void restoreLists(KFDictionary* state);
    void writeStrings(KFDictionary& state) const;
    void writeNumbers(KFDictionary& state) const;
    void writeEquipmentAndItems(KFDictionary& state) const;

    Party* mParty = nullptr;
    KFString mCombatantID;
    KFString mName;
    KFString mDisplayName;
    KFString mClass;
    KFString mActor;
    KFString mIntroductionText;
    KFString mGroupIntroductionText;
    KFString mDefeatText;
    KFString mBattleMusic;
    KFString mPortrait;
    KFString mMagicMenuTitle;
    KFArray mCaptureNames;
    KFString mCriticalEffectName;
    s32 mLevel = 1;
    s32 mExperience = 0;
    s32 mMaximumHitPoints = 0;
    s32 mHitPoints = 0;
    s32 mMaximumMagicPoints = 0;
    s32 mMagicPoints = 0;
    s32 mStrength = 0;
    s32 mAgility = 0;
    s32 mIntelligence = 0;
    s32 mVitality = 0;
    s32 mLuck = 0;
    s32 mExperienceReward = 0;
    s32 mGoldReward = 0;
    u32 mStrongVersus = 0;
    u32 mWeakVersus = 0;
    s32 mFocus = 0;
    u32 mStatus = 0;
    KFRef<Item> mWeapon;
    KFRef<Item> mHelmet;
    KFRef<Item> mShield;
    KFRef<Item> mArmor;
    KFRef<Inventory> mItems;
    KFRef<KFArray> mSpells;
    // What the save named that the item and spell tables lack (renamed or removed in a later
    // version, or a table unreadable), as it was read: the pieces worn by slot key ("weapon")
    // and the spells' keys. Written back, never used in play, whole again once the tables have
    // them.
    KFDictionary mUnknownPieces;
    KFArray mUnknownSpellKeys;
    bool mMagicImmunity = false;
    bool mInescapable = false;
    bool mLoadedFromFile = false;
    KFRef<KFObject> mBattleCommand;
    KFRef<KFArray> mBattleCommands;
    KFRef<KFSet> mListeners;
};

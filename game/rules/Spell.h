#pragma once
// Spell: one magic, technique or special action, made once by the spell library from
// "SpellLibrary.plist". Its type bits say what it does and where it may be used; apply is
// the one place where a spell's effect on one target is worked out, for casting, for
// using items and for every battle command.
#include "foundation/KFDictionary.h"
#include "foundation/KFString.h"
#include "game/rules/BattleResult.h"

class Combatant;
class Item;

// Spell type bits.
enum SpellType : u32 {
    SpellTypeHealing = 1,
    SpellTypeAttacking = 2,
    SpellTypeMagicHealing = 4,
    // Attacks like bit 2 for the usability question; no data file name gives it.
    SpellTypeUnnamedAttack = 8,
    SpellTypeSpecial = 16,
    SpellTypeField = 256,
    SpellTypeBattle = 512,
    SpellTypeTargetDead = 4096,
    SpellTypeWhite = 0x10000,
    SpellTypeBlack = 0x20000,
    SpellTypeTechnique = 0x40000,
};

class Spell : public KFObject {
public:
    Spell(const KFString& key, const KFDictionary* entry);
    Spell(const Spell&) = delete;
    Spell& operator=(const Spell&) = delete;

    KFString key() const { return mKey; }
    KFString name() const override { return mName; }
    KFString spellDescription() const { return mDescription; }
    KFString battleText() const { return mBattleText; }
    KFString animation() const { return mAnimation; }
    u32 type() const { return mType; }
    s32 power() const { return mPower; }
    s32 magicCost() const { return mMagicCost; }
    u32 affinity() const { return mAffinity; }
    u32 status() const { return mStatus; }
    float attackMultiplier() const { return mAttackMultiplier; }
    bool attackAll() const { return mAttackAll; }
    float counterAttackMultiplier() const { return mCounterAttackMultiplier; }
    float counterAttackRate() const { return mCounterAttackRate; }
    float statusRate() const { return mStatusRate; }
    float stealRate() const { return mStealRate; }
    float captureRate() const { return mCaptureRate; }
    bool isFocus() const;

    bool targetsAllies() const;
    bool targetsEnemies() const;
    bool needsTarget() const;
    // Whether the spell would do something to the target (null: only special spells can say
    // yes, and only through their own checks).
    bool isUsableOn(Combatant* target) const;
    // Why a healing spell would mend nothing on a target who stands ("Harlo is already at full
    // health!"), for the field and the battle alike; empty for a fallen target, for a target it
    // would help and for any other spell.
    KFString vainReasonFor(Combatant* target) const;

    // The effect of the spell cast by the caster (may be null) on the target; the item is the
    // one being used, or null. The result's source is left for the caller.
    BattleResult apply(Combatant* caster, Combatant* target, Item* item) const;

    ~Spell() override;

private:
    bool has(u32 bits) const { return (mType & bits) != 0; }
    bool isUsableByBits(Combatant* target) const;
    // The chance of giving the status, forced by the target's affinity to status effects.
    float statusChanceFor(Combatant* target) const;
    void applyHealing(Combatant* caster, Combatant* target, BattleResult& result) const;
    void applyMagicHealing(Combatant* target, BattleResult& result) const;
    void applyAttack(Combatant* caster, Combatant* target, BattleResult& result) const;
    void applySpecial(Combatant* caster, Combatant* target, Item* item, float statusChance,
                      BattleResult& result) const;
    void applySteal(Combatant* caster, Combatant* target, BattleResult& result) const;
    void applyCapture(Combatant* caster, Combatant* target, BattleResult& result) const;

    KFString mKey;
    KFString mName;
    KFString mDescription;
    KFString mBattleText;
    KFString mAnimation;
    u32 mType = SpellTypeBattle;
    s32 mPower = 0;
    s32 mMagicCost = 0;
    u32 mAffinity = 0;
    u32 mStatus = 0;
    float mAttackMultiplier = 0.0f;
    bool mAttackAll = false;
    float mCounterAttackMultiplier = 0.0f;
    float mCounterAttackRate = 0.0f;
    float mStatusRate = 0.0f;
    float mStealRate = 0.0f;
    float mCaptureRate = 0.0f;
};

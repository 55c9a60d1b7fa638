#pragma once
// BattleCombatants: the roster of one battle: the party's side, the enemies, who still has
// to act this round, the enemies captured, the turns spent asleep, and the map actor and
// field view of each combatant. It listens to everybody on it, plays the death sounds and
// passes the party members' changes on to its own listeners (the battle screen).
#include <vector>

#include "foundation/KFArray.h"
#include "foundation/KFDictionary.h"
#include "foundation/KFRef.h"
#include "game/rules/CombatantListener.h"

class Actor;
class Battle;
class BattleCombatantsListener;
class Combatant;
class KUView;

class BattleCombatants : public KFObject, public CombatantListener {
public:
    explicit BattleCombatants(Battle* battle);
    BattleCombatants(const BattleCombatants&) = delete;
    BattleCombatants& operator=(const BattleCombatants&) = delete;

    Battle* battle() const { return mBattle; }

    // A battle's enemies, however many times a script or the map adds to it: each is drawn on
    // the field and walks the rounds.
    static constexpr u32 kEnemyCap = 16;

    // False for null, while locked, or when the combatant is already on that side; an enemy
    // is also refused once the battle holds kEnemyCap of them.
    bool addPartyMember(Combatant* combatant, Actor* actor);
    bool addEnemy(Combatant* combatant, Actor* actor);
    // An enemy that ran away; the party's side is not touched. The roster keeps it alive
    // until it is emptied, since commands may still name it.
    void removeCombatant(Combatant* combatant);
    bool hasFled(Combatant* combatant) const;
    // The end of the battle: fallen members get 1 hit point, the battle's status bits go.
    void removeAllCombatants();
    void setLocked(bool locked) { mLocked = locked; }
    bool isLocked() const { return mLocked; }

    const KFArray& allCombatants() const { return mAllCombatants; }
    const KFArray& partyMembers() const { return mPartyMembers; }
    const KFArray& enemies() const { return mEnemies; }
    const KFArray& turnList() const { return mTurnList; }
    const KFArray& capturedEnemies() const { return mCapturedEnemies; }
    // Asked every turn: each hands out a list of its own kind again once the caller lets go of
    // it, so a turn costs no new list.
    KFRef<KFArray> livingPartyMembers() const;
    KFRef<KFArray> livingEnemies() const;
    KFRef<KFArray> livingOpponentsOf(Combatant* combatant) const;

    bool isPartyMember(Combatant* combatant) const;
    // A captured enemy is no longer one.
    bool isEnemy(Combatant* combatant) const;
    // True with nobody on the side.
    bool isPartyDefeated() const;
    bool areEnemiesDefeated() const;

    void addToTurnList(Combatant* combatant);
    void removeFromTurnList(Combatant* combatant);
    void clearTurnList();

    // Held as plain pointers; a listener removes itself before it goes.
    void addListener(BattleCombatantsListener* listener);
    void removeListener(BattleCombatantsListener* listener);
    bool hasListener(BattleCombatantsListener* listener) const;

    Actor* actorForCombatant(Combatant* combatant) const;
    void setViewForCombatant(KUView* view, Combatant* combatant);
    KUView* viewForCombatant(Combatant* combatant) const;

    // Refused (false) without capture or when an enemy of that name is captured already.
    bool captureEnemy(Combatant* combatant, bool capture);
    // An enemy of the same name was captured in this battle.
    bool hasCaptured(Combatant* combatant) const;
    void removeAllCapturedEnemies();

    // 0 or less removes the count.
    void setSleepTurns(s32 turns, Combatant* combatant);
    s32 sleepTurns(Combatant* combatant) const;

    void combatantStatusDidChange(Combatant* combatant, u32 previousStatus) override;
    void combatantHitPointsDidChange(Combatant* combatant, s32 change) override;
    void combatantMagicPointsDidChange(Combatant* combatant, s32 change) override;

    KFString className() const override;

    ~BattleCombatants() override;

private:
    bool addToSide(KFArray& side, Combatant* combatant, Actor* actor);
    void forget(Combatant* combatant);
    void notifyListsChanged();
    static KFRef<KFArray> livingMembersOf(const KFArray& side, KFRef<KFArray>& slot);

    KFArray mAllCombatants;
    KFArray mPartyMembers;
    KFArray mEnemies;
    KFArray mTurnList;
    KFArray mCapturedEnemies;
    KFArray mFledCombatants;
    KFDictionary mSleepTurns;
    mutable KFRef<KFArray> mLivingPartyMembers;
    mutable KFRef<KFArray> mLivingEnemies;
    std::vector<BattleCombatantsListener*> mListeners;
    KFDictionary mActors;
    KFDictionary mViews;
    bool mLocked;
    Battle* mBattle;
};

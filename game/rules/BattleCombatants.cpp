/*
 * Keeps the two sides of a battle and reports every change of its lists. Combatants join through
 * one shared routine that registers the roster as their listener; from then on their status and
 * point changes arrive here and go on to the roster's own listeners if they concern a party
 * member. Living lists are built afresh from hit points at each request, so nothing has to be
 * updated when somebody falls. An enemy leaves by fleeing or by capture, and both take it off the
 * turn list too. The end of the battle empties the lists together, except the captured enemies,
 * which have a call of their own.
 */
#include "game/rules/BattleCombatants.h"

#include <algorithm>

#include "app/audio/AudioEngine.h"
#include "foundation/KFNumber.h"
#include "foundation/KFRef.h"
#include "game/rules/BattleCombatantsListener.h"
#include "game/rules/Combatant.h"
#include "game/rules/ReusedList.h"
#include "game/rules/RuleTables.h"
#include "game/rules/RulesGame.h"
#include "game/world/Actor.h"
#include "game/world/Map.h"
#include "ui/KUView.h"

namespace {

// What a battle leaves on its combatants when it ends: poison, blindness, stone, floating,
// defending and the magic bits stay.
const u32 kBattleOnlyStatus = 0x130F16;

// The map's name for the bestiary: the last path component without its extension.
KFString encounterLocationOfMap(Map* map) {
    KFString path = map->path();
    // The search runs from the end: "maps/north/cave.map" gives "cave.map" and then "cave". A path
    // without a slash is used whole.
    KFRange slash =
        path.rangeOfStringWithOptions("/", KFStringSearchBackwards, KFMakeRange(0, path.length()));
    KFString name = slash.location == KFNotFound ? path : path.substringFromIndex(slash.location + 1);
    return name.stringByDeletingPathExtension();
}

} // namespace

BattleCombatants::BattleCombatants(Battle* battle) : mLocked(false), mBattle(battle) {}

bool BattleCombatants::addPartyMember(Combatant* combatant, Actor* actor) {
    return addToSide(mPartyMembers, combatant, actor);
}

bool BattleCombatants::addEnemy(Combatant* combatant, Actor* actor) {
    // The count covers enemies still on the side, so one that fled or was captured makes room for
    // another.
    if (mEnemies.count() >= kEnemyCap)
        return false;
    return addToSide(mEnemies, combatant, actor);
}

bool BattleCombatants::addToSide(KFArray& side, Combatant* combatant, Actor* actor) {
    // This looks at one side; the other side is not asked.
    if (!combatant || mLocked || side.containsObject(combatant)) {
        return false;
    }
    if (actor) {
        mActors.setObjectForKey(actor, combatant);
    }
    combatant->setFocus(0);
    combatant->addListener(this);
    side.addObject(combatant);
    // A captured enemy has left its side but not this list, so adding it again must not enter it
    // twice.
    if (!mAllCombatants.containsObject(combatant)) {
        mAllCombatants.addObject(combatant);
    }
    // The addresses are compared, not the contents: side is a reference to one of the two member
    // lists. Encounters are counted for enemies alone, and the place is noted just when a game
    // with a map is running.
    if (&side == &mEnemies) {
        combatant->incrementEncounterCount();
        RulesGame* game = RulesGame::currentGame();
        if (game && game->map()) {
            combatant->addEncounterLocation(encounterLocationOfMap(game->map()));
        }
    }
    // Told last, so that listeners read a roster with the actor and all lists already in place.
    notifyListsChanged();
    return true;
}

// Undoes what joining attached to the combatant, and drops its view. The lists are left alone,
// which lets removeAllCombatants call this while it walks mAllCombatants.
void BattleCombatants::forget(Combatant* combatant) {
    mActors.removeObjectForKey(combatant);
    mViews.removeObjectForKey(combatant);
    combatant->setFocus(0);
    combatant->removeListener(this);
}

void BattleCombatants::removeCombatant(Combatant* combatant) {
    // Membership of the full list is the test, so a second call for the same enemy does nothing
    // and tells nobody.
    if (!combatant || !mAllCombatants.containsObject(combatant)) {
        return;
    }
    // Kept here, not freed: the run command's own finish and commands aimed at it read it.
    if (!mFledCombatants.containsObject(combatant)) {
        mFledCombatants.addObject(combatant);
    }
    forget(combatant);
    mEnemies.removeObject(combatant);
    mTurnList.removeObject(combatant);
    mAllCombatants.removeObject(combatant);
    mSleepTurns.removeObjectForKey(combatant);
    notifyListsChanged();
}

bool BattleCombatants::hasFled(Combatant* combatant) const {
    return combatant && mFledCombatants.containsObject(combatant);
}

void BattleCombatants::removeAllCombatants() {
    for (u32 i = 0; i < mPartyMembers.count(); i++) {
        Combatant* member = static_cast<Combatant*>(mPartyMembers.objectAtIndex(i));
        // Done while the roster still listens to the member; forget below ends that.
        if (member->hitPoints() == 0) {
            member->setHitPoints(1);
        }
    }
    for (u32 i = 0; i < mAllCombatants.count(); i++) {
        // The full list is walked rather than the two sides, because a captured enemy is no longer
        // in mEnemies but still needs its status cleared and the roster taken off its listeners.
        Combatant* combatant = static_cast<Combatant*>(mAllCombatants.objectAtIndex(i));
        combatant->removeStatus(kBattleOnlyStatus);
        forget(combatant);
    }
    mEnemies.removeAllObjects();
    mPartyMembers.removeAllObjects();
    mAllCombatants.removeAllObjects();
    mTurnList.removeAllObjects();
    mSleepTurns.removeAllObjects();
    mFledCombatants.removeAllObjects();
    // The lists kept for reuse would otherwise hold the combatants past the battle.
    mLivingPartyMembers.reset();
    mLivingEnemies.reset();
    notifyListsChanged();
}

// Gathers the members of side with hit points left, in the side's order. Each side passes a slot
// of its own, so a caller can hold the living party and the living enemies at the same time.
KFRef<KFArray> BattleCombatants::livingMembersOf(const KFArray& side, KFRef<KFArray>& slot) {
    KFRef<KFArray> living = reusedList(slot);
    for (u32 i = 0; i < side.count(); i++) {
        Combatant* combatant = static_cast<Combatant*>(side.objectAtIndex(i));
        if (combatant->hitPoints() > 0) {
            living->addObject(combatant);
        }
    }
    return living;
}

KFRef<KFArray> BattleCombatants::livingPartyMembers() const {
    return livingMembersOf(mPartyMembers, mLivingPartyMembers);
}

KFRef<KFArray> BattleCombatants::livingEnemies() const {
    return livingMembersOf(mEnemies, mLivingEnemies);
}

KFRef<KFArray> BattleCombatants::livingOpponentsOf(Combatant* combatant) const {
    // Whoever is not in the party, including null and an enemy that has fled, gets the living
    // party members.
    return isPartyMember(combatant) ? livingEnemies() : livingPartyMembers();
}

bool BattleCombatants::isPartyMember(Combatant* combatant) const {
    return combatant && mPartyMembers.containsObject(combatant);
}

bool BattleCombatants::isEnemy(Combatant* combatant) const {
    return combatant && mEnemies.containsObject(combatant);
}

bool BattleCombatants::isPartyDefeated() const {
    for (u32 i = 0; i < mPartyMembers.count(); i++) {
        if (static_cast<Combatant*>(mPartyMembers.objectAtIndex(i))->hitPoints() >= 1) {
            return false;
        }
    }
    return true;
}

// Fled and captured enemies are off this side, so the answer is also true once the last enemy has
// run away or been caught.
bool BattleCombatants::areEnemiesDefeated() const {
    for (u32 i = 0; i < mEnemies.count(); i++) {
        if (static_cast<Combatant*>(mEnemies.objectAtIndex(i))->hitPoints() >= 1) {
            return false;
        }
    }
    return true;
}

void BattleCombatants::addToTurnList(Combatant* combatant) {
    if (combatant) {
        // No duplicate check: a combatant added twice stands in the list twice.
        mTurnList.addObject(combatant);
    }
}

void BattleCombatants::removeFromTurnList(Combatant* combatant) {
    if (combatant) {
        mTurnList.removeObject(combatant);
    }
}

void BattleCombatants::clearTurnList() {
    mTurnList.removeAllObjects();
}

void BattleCombatants::addListener(BattleCombatantsListener* listener) {
    // Entering a listener once keeps it from being told twice of the same change.
    if (listener && !hasListener(listener)) {
        mListeners.push_back(listener);
    }
}

void BattleCombatants::removeListener(BattleCombatantsListener* listener) {
    mListeners.erase(std::remove(mListeners.begin(), mListeners.end(), listener), mListeners.end());
}

bool BattleCombatants::hasListener(BattleCombatantsListener* listener) const {
    return std::find(mListeners.begin(), mListeners.end(), listener) != mListeners.end();
}

Actor* BattleCombatants::actorForCombatant(Combatant* combatant) const {
    return combatant ? static_cast<Actor*>(mActors.objectForKey(combatant)) : nullptr;
}

void BattleCombatants::setViewForCombatant(KUView* view, Combatant* combatant) {
    if (view && combatant) {
        mViews.setObjectForKey(view, combatant);
    }
}

KUView* BattleCombatants::viewForCombatant(Combatant* combatant) const {
    return combatant ? static_cast<KUView*>(mViews.objectForKey(combatant)) : nullptr;
}

bool BattleCombatants::captureEnemy(Combatant* combatant, bool capture) {
    if (!capture || !combatant || hasCaptured(combatant) || !mEnemies.containsObject(combatant)) {
        return false;
    }
    // Entered here before mEnemies lets go of it. It stays in mAllCombatants, so the end of the
    // battle still reaches it.
    mCapturedEnemies.addObject(combatant);
    mEnemies.removeObject(combatant);
    mTurnList.removeObject(combatant);
    notifyListsChanged();
    return true;
}

bool BattleCombatants::hasCaptured(Combatant* combatant) const {
    if (!combatant) {
        return false;
    }
    // The comparison is by name, not by object: after one "Slime" is caught, a second Slime still
    // on the field answers true as well, and captureEnemy refuses it.
    KFString name = combatant->name();
    for (u32 i = 0; i < mCapturedEnemies.count(); i++) {
        if (static_cast<Combatant*>(mCapturedEnemies.objectAtIndex(i))->name().isEqualToString(name)) {
            return true;
        }
    }
    return false;
}

void BattleCombatants::removeAllCapturedEnemies() {
    mCapturedEnemies.removeAllObjects();
}

void BattleCombatants::setSleepTurns(s32 turns, Combatant* combatant) {
    if (!combatant) {
        return;
    }
    if (turns > 0) {
        mSleepTurns.setObjectForKey(KFRef<KFNumber>::adopt(new KFNumber(turns)), combatant);
    } else {
        mSleepTurns.removeObjectForKey(combatant);
    }
}

s32 BattleCombatants::sleepTurns(Combatant* combatant) const {
    KFObject* count = combatant ? mSleepTurns.objectForKey(combatant) : nullptr;
    return count ? count->intValue() : 0;
}

void BattleCombatants::notifyListsChanged() {
    // A listener may remove itself while it is told.
    std::vector<BattleCombatantsListener*> listeners = mListeners;
    for (BattleCombatantsListener* listener : listeners) {
        // The copy may still name a listener that an earlier one removed during this round; asking
        // the live list again skips it.
        if (hasListener(listener)) {
            listener->battleCombatantsDidChange(this);
        }
    }
}

void BattleCombatants::combatantStatusDidChange(Combatant* combatant, u32 previousStatus) {
    if (!isPartyMember(combatant)) {
        return;
    }
    std::vector<BattleCombatantsListener*> listeners = mListeners;
    for (BattleCombatantsListener* listener : listeners) {
        listener->battleCombatantStatusDidChange(this, combatant, previousStatus);
    }
}

void BattleCombatants::combatantHitPointsDidChange(Combatant* combatant, s32 change) {
    bool member = isPartyMember(combatant);
    // The sound comes before the party test, since an enemy's death is heard although its point
    // changes are not passed on.
    if (combatant->hitPoints() == 0) {
        AudioEngine::sharedEngine()->playSound(member ? "sfxPlayerDeath" : "sfxEnemyDeath");
    }
    if (!member) {
        return;
    }
    std::vector<BattleCombatantsListener*> listeners = mListeners;
    for (BattleCombatantsListener* listener : listeners) {
        listener->battleCombatantHitPointsDidChange(this, combatant, change);
    }
}

void BattleCombatants::combatantMagicPointsDidChange(Combatant* combatant, s32 change) {
    if (!isPartyMember(combatant)) {
        return;
    }
    std::vector<BattleCombatantsListener*> listeners = mListeners;
    for (BattleCombatantsListener* listener : listeners) {
        listener->battleCombatantMagicPointsDidChange(this, combatant, change);
    }
}

KFString BattleCombatants::className() const {
    return KFString("BattleCombatants");
}

BattleCombatants::~BattleCombatants() {
    // Nobody is told of the emptying at the end.
    mListeners.clear();
    // Combatants can outlive the roster, so emptying it here also takes this object off their
    // listeners.
    removeAllCombatants();
}

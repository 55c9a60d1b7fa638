/*
 * Holds one fighter's numbers, status, equipment, items and spells, works out the battle
 * statistics from them, and reads and writes them as a dictionary. Base values live in the fields,
 * and worn pieces are added at each question, so changing equipment needs no recalculation.
 * Changes through the point and status setters reach the listeners, while restoring writes the
 * fields directly and tells nobody. A party member shares the party's inventory, so equipping
 * moves pieces between the slots and that bag. Keys that the item and spell libraries do not know
 * are kept aside and written out again, so a load followed by a save does not lose them.
 */
#include "game/rules/Combatant.h"

#include <initializer_list>

#include "foundation/KFLocale.h"
#include "foundation/KFPointer.h"
#include "foundation/KFPropertyList.h"
#include "game/rules/CombatantListener.h"
#include "game/rules/Inventory.h"
#include "game/rules/Item.h"
#include "game/rules/ItemLibrary.h"
#include "game/rules/Levels.h"
#include "game/rules/Party.h"
#include "game/rules/RandomSource.h"
#include "game/rules/RuleArithmetic.h"
#include "game/rules/RuleTables.h"
#include "game/rules/RuleValues.h"
#include "game/rules/SavedFields.h"
#include "game/rules/Spell.h"
#include "game/rules/SpellLibrary.h"

namespace {

// These defaults serve twice: the constructor starts from them, and writeStrings leaves out a text
// that still equals its default.
const char* const kDefaultName = "generic combatant";
const char* const kDefaultIntroductionText = "A generic combatant draws near!";
const char* const kDefaultDefeatText = "The generic combatant was defeated!";
const char* const kDefaultBattleMusic = "Battle";
const char* const kDefaultMagicMenuTitle = "Magic";
const char* const kDefaultCriticalEffectName = "Critical.kparticles";
const s32 kMaximumFocus = 3;
const float kStealRateOfAName = 0.25f;

// Each "up" bit with its "down" partner: adding one takes the other away.
const u32 kOpposedStatusPairs[][2] = {
    {StatusDefenseUp, StatusDefenseDown},
    {StatusAttackUp, StatusAttackDown},
    {StatusMagicDefenseUp, StatusMagicDefenseDown},
    {StatusMagicAttackUp, StatusMagicAttackDown},
    {StatusAgilityUp, StatusAgilityDown},
};

// Brings a value into 0 to maximum. With a maximum of 20, a value of 25 gives 20 and -3 gives 0.
s32 clampedPoints(s32 value, s32 maximum) {
    // A maximum below 0 (from a file) counts as 0, so the range is never empty.
    if (maximum < 0) {
        maximum = 0;
    }
    return value < 0 ? 0 : (value > maximum ? maximum : value);
}

} // namespace

Combatant::Combatant()
    : mCombatantID(""), mName(kDefaultName), mDisplayName(""), mClass(""), mActor("Harlo"),
      mIntroductionText(kDefaultIntroductionText), mGroupIntroductionText(""), mDefeatText(kDefaultDefeatText),
      mBattleMusic(kDefaultBattleMusic), mPortrait(""), mMagicMenuTitle(kDefaultMagicMenuTitle),
      mCaptureNames(), mCriticalEffectName(kDefaultCriticalEffectName) {}

// The delegated constructor sets every default first, so keys missing from the file keep them. The
// identifier starts as the file's name without folder and extension, and a "combatantID" in the
// file replaces it.
Combatant::Combatant(const KFString& path) : Combatant() {
    mCombatantID = path.lastComponentSeparatedByString("/").stringByDeletingPathExtension("/", ".");
    if (path.length() == 0) {
        return;
    }
    if (auto state = KFRef<KFDictionary>::adopt(dictionaryWithPropertyListFile(path, true))) {
        restoreState(state);
        // A property list of another kind (a tile set's properties, an item table) restores
        // nothing a combatant needs: a nameless one without hit points is no record.
        mLoadedFromFile = isRecord(state);
    }
}

// Both checks look at the stored type as well as the value: a "maximumHitPoints" written as a
// string does not count, nor does an empty name or a maximum of 0.
bool Combatant::isRecord(const KFDictionary* state) {
    KFObject* name = state ? state->objectForKey("name") : nullptr;
    KFObject* hitPoints = state ? state->objectForKey("maximumHitPoints") : nullptr;
    return name && name->objectType() == KFObjectTypeString && name->description().length() > 0 && hitPoints &&
           hitPoints->objectType() == KFObjectTypeNumber && hitPoints->doubleValue() > 0.0;
}

// Identity and texts.

KFString Combatant::identifier() const {
    // Falls back to the name, so a combatant without an ID can still be told apart by it.
    return mCombatantID.length() > 0 ? mCombatantID : mName;
}

// The text to show is chosen first and translated afterwards, so both the display name and the
// plain name pass through localizedString.
KFString Combatant::displayName() const {
    return localizedString(mDisplayName.length() > 0 ? mDisplayName : mName);
}

KFString Combatant::className() const {
    // A combatant without a class forms a class of its own under its name; canEquip relies on
    // this.
    return mClass.length() > 0 ? mClass : mName;
}

// Derived statistics.

s32 Combatant::statisticWithEquipment(s32 base, s32 (Item::*statistic)() const) const {
    // The sum runs in 64 bits, so a base value and four pieces cannot overflow it, and it is
    // limited to the 32-bit range once at the end. Limiting after each piece could give another
    // result when a later piece has a negative value.
    s64 sum = base;
    for (const Item* piece : {mWeapon.get(), mArmor.get(), mHelmet.get(), mShield.get()}) {
        if (piece) {
            sum += (piece->*statistic)();
        }
    }
    return saturatedInt(sum);
}

// Counts armor, shield and helmet but not the weapon, whose share goes into attackPower instead.
s32 Combatant::wornDefenceSum(s32 (Item::*statistic)() const) const {
    s64 sum = 0;
    for (const Item* piece : {mArmor.get(), mShield.get(), mHelmet.get()}) {
        if (piece) {
            sum += (piece->*statistic)();
        }
    }
    return saturatedInt(sum);
}

// Joins the bits of the same three pieces with OR, so two pieces with the same protection count
// once.
u32 Combatant::wornProtectionBits(u32 (Item::*bits)() const) const {
    u32 result = 0;
    for (const Item* piece : {mArmor.get(), mShield.get(), mHelmet.get()}) {
        if (piece) {
            result |= (piece->*bits)();
        }
    }
    return result;
}

s32 Combatant::strength() const {
    return statisticWithEquipment(mStrength, &Item::strength);
}

s32 Combatant::agility() const {
    // Equipment is added before the status applies, so it is doubled or halved too: a base of 10
    // with a piece worth 3 gives 26 with StatusAgilityUp and 6 with StatusAgilityDown.
    s32 agility = statisticWithEquipment(mAgility, &Item::agility);
    if (mStatus & StatusAgilityUp) {
        agility = saturatedInt((s64)agility * 2);
    }
    if (mStatus & StatusAgilityDown) {
        agility /= 2;
    }
    return agility;
}

s32 Combatant::intelligence() const {
    return statisticWithEquipment(mIntelligence, &Item::intelligence);
}

s32 Combatant::vitality() const {
    return statisticWithEquipment(mVitality, &Item::vitality);
}

s32 Combatant::luck() const {
    return statisticWithEquipment(mLuck, &Item::luck);
}

s32 Combatant::attackPower() const {
    // Half of the base strength, rounded toward zero, plus the weapon: a strength of 15 and a
    // weapon of 10 give 7 + 10 = 17. The strength that pieces add is not counted here.
    return saturatedAdd(mStrength / 2, mWeapon ? mWeapon->attackPower() : 0);
}

s32 Combatant::defense() const {
    return saturatedAdd(mVitality / 2, wornDefenceSum(&Item::defense));
}

s32 Combatant::magicDefense() const {
    // Intelligence counts for a quarter where vitality counts for half in defense(): an
    // intelligence of 30 gives 7 before the worn pieces are added.
    return saturatedAdd(mIntelligence / 4, wornDefenceSum(&Item::magicDefense));
}

float Combatant::hitChance() const {
    // Runs from 0.75 at agility 0 to 1.0 at agility 99. It uses the base agility, so neither
    // equipment nor status changes it.
    return (float)(mAgility / 99.0 * 0.25 + 0.75);
}

float Combatant::evadeChance() const {
    // The same scale without the fixed part: 0 at agility 0 and 0.25 at agility 99.
    return (float)(mAgility / 99.0 * 0.25);
}

u32 Combatant::strongVersus() const {
    return mStrongVersus | wornProtectionBits(&Item::strongVersus);
}

u32 Combatant::weakVersus() const {
    return mWeakVersus | wornProtectionBits(&Item::weakVersus);
}

bool Combatant::isInDanger() const {
    // The quarter is an integer division. With a maximum of 30 the limit is 7, so 6 hit points are
    // in danger and 7 are not; a maximum below 4 gives a limit of 0, which no count from 0 upward
    // falls under.
    return mHitPoints < mMaximumHitPoints / 4;
}

bool Combatant::isAlive() const {
    return mHitPoints > 0;
}

bool Combatant::canAct() const {
    return mHitPoints >= 1 && !(mStatus & StatusAsleep);
}

// Points and status.

template <typename Notify> void Combatant::notifyListeners(Notify notify) {
    if (!mListeners || mListeners->count() == 0) {
        return;
    }
    // A listener may remove others (or itself) while it is told: each is asked for only while
    // it is still registered, and the combatant lives until every one has heard.
    KFRef<Combatant> hold(this);
    // The loop walks a copy of the set, so listeners may come and go meanwhile. One added during
    // the round is not told until the next change.
    KFArray registered = mListeners->allObjects();
    for (u32 i = 0; i < registered.count(); i++) {
        KFObject* wrapper = registered.objectAtIndex(i);
        if (mListeners->containsObject(wrapper)) {
            notify(static_cast<CombatantListener*>(static_cast<KFPointer*>(wrapper)->pointerValue()));
        }
    }
}

// The field is clamped, but listeners hear the change that was asked for: from 5 hit points, a
// value of -3 leaves 0 and reports -8. A silent call changes the field and tells nobody.
void Combatant::setHitPoints(s32 value, bool silent) {
    s32 old = mHitPoints;
    mHitPoints = clampedPoints(value, mMaximumHitPoints);
    if (value == old || silent) {
        return;
    }
    // Saturating, because the difference of two extreme values can leave the 32-bit range.
    s32 change = saturatedSubtract(value, old);
    notifyListeners([&](CombatantListener* listener) { listener->combatantHitPointsDidChange(this, change); });
}

void Combatant::setMagicPoints(s32 value) {
    s32 old = mMagicPoints;
    mMagicPoints = clampedPoints(value, mMaximumMagicPoints);
    if (value == old) {
        return;
    }
    s32 change = saturatedSubtract(value, old);
    notifyListeners([&](CombatantListener* listener) { listener->combatantMagicPointsDidChange(this, change); });
}

void Combatant::setStatus(u32 bits) {
    if (bits == mStatus) {
        return;
    }
    u32 previous = mStatus;
    mStatus = bits;
    // Listeners hear the new bits while StatusDeath is still among them; it is taken away right
    // afterwards.
    notifyListeners([&](CombatantListener* listener) { listener->combatantStatusDidChange(this, previous); });
    if (mStatus & StatusDeath) {
        // Death is an event and not a lasting state: the bit is cleared and the hit points drop to
        // 0, which sends listeners a second message if there were any left. An inescapable
        // combatant loses the bit but keeps its hit points.
        mStatus &= ~(u32)StatusDeath;
        if (!mInescapable) {
            setHitPoints(0, false);
        }
    }
}

// Gives back the bits that were really new: those already set and those the worn pieces protect
// against are left out. Adding StatusAttackDown to a combatant with StatusAttackUp returns
// StatusAttackDown and clears StatusAttackUp. A bit that is blocked does not clear its partner
// either.
u32 Combatant::addStatus(u32 bits) {
    u32 added = bits & ~mStatus & ~wornProtectionBits(&Item::status);
    u32 removed = 0;
    for (const auto& pair : kOpposedStatusPairs) {
        if (added & pair[0]) {
            removed |= pair[1];
        }
        if (added & pair[1]) {
            removed |= pair[0];
        }
    }
    // Both changes go through one setStatus call, so listeners get one message and never see a
    // pair half exchanged.
    setStatus((mStatus | added) & ~removed);
    return added;
}

void Combatant::removeStatus(u32 bits) {
    setStatus(mStatus & ~bits);
}

void Combatant::clearStatus() {
    setStatus(0);
}

void Combatant::setFocus(s32 focus) {
    // Only the upper end is limited: a focus of 5 becomes 3.
    mFocus = focus > kMaximumFocus ? kMaximumFocus : focus;
}

// Equipment.

bool Combatant::canEquip(const Item* item) const {
    if (!item) {
        // No item stands for an empty slot, which everyone may have.
        return true;
    }
    // The range test relies on the weapon, armor, shield and helmet types being numbered without
    // other types between them. An item without a list of wearers fits nobody.
    if (item->type() < ItemTypeWeapon || item->type() > ItemTypeHelmet || !item->equippableBy()) {
        return false;
    }
    return item->equippableBy()->containsObject(mName) || item->equippableBy()->containsObject(className());
}

KFRef<Item>* Combatant::slotForType(s32 type) {
    switch (type) {
    case ItemTypeWeapon:
        return &mWeapon;
    case ItemTypeArmor:
        return &mArmor;
    case ItemTypeShield:
        return &mShield;
    case ItemTypeHelmet:
        return &mHelmet;
    default:
        return nullptr;
    }
}

void Combatant::setSlot(KFRef<Item>* slot, s32 type, Item* item) {
    // A piece of the wrong type or one this combatant may not wear is refused without a message,
    // and the slot stays as it was.
    if (item && (item->type() != type || !canEquip(item))) {
        return;
    }
    if (item) {
        // A known piece takes the slot over, so an unknown one recorded for it must move out
        // first. Emptying the slot leaves that record alone.
        bagUnknownPieceOfType(type);
    }
    *slot = item;
}

namespace {

const char* slotKeyOfType(s32 type) {
    switch (type) {
    case ItemTypeWeapon:
        return "weapon";
    case ItemTypeArmor:
        return "armor";
    case ItemTypeShield:
        return "shield";
    case ItemTypeHelmet:
        return "helmet";
    default:
        return nullptr;
    }
}

} // namespace

// Hands the key of a piece the item library lacks to the party's inventory, so it survives being
// replaced. Without a party there is no bag to take it and the record is dropped.
void Combatant::bagUnknownPieceOfType(s32 type) {
    const char* slotKey = slotKeyOfType(type);
    const KFString* piece = slotKey ? dynamic_cast<const KFString*>(mUnknownPieces.objectForKey(slotKey)) : nullptr;
    if (!piece) {
        return;
    }
    if (mParty) {
        mParty->inventory()->keepUnknownItem(*piece);
    }
    mUnknownPieces.removeObjectForKey(slotKey);
}

void Combatant::setWeapon(Item* item) {
    setSlot(&mWeapon, ItemTypeWeapon, item);
}

void Combatant::setHelmet(Item* item) {
    setSlot(&mHelmet, ItemTypeHelmet, item);
}

void Combatant::setShield(Item* item) {
    setSlot(&mShield, ItemTypeShield, item);
}

void Combatant::setArmor(Item* item) {
    setSlot(&mArmor, ItemTypeArmor, item);
}

Item* Combatant::wornItemOfType(s32 type) const {
    // The cast lets a const method share slotForType; the slot is just read here.
    const KFRef<Item>* slot = const_cast<Combatant*>(this)->slotForType(type);
    return slot ? slot->get() : nullptr;
}

// Asks about the piece that would come off, not the one going on. An empty slot or a combatant
// without a party needs no room.
bool Combatant::hasRoomToEquip(const Item* item) const {
    Item* previous = item ? wornItemOfType(item->type()) : nullptr;
    // The same piece again leaves the bag's count as it was.
    if (!mParty || !previous || previous->key().isEqualToString(item->key())) {
        return true;
    }
    return mParty->inventory()->hasRoomFor(previous);
}

bool Combatant::equip(Item* item) {
    // All refusals come before the first change, so a failed call leaves both the slot and the bag
    // untouched.
    if (!item || !canEquip(item) || !hasRoomToEquip(item)) {
        return false;
    }
    KFRef<Item>* slot = slotForType(item->type());
    if (!slot) {
        return false;
    }
    // A party member puts on a piece from the bag: one the party does not carry would be
    // worn for nothing and, taken off again, leave a copy behind.
    if (mParty && !mParty->inventory()->containsItem(item)) {
        return false;
    }
    // Holds the old piece, because setSlot drops the slot's reference to it before the bag takes
    // it.
    KFRef<Item> previous = *slot;
    // The slot takes its reference before removeItem gives up the bag's, so the new piece stays
    // alive throughout.
    setSlot(slot, item->type(), item);
    if (mParty) {
        mParty->inventory()->removeItem(item);
        if (previous) {
            mParty->inventory()->addItem(previous);
        }
    }
    return true;
}

bool Combatant::unequipItemOfType(s32 type) {
    KFRef<Item>* slot = slotForType(type);
    // An empty slot passes null on, which unequipItem answers with false.
    return slot ? unequipItem(*slot) : false;
}

bool Combatant::unequipItem(Item* item) {
    if (!item) {
        return false;
    }
    KFRef<Item>* slot = slotForType(item->type());
    // The slot must hold this very object; an equal piece that is not worn is refused. The room is
    // checked before anything moves, so a full bag leaves the piece on.
    if (!slot || *slot != item || (mParty && !mParty->inventory()->hasRoomFor(item))) {
        return false;
    }
    // The slot's reference keeps the piece until the bag holds it.
    KFRef<Item> taken = std::move(*slot);
    if (mParty) {
        mParty->inventory()->addItem(item);
    }
    return true;
}

// Others.

void Combatant::setParty(Party* party) {
    mParty = party;
    if (party) {
        // From here on mItems is the party's own inventory, not a copy. A null party leaves mItems
        // as it is.
        mItems = party->inventory();
    }
}

bool Combatant::addItem(Item* item) {
    return mItems && mItems->addItem(item);
}

void Combatant::removeItem(Item* item) {
    if (mItems) {
        mItems->removeItem(item);
    }
}

void Combatant::setBattleCommand(KFObject* command) {
    mBattleCommand = command;
}

void Combatant::addListener(CombatantListener* listener) {
    if (!listener) {
        return;
    }
    if (!mListeners) {
        mListeners = KFRef<KFSet>::adopt(new KFSet(4));
    }
    // The wrapper must be made from a CombatantListener pointer, since notifyListeners casts back
    // to exactly that type. An object with several bases has a different address for each, so
    // wrapping another base would break the cast.
    mListeners->addObject(KFRef<KFPointer>::adopt(new KFPointer(listener, false)));
}

void Combatant::removeListener(CombatantListener* listener) {
    if (!listener || !mListeners) {
        return;
    }
    // Removes by way of a fresh wrapper, which relies on the set treating two wrappers of one
    // pointer as equal.
    mListeners->removeObject(KFRef<KFPointer>::adopt(new KFPointer(listener, false)));
}

Item* Combatant::itemToSteal(double multiplier) const {
    // Rolled before the check for an empty bag, so a number is drawn from the random source either
    // way.
    float roll = RandomSource::roll();
    if (!mItems || mItems->items().count() == 0) {
        return nullptr;
    }
    Item* chosen = nullptr;
    float best = 1.0f;
    const KFArray& held = mItems->items();
    for (u32 i = 0; i < held.count(); i++) {
        Item* item = static_cast<Item*>(held.objectAtIndex(i));
        float rate = mItems->stealRate(item);
        if (rate < best && roll < (double)rate * multiplier) {
            chosen = item;
            best = rate;
        }
    }
    return chosen;
}

// Reading a dictionary.

void Combatant::restoreState(KFDictionary* state) {
    if (!state) {
        return;
    }
    restoreStrings(state);
    restoreNumbers(state);
    restoreBits(state);
    restoreEquipment(state);
    restoreItems(state);
    restoreSpells(state);
    mMagicImmunity = state->objectForKey("magicImmunity") ? state->boolForKey("magicImmunity") : mMagicImmunity;
    mInescapable = state->objectForKey("inescapable") ? state->boolForKey("inescapable") : mInescapable;
    restoreLists(state);
}

void Combatant::restoreStrings(KFDictionary* state) {
    struct {
        const char* key;
        KFString* field;
    } strings[] = {
        {"combatantID", &mCombatantID}, {"name", &mName}, {"displayName", &mDisplayName},
        {"class", &mClass}, {"actor", &mActor}, {"criticalEffectName", &mCriticalEffectName},
        {"introductionText", &mIntroductionText}, {"groupIntroductionText", &mGroupIntroductionText},
        {"defeatText", &mDefeatText},
        {"battleMusic", &mBattleMusic}, {"portrait", &mPortrait}, {"magicMenuTitle", &mMagicMenuTitle},
    };
    for (auto& entry : strings) {
        *entry.field = stringValueForKey(state, entry.key, *entry.field);
    }
}

void Combatant::restoreNumbers(KFDictionary* state) {
    // Read before the experience, because the level table is asked for this level's record.
    mLevel = intValueForKey(state, "level", mLevel);
    if (state->objectForKey("experience")) {
        mExperience = intValueForKey(state, "experience", mExperience);
    } else {
        // A member written without experience (a starting save) begins with what its level needed.
        Levels* table = levels();
        // The value 0x7fffffff stands for no usable figure, whether the table is missing or its
        // record says so, and then nothing is added.
        u32 needed = table ? table->levelRecord(mLevel).experienceNeeded : 0x7fffffff;
        if (needed != 0x7fffffff) {
            addExperience((s32)needed);
        }
    }
    mMaximumHitPoints = intValueForKey(state, "maximumHitPoints", mMaximumHitPoints);
    // Falls back to the maximum read just above and not to the old value, so a record without
    // "hitPoints" starts at full strength. The order of the two lines matters, and the magic
    // points below work the same way.
    mHitPoints = intValueForKey(state, "hitPoints", mMaximumHitPoints);
    mMaximumMagicPoints = intValueForKey(state, "maximumMagicPoints", mMaximumMagicPoints);
    mMagicPoints = intValueForKey(state, "magicPoints", mMaximumMagicPoints);
    mStrength = intValueForKey(state, "strength", mStrength);
    mAgility = intValueForKey(state, "agility", mAgility);
    mIntelligence = intValueForKey(state, "intelligence", mIntelligence);
    mVitality = intValueForKey(state, "vitality", mVitality);
    mLuck = intValueForKey(state, "luck", mLuck);
    mExperienceReward = intValueForKey(state, "experienceReward", mExperienceReward);
    mGoldReward = intValueForKey(state, "goldReward", mGoldReward);
}

void Combatant::restoreBits(KFDictionary* state) {
    if (KFObject* value = state->objectForKey("strongVersus")) {
        mStrongVersus = affinityFromName(value);
    }
    if (KFObject* value = state->objectForKey("weakVersus")) {
        mWeakVersus = affinityFromName(value);
    }
    if (KFObject* value = state->objectForKey("status")) {
        // Written straight to the field: going through setStatus would tell the listeners and let
        // a StatusDeath bit strike during loading.
        mStatus = statusFlagsFromName(value);
    }
}

void Combatant::restoreEquipment(KFDictionary* state) {
    struct {
        const char* key;
        KFRef<Item>* slot;
    } slots[] = {{"weapon", &mWeapon}, {"helmet", &mHelmet}, {"shield", &mShield}, {"armor", &mArmor}};
    for (auto& entry : slots) {
        // A missing key leaves the slot as it is. A key that is present always replaces the piece:
        // a known name fills the slot, an unknown one empties it and is remembered, and a value
        // that is not a string just empties it.
        if (KFObject* value = state->objectForKey(entry.key)) {
            const KFString* key = dynamic_cast<const KFString*>(value);
            Item* piece = key ? ItemLibrary::sharedLibrary()->itemForKey(*key) : nullptr;
            *entry.slot = piece;
            // Any earlier record goes first, so a slot never has both a worn piece and an unknown
            // one after loading.
            mUnknownPieces.removeObjectForKey(entry.key);
            if (key && !piece) {
                mUnknownPieces.setObjectForKey(value, entry.key);
            }
        }
    }
}

void Combatant::restoreItems(KFDictionary* state) {
    KFArray* list = arrayValueForKey(state, "items");
    if (!list) {
        return;
    }
    // A new inventory is filled and then put in place of the old one, so old items do not mix with
    // those read.
    auto items = KFRef<Inventory>::adopt(new Inventory());
    for (u32 i = 0; i < list->count(); i++) {
        KFObject* element = list->objectAtIndex(i);
        const KFString* key = dynamic_cast<const KFString*>(element);
        // An entry is either a plain key, which gets a steal rate of 0.25 and no drop, or a
        // dictionary that names the item and carries both rates. Entries that lead to no known
        // item are skipped.
        const KFDictionary* rates = dynamic_cast<const KFDictionary*>(element);
        if (rates) {
            key = dynamic_cast<const KFString*>(rates->objectForKey("item"));
        }
        Item* item = key ? ItemLibrary::sharedLibrary()->itemForKey(*key) : nullptr;
        if (!item) {
            continue;
        }
        items->addItem(item);
        items->setStealRate(item, rates ? rates->floatForKey("stealRate") : kStealRateOfAName);
        items->setDropRate(item, rates ? rates->floatForKey("dropRate") : 0.0f);
    }
    mItems = std::move(items);
}

void Combatant::restoreSpells(KFDictionary* state) {
    KFArray* keys = arrayValueForKey(state, "spells");
    auto spells = KFRef<KFArray>::adopt(new KFArray(keys ? keys->count() : 0));
    mUnknownSpellKeys.removeAllObjects();
    for (u32 i = 0; keys && i < keys->count(); i++) {
        const KFString* key = dynamic_cast<const KFString*>(keys->objectAtIndex(i));
        if (Spell* spell = key ? SpellLibrary::sharedLibrary()->spellForKey(*key) : nullptr) {
            spells->addObject(spell);
        } else if (key) {
            // Unknown keys are kept for writing; entries that are not strings are dropped.
            mUnknownSpellKeys.addObject(keys->objectAtIndex(i));
        }
    }
    mSpells = std::move(spells);
}

void Combatant::restoreLists(KFDictionary* state) {
    if (KFArray* commands = arrayValueForKey(state, "battleCommands")) {
        mBattleCommands = commands;
    }
    if (KFArray* names = arrayValueForKey(state, "captureNames")) {
        // The names read replace the old ones instead of joining them.
        mCaptureNames.removeAllObjects();
        for (u32 i = 0; i < names->count(); i++) {
            if (KFString* name = dynamic_cast<KFString*>(names->objectAtIndex(i))) {
                mCaptureNames.addObject(name);
            }
        }
    }
}

bool Combatant::isRestorableState(const KFDictionary* state) {
    return state && damagedPart(state).length() == 0;
}

// Names the first damaged part, or gives an empty string when all is well. An entry at index 2
// that is neither a string nor a dictionary with an "item" gives "items.2"; one with a damaged
// field adds a dot and that field's name.
KFString Combatant::damagedPart(const KFDictionary* state) {
    if (const char* field = damagedFieldOfForm(state, SavedFormMember)) {
        return KFString(field);
    }
    KFArray* items = arrayValueForKey(state, "items");
    for (u32 i = 0; items && i < items->count(); i++) {
        KFObject* element = items->objectAtIndex(i);
        KFDictionary* rates = dynamic_cast<KFDictionary*>(element);
        if (element->objectType() == KFObjectTypeString) {
            continue;
        }
        // Null means the entry is whole, while an empty string means the entry itself is damaged
        // and has no field to name.
        const char* field = !rates || !rates->objectForKey("item") ? "" : damagedFieldOfForm(rates, SavedFormLootEntry);
        if (field) {
            return KFString::stringWithFormat(*field ? "items.%u.%s" : "items.%u", i, field);
        }
    }
    return KFString("");
}

// Writes the numbers to a dictionary, lets the table of saved fields correct them, and reads them
// back if that reports a change. A reward of 0 is not written, and restoreNumbers then keeps the
// field's own 0. As "experience" is always written, no experience is added on the way.
void Combatant::holdWithinSavedRanges() {
    auto numbers = KFRef<KFDictionary>::adopt(new KFDictionary(24));
    writeNumbers(*numbers);
    SavedFieldTable table = savedFieldsOf(SavedFormMember);
    if (bringIntoSavedFields(numbers, table.fields, table.count)) {
        restoreNumbers(numbers);
    }
}

// Writing a dictionary.

KFDictionary Combatant::stateDictionary() const {
    KFDictionary state(40);
    writeStrings(state);
    writeNumbers(state);
    writeEquipmentAndItems(state);
    // A party member leaves these out; they are written for a combatant that stands alone.
    if (!mParty) {
        if (mMagicImmunity) {
            state.setBoolForKey(true, "magicImmunity");
        }
        if (mInescapable) {
            state.setBoolForKey(true, "inescapable");
        }
        if (mBattleCommands) {
            state.setObjectForKey(mBattleCommands, "battleCommands");
        }
    }
    return state;
}

void Combatant::writeStrings(KFDictionary& state) const {
    state.setStringForKey(mCombatantID, "combatantID");
    state.setStringForKey(mName, "name");
    state.setStringForKey(mDisplayName, "displayName");
    state.setStringForKey(mClass, "class");
    state.setStringForKey(mActor, "actor");
    struct {
        const char* key;
        const KFString* field;
        const char* fallback;
    } optional[] = {
        {"criticalEffectName", &mCriticalEffectName, kDefaultCriticalEffectName},
        {"introductionText", &mIntroductionText, kDefaultIntroductionText},
        {"groupIntroductionText", &mGroupIntroductionText, ""},
        {"defeatText", &mDefeatText, kDefaultDefeatText},
        {"battleMusic", &mBattleMusic, kDefaultBattleMusic},
        {"portrait", &mPortrait, ""},
        {"magicMenuTitle", &mMagicMenuTitle, kDefaultMagicMenuTitle},
    };
    for (const auto& entry : optional) {
        // A text left out is restored correctly only into a combatant that still has its default,
        // as a new one does.
        if (!entry.field->isEqualToCString(entry.fallback)) {
            state.setStringForKey(*entry.field, entry.key);
        }
    }
}

void Combatant::writeNumbers(KFDictionary& state) const {
    struct {
        const char* key;
        s32 value;
        bool always;
    } numbers[] = {
        {"level", mLevel, true}, {"experience", mExperience, true},
        {"maximumHitPoints", mMaximumHitPoints, true}, {"hitPoints", mHitPoints, true},
        {"maximumMagicPoints", mMaximumMagicPoints, true}, {"magicPoints", mMagicPoints, true},
        {"strength", mStrength, true}, {"agility", mAgility, true},
        {"intelligence", mIntelligence, true}, {"vitality", mVitality, true}, {"luck", mLuck, true},
        {"experienceReward", mExperienceReward, false}, {"goldReward", mGoldReward, false},
        {"strongVersus", (s32)mStrongVersus, false}, {"weakVersus", (s32)mWeakVersus, false},
        {"status", (s32)mStatus, false},
    };
    for (const auto& entry : numbers) {
        // The last five entries appear only when they are not 0, which keeps plain records short.
        if (entry.always || entry.value != 0) {
            state.setIntForKey(entry.value, entry.key);
        }
    }
}

void Combatant::writeEquipmentAndItems(KFDictionary& state) const {
    struct {
        const char* key;
        const Item* piece;
    } slots[] = {{"weapon", mWeapon}, {"armor", mArmor}, {"shield", mShield}, {"helmet", mHelmet}};
    for (const auto& entry : slots) {
        if (entry.piece) {
            state.setStringForKey(entry.piece->key(), entry.key);
        } else if (KFObject* unknown = mUnknownPieces.objectForKey(entry.key)) {
            state.setObjectForKey(unknown, entry.key);
        }
    }
    // A member's items are the party's inventory, so writing them here would store the bag once
    // for every member.
    if (!mParty && mItems) {
        auto keys = KFRef<KFArray>::adopt(new KFArray(mItems->count()));
        const KFArray& held = mItems->items();
        for (u32 i = 0; i < held.count(); i++) {
            const Item* item = static_cast<const Item*>(held.objectAtIndex(i));
            // One key is written for each copy: three of an item give three equal entries, and
            // restoreItems adds them one by one.
            for (s32 n = mItems->countOfItem(item); n > 0; n--) {
                keys->addObject(item->key());
            }
        }
        state.setObjectForKey(keys, "items");
    }
    auto spellKeys = KFRef<KFArray>::adopt(new KFArray(mSpells ? mSpells->count() : 0));
    for (u32 i = 0; mSpells && i < mSpells->count(); i++) {
        spellKeys->addObject(static_cast<Spell*>(mSpells->objectAtIndex(i))->key());
    }
    // Unknown keys follow the known ones, so a spell list with gaps in the library keeps all its
    // keys, though perhaps in another order.
    spellKeys->addObjectsFromArray(mUnknownSpellKeys, false);
    state.setObjectForKey(spellKeys, "spells");
}

Combatant::~Combatant() {}

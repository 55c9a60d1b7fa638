/*
 * Keeps a bag of items as two structures held in step: a dictionary from item key to an entry with
 * the count and rates, and a list giving each held item once in display order. Adding, removing
 * and restoring change both together with the running total, and saving walks the list and fetches
 * each item's entry. Adding and removing tell the delegate one by one, while a restore tells it
 * just of the emptying that comes first. Saved entries whose key the item library cannot resolve
 * wait in a separate list, outside the total, and are written back on saving.
 */
#include "game/rules/Inventory.h"

#include <limits>

#include "foundation/KFNumber.h"
#include "foundation/KFRef.h"
#include "game/rules/Combatant.h"
#include "game/rules/InventoryDelegate.h"
#include "game/rules/Item.h"
#include "game/rules/ItemLibrary.h"
#include "game/rules/RuleValues.h"
#include "game/rules/SavedFields.h"

namespace {

// These names serve both the entries in memory and the saved form, since saving copies entries as
// they are. Changing one would make existing saves unreadable for that field.
const char* const kCountKey = "count";
const char* const kStealRateKey = "stealRate";
const char* const kDropRateKey = "dropRate";

// Counts are whole numbers a file may set near the limit: they stop there instead of wrapping.
s32 addedCount(s32 count, s64 more) {
    // The sum is made in 64 bits so it can pass the limit before being cut: 2147483647 held plus 5
    // stays 2147483647. There is no lower bound here, as the callers pass at least 1.
    s64 sum = (s64)count + more;
    return sum > std::numeric_limits<s32>::max() ? std::numeric_limits<s32>::max() : (s32)sum;
}

// Unlike a single count, the total is also lowered through here with -1, so it is held at 0 from
// below as well as at the u32 limit from above.
u32 addedTotal(u32 total, s64 more) {
    s64 sum = (s64)total + more;
    if (sum < 0) {
        return 0;
    }
    return sum > (s64)std::numeric_limits<u32>::max() ? std::numeric_limits<u32>::max() : (u32)sum;
}

} // namespace

Inventory::Inventory() : mEntries(8), mItems() {}

// Entries are found by key, not by object, so two Item objects with the same key share one entry.
// A null item gives null, which lets the counting and rate methods accept null without checks of
// their own.
KFDictionary* Inventory::entryFor(const Item* item) const {
    return item ? dynamic_cast<KFDictionary*>(mEntries.objectForKey(item->key())) : nullptr;
}

bool Inventory::addItem(Item* item) {
    if (!item || !hasRoomFor(item)) {
        return false;
    }
    if (KFDictionary* entry = entryFor(item)) {
        entry->setIntForKey(addedCount(entry->intForKey(kCountKey), 1), kCountKey);
    } else {
        mItems.addObject(item);
        auto created = KFRef<KFDictionary>::adopt(new KFDictionary(4));
        created->setIntForKey(1, kCountKey);
        mEntries.setObjectForKey(created, item->key());
    }
    // The delegate is told once the entry is in place but before the total grows: inside the
    // callback countOfItem includes the new item and count() does not yet.
    if (mDelegate) {
        mDelegate->inventoryDidAddItem(this, item);
    }
    mTotal = addedTotal(mTotal, 1);
    return true;
}

void Inventory::removeItem(Item* item) {
    if (!item) {
        return;
    }
    if (KFDictionary* entry = entryFor(item)) {
        s32 count = entry->intForKey(kCountKey);
        // Taking the last one drops the whole entry, its steal and drop rates included, so an item
        // added again later starts without rates. With 3 held, only the count changes, to 2.
        if (count < 2) {
            mEntries.removeObjectForKey(item->key());
            mItems.removeObject(item);
        } else {
            entry->setIntForKey(count - 1, kCountKey);
        }
        mTotal = addedTotal(mTotal, -1);
    }
    // This call stands outside the check above, so the delegate is told even when the item was not
    // held.
    if (mDelegate) {
        mDelegate->inventoryDidRemoveItem(this, item);
    }
}

void Inventory::removeAllItems() {
    mEntries.removeAllObjects();
    mUnknownEntries.removeAllObjects();
    mItems.removeAllObjects();
    mTotal = 0;
    if (mDelegate) {
        mDelegate->inventoryDidRemoveAllItems(this);
    }
}

// The list must not be this inventory's own items(): the emptying comes first and would leave
// nothing to add.
void Inventory::setItems(const KFArray& list) {
    removeAllItems();
    for (u32 i = 0; i < list.count(); i++) {
        KFObject* element = list.objectAtIndex(i);
        Item* item = dynamic_cast<Item*>(element);
        if (!item) {
            if (const KFString* key = dynamic_cast<const KFString*>(element)) {
                item = ItemLibrary::sharedLibrary()->itemForKey(*key);
            }
        }
        // An element that is neither an item nor a known key arrives here as null and is refused
        // by addItem, so it is skipped. A repeated element raises the count, and the delegate
        // hears of each addition.
        addItem(item);
    }
}

s32 Inventory::countOfItem(const Item* item) const {
    KFDictionary* entry = entryFor(item);
    return entry ? entry->intForKey(kCountKey) : 0;
}

bool Inventory::containsItem(const Item* item) const {
    return countOfItem(item) > 0;
}

// A null item counts as 0 and so has room; addItem therefore checks for null itself.
bool Inventory::hasRoomFor(const Item* item) const {
    return countOfItem(item) < kMaximumCount;
}

void Inventory::setRate(Item* item, const char* rateKey, float rate) {
    if (KFDictionary* entry = entryFor(item)) {
        entry->setFloatForKey(rate, rateKey);
    }
}

float Inventory::rate(const Item* item, const char* rateKey) const {
    KFDictionary* entry = entryFor(item);
    return entry ? entry->floatForKey(rateKey) : 0.0f;
}

void Inventory::setStealRate(Item* item, float rate) {
    setRate(item, kStealRateKey, rate);
}

float Inventory::stealRate(const Item* item) const {
    return rate(item, kStealRateKey);
}

void Inventory::setDropRate(Item* item, float rate) {
    setRate(item, kDropRateKey, rate);
}

float Inventory::dropRate(const Item* item) const {
    return rate(item, kDropRateKey);
}

Item* Inventory::bestWeaponFor(Combatant* combatant) const {
    return bestItemOfTypeFor(combatant, ItemTypeWeapon);
}

Item* Inventory::bestArmorFor(Combatant* combatant) const {
    return bestItemOfTypeFor(combatant, ItemTypeArmor);
}

Item* Inventory::bestShieldFor(Combatant* combatant) const {
    return bestItemOfTypeFor(combatant, ItemTypeShield);
}

Item* Inventory::bestHelmetFor(Combatant* combatant) const {
    return bestItemOfTypeFor(combatant, ItemTypeHelmet);
}

Item* Inventory::bestItemOfTypeFor(Combatant* combatant, s32 type) const {
    Item* best = nullptr;
    // Starting at 0 with a strict comparison means an item rated 0 is not chosen and a tie keeps
    // the earlier one: ratings 5, 9, 9 give the first 9.
    s32 bestRating = 0;
    KFArray keys = mEntries.allKeys();
    for (u32 i = 0; i < keys.count(); i++) {
        const KFString* key = dynamic_cast<const KFString*>(keys.objectAtIndex(i));
        Item* item = key ? ItemLibrary::sharedLibrary()->itemForKey(*key) : nullptr;
        if (!item || item->type() != type || !combatant || !combatant->canEquip(item)) {
            continue;
        }
        s32 rating = type == ItemTypeWeapon ? item->attackPower() : item->defense();
        if (rating > bestRating) {
            best = item;
            bestRating = rating;
        }
    }
    return best;
}

void Inventory::assignStealRatesFromPrices() {
    KFArray keys = mEntries.allKeys();
    for (u32 i = 0; i < keys.count(); i++) {
        const KFString* key = dynamic_cast<const KFString*>(keys.objectAtIndex(i));
        Item* item = key ? ItemLibrary::sharedLibrary()->itemForKey(*key) : nullptr;
        if (!item) {
            continue;
        }
        // The rate falls in a straight line from just under 0.25: a selling price of 200 gives 800
        // / 1000 * 0.25 = 0.2, and 1000 gives 0. Dearer items would come out negative and are held
        // at 0. A price below 1 also leaves 0, which overwrites any rate set before.
        float rate = 0.0f;
        if (item->sellPrice() >= 1) {
            rate = (float)(1000 - (s64)item->sellPrice()) / 1000.0f * 0.25f;
            rate = rate > 0.0f ? rate : 0.0f;
        }
        setStealRate(item, rate);
    }
}

// Only the display list is reordered. Saving follows that list, so the order survives a save and
// restore, but an item first added afterwards goes to the end.
void Inventory::sortItems() {
    mItems = mItems.sortedArrayUsingFunction(compareObjectDescriptions);
}

void Inventory::restoreState(KFDictionary* state) {
    // The bag is emptied before the state is looked at, so a null state or one without an "items"
    // list leaves it empty.
    removeAllItems();
    KFArray* saved = state ? dynamic_cast<KFArray*>(state->objectForKey("items")) : nullptr;
    if (!saved) {
        return;
    }
    for (u32 i = 0; i < saved->count(); i++) {
        if (KFDictionary* element = dynamic_cast<KFDictionary*>(saved->objectAtIndex(i))) {
            restoreEntry(element);
        }
    }
}

void Inventory::restoreEntry(KFDictionary* saved) {
    const KFString* key = dynamic_cast<const KFString*>(saved->objectForKey("item"));
    Item* item = key ? ItemLibrary::sharedLibrary()->itemForKey(*key) : nullptr;
    s32 count = saved->intForKey(kCountKey);
    // An entry of no items would list an item not held and lower the total.
    if (count < 1) {
        return;
    }
    // An entry with a key is kept as a copy, apart from the total; one without a key could not be
    // matched again and is dropped.
    if (!item) {
        if (key) {
            mUnknownEntries.addObject(KFRef<KFObject>::adopt(saved->copy()));
        }
        return;
    }
    // A state may list the same item twice. The counts are added, 3 and 4 giving 7, and the rates
    // of the first entry stay.
    if (KFDictionary* entry = entryFor(item)) {
        entry->setIntForKey(addedCount(entry->intForKey(kCountKey), count), kCountKey);
    } else {
        // The saved dictionary may be shared (a cached property list): the entry is our own copy.
        auto copied = KFRef<KFDictionary>::adopt(dynamic_cast<KFDictionary*>(saved->copy()));
        copied->setIntForKey(count, kCountKey);
        mEntries.setObjectForKey(copied, item->key());
        mItems.addObject(item);
    }
    mTotal = addedTotal(mTotal, count);
}

// The null check must come first, because damagedPart reads the state without one.
bool Inventory::isRestorableState(const KFDictionary* state) {
    return state && damagedPart(state).length() == 0;
}

KFString Inventory::damagedPart(const KFDictionary* state) {
    KFObject* items = state->objectForKey("items");
    if (items && items->objectType() != KFObjectTypeArray) {
        return KFString("items");
    }
    // The type check above makes this cast valid. A state with no "items" at all gives null here,
    // skips the loop and counts as sound.
    KFArray* entries = static_cast<KFArray*>(items);
    for (u32 i = 0; entries && i < entries->count(); i++) {
        KFDictionary* entry = dynamic_cast<KFDictionary*>(entries->objectAtIndex(i));
        // Null means the entry is sound, an empty text that the entry as a whole is damaged, and
        // other text names the field. A third entry without "item" is reported as "items.2", a bad
        // count in the first as "items.0.count".
        const char* field = !entry || !entry->objectForKey("item") ? "" : damagedFieldOfForm(entry, SavedFormInventoryEntry);
        if (field) {
            return KFString::stringWithFormat(*field ? "items.%u.%s" : "items.%u", i, field);
        }
    }
    return KFString("");
}

KFDictionary Inventory::stateDictionary() const {
    KFDictionary state(1);
    auto saved = KFRef<KFArray>::adopt(new KFArray(mItems.count()));
    for (u32 i = 0; i < mItems.count(); i++) {
        Item* item = static_cast<Item*>(mItems.objectAtIndex(i));
        // The copy lets the item key be added without touching the live entry. Each listed item
        // must have an entry here, which is why both structures are changed together.
        auto entry = KFRef<KFDictionary>::adopt(dynamic_cast<KFDictionary*>(entryFor(item)->copy()));
        entry->setStringForKey(item->key(), "item");
        saved->addObject(entry);
    }
    saved->addObjectsFromArray(mUnknownEntries, false);
    state.setObjectForKey(saved, "items");
    return state;
}

// One more of a key already kept raises that entry's count, 3 becoming 4, with its other fields
// preserved; otherwise a new entry of 1 is made. The total and the delegate are left alone.
void Inventory::keepUnknownItem(const KFString& key) {
    for (u32 i = 0; i < mUnknownEntries.count(); i++) {
        KFDictionary* entry = static_cast<KFDictionary*>(mUnknownEntries.objectAtIndex(i));
        const KFObject* held = entry->objectForKey("item");
        if (held && held->isEqual(&key)) {
            // A copy of its own: a kept entry may be the one read, which a cache shares.
            auto counted = KFRef<KFDictionary>::adopt(static_cast<KFDictionary*>(entry->copy()));
            counted->setIntForKey(addedCount(counted->intForKey(kCountKey), 1), kCountKey);
            mUnknownEntries.replaceObjectAtIndex(i, counted);
            return;
        }
    }
    auto entry = KFRef<KFDictionary>::adopt(new KFDictionary(2));
    entry->setStringForKey(key, "item");
    entry->setIntForKey(1, kCountKey);
    mUnknownEntries.addObject(entry);
}

Inventory::~Inventory() {}

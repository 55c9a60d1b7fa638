#pragma once
// Inventory: a counted collection of items with a steal rate and a drop rate per item. The
// party's inventory is shared by its members, every enemy holds one for its loot and shops
// hold one for their stock. Saved as {"items": [{"item", "count", "stealRate", "dropRate"}]}.
#include "foundation/KFArray.h"
#include "foundation/KFDictionary.h"

class Combatant;
class InventoryDelegate;
class Item;

class Inventory : public KFObject {
public:
    Inventory();
    Inventory(const Inventory&) = delete;
    Inventory& operator=(const Inventory&) = delete;

    // The most of one item the bag holds: its count is an s32 in the saved form.
    static constexpr s32 kMaximumCount = 0x7fffffff;

    // False, with nothing changed and the delegate not told, for null or an item held
    // kMaximumCount times: one more would be lost.
    bool addItem(Item* item);
    void removeItem(Item* item);
    // Empties the bag, the entries of items the item table lacks included.
    void removeAllItems();
    // Empties the inventory, then adds one of each element: an item, or an item key.
    void setItems(const KFArray& list);

    // Each item held, once, in the order first added (or sorted).
    const KFArray& items() const { return mItems; }
    // The number of items held.
    u32 count() const { return mTotal; }
    s32 countOfItem(const Item* item) const;
    bool containsItem(const Item* item) const;
    // Whether one more of the item fits (addItem would take it).
    bool hasRoomFor(const Item* item) const;

    // Rates live with the item's entry: setting one for an item not held does nothing, and
    // reading gives 0 when the item or the rate is absent.
    void setStealRate(Item* item, float rate);
    float stealRate(const Item* item) const;
    void setDropRate(Item* item, float rate);
    float dropRate(const Item* item) const;

    // Not retained.
    void setDelegate(InventoryDelegate* delegate) { mDelegate = delegate; }

    Item* bestWeaponFor(Combatant* combatant) const;
    Item* bestArmorFor(Combatant* combatant) const;
    Item* bestShieldFor(Combatant* combatant) const;
    Item* bestHelmetFor(Combatant* combatant) const;
    // The wearable item of the type with the highest power (attack for weapons, defense
    // otherwise) above 0, the first in the entries' order of equals; null when none.
    Item* bestItemOfTypeFor(Combatant* combatant, s32 type) const;

    // Cheap items are the easiest to steal; items selling for 1000 or more cannot be stolen.
    void assignStealRatesFromPrices();
    // Orders the items by their description texts, byte by byte.
    void sortItems();

    // A saved entry whose item the item table lacks (renamed or removed in a later version, or
    // the table unreadable) is kept as it was read and written back after the others: it is not
    // offered in play, and it comes back whole when the table has the item again.
    void restoreState(KFDictionary* state) override;
    KFDictionary stateDictionary() const override;
    // Keeps one of an item the table lacks, by its key, as restoreState keeps a saved entry.
    void keepUnknownItem(const KFString& key);
    // The entries kept for items the table lacks, as they were read.
    const KFArray& unknownEntries() const { return mUnknownEntries; }
    // Whether a saved inventory can be restored without losing an entry: "items" a list of
    // entries, each an "item" key with a count from 1 to the largest s32 and numeric rates.
    static bool isRestorableState(const KFDictionary* state);
    // The path of its first damaged part ("items.0.count"); empty when sound.
    static KFString damagedPart(const KFDictionary* state);

    ~Inventory() override;

private:
    KFDictionary* entryFor(const Item* item) const;
    void setRate(Item* item, const char* rateKey, float rate);
    float rate(const Item* item, const char* rateKey) const;
    void restoreEntry(KFDictionary* saved);

    KFDictionary mEntries;
    KFArray mItems;
    KFArray mUnknownEntries;
    u32 mTotal = 0;
    InventoryDelegate* mDelegate = nullptr;
};

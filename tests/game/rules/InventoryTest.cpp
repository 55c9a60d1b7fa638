/*
 * Checks how an Inventory keeps its items in order with a count, a steal rate and a drop rate per
 * item, through adding, removing, bulk setting, sorting and a round trip through saved state. The
 * tests start from the empty inventory the fixture makes, fill it with items looked up by key, and
 * read the outcome back as a joined key list, a count per item and a total. Where notifications
 * matter, a recording delegate turns them into strings, so one comparison covers both which calls
 * came and their order. A delegate set after some setup hears nothing of that setup.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/KFNumber.h"
#include "game/rules/Combatant.h"
#include "game/rules/Inventory.h"
#include "game/rules/InventoryDelegate.h"
#include "game/rules/Item.h"
#include "support/RulesTestSupport.h"

using rulestest::combatantFromText;
using rulestest::dictionaryFromText;
using rulestest::Owned;
using rulestest::RulesTest;
using rulestest::text;

namespace {

// Writes down every call as "add:key", "remove:key" or "removeAll", with the count the
// inventory reported at that moment.
class RecordingDelegate : public InventoryDelegate {
public:
    void inventoryDidAddItem(Inventory* inventory, Item* item) override {
        calls.push_back("add:" + text(item->key()) + "@" + std::to_string(inventory->count()));
    }
    void inventoryDidRemoveItem(Inventory*, Item* item) override { calls.push_back("remove:" + text(item->key())); }
    void inventoryDidRemoveAllItems(Inventory*) override { calls.push_back("removeAll"); }
    std::vector<std::string> calls;
};

// Joins the keys in list order, so a comparison checks order as well as membership. An item held
// several times shows once, because the list has one entry per distinct item and the number held
// is kept beside it.
std::string keysOf(const Inventory& inventory) {
    std::string keys;
    for (u32 i = 0; i < inventory.items().count(); i++) {
        keys += (i ? "," : "") + text(static_cast<Item*>(inventory.items().objectAtIndex(i))->key());
    }
    return keys;
}

} // namespace

class InventoryTest : public RulesTest {
protected:
    void SetUp() override {
        RulesTest::SetUp();
        mInventory = new Inventory();
    }
    void TearDown() override {
        // Released before the base tear-down, because the base fixture counts objects left alive
        // and this inventory would be among them.
        mInventory->release();
        RulesTest::TearDown();
    }
    Inventory* mInventory = nullptr;
};

TEST_F(InventoryTest, CountsRiseAndFallAndTheLastRemovalDropsTheEntry) {
    Item* potion = item("potion");
    for (int i = 0; i < 3; i++) {
        mInventory->addItem(potion);
    }
    mInventory->addItem(item("sword"));
    // Three potions less two leaves one, so the entry keeps its place in front of the sword and
    // the total is 1 + 1 = 2. The third removal takes the count to 0, and the entry goes with it.
    mInventory->removeItem(potion);
    mInventory->removeItem(potion);
    EXPECT_EQ(mInventory->countOfItem(potion), 1);
    EXPECT_EQ(keysOf(*mInventory), "potion,sword");
    EXPECT_EQ(mInventory->count(), 2u);
    mInventory->removeItem(potion);
    EXPECT_FALSE(mInventory->containsItem(potion));
    EXPECT_EQ(keysOf(*mInventory), "sword");
    EXPECT_EQ(mInventory->count(), 1u);
}

TEST_F(InventoryTest, DelegateHearsEveryRequestForAnItemHeldOrNot) {
    RecordingDelegate delegate;
    mInventory->setDelegate(&delegate);
    mInventory->addItem(item("potion"));
    // The sword was never added, yet its removal is still announced. The two null requests after
    // it are silent, which is why three strings are expected from five calls.
    mInventory->removeItem(item("sword"));
    mInventory->addItem(nullptr);
    mInventory->removeItem(nullptr);
    mInventory->removeAllItems();
    // The delegate hears an addition before the total has risen.
    EXPECT_EQ(delegate.calls, (std::vector<std::string>{"add:potion@0", "remove:sword", "removeAll"}));
    EXPECT_EQ(mInventory->count(), 0u);
    EXPECT_EQ(mInventory->items().count(), 0u);
}

TEST_F(InventoryTest, SetItemsTakesItemsAndKeysAndSkipsTheRest) {
    // The gem is there to be replaced: setItems starts over instead of adding to what is held.
    mInventory->addItem(item("gem"));
    Owned<KFDictionary> junk(new KFDictionary());
    Owned<KFNumber> number(new KFNumber(3));
    KFArray list;
    list.addObject(item("sword"));
    list.addObject(KFString("potion"));
    // This key, the dictionary and the number name no item and are passed over one by one. The
    // potion behind them is still read, which brings its count to 2 and the total to 1 + 2 = 3.
    list.addObject(KFString("noSuchItem"));
    list.addObject(junk.get());
    list.addObject(number.get());
    list.addObject(KFString("potion"));
    mInventory->setItems(list);
    EXPECT_EQ(keysOf(*mInventory), "sword,potion");
    EXPECT_EQ(mInventory->countOfItem(item("potion")), 2);
    EXPECT_EQ(mInventory->count(), 3u);
}

TEST_F(InventoryTest, RatesLiveWithHeldItemsOnly) {
    Item* potion = item("potion");
    // With no potion held there is no entry to keep the rate in, so it is dropped rather than
    // remembered: the potion added afterwards starts at 0. The rates 0.5 and 0.125 have exact
    // float forms, so plain equality is enough.
    mInventory->setStealRate(potion, 0.5f);
    EXPECT_EQ(mInventory->stealRate(potion), 0.0f);
    mInventory->addItem(potion);
    EXPECT_EQ(mInventory->stealRate(potion), 0.0f);
    mInventory->setStealRate(potion, 0.5f);
    mInventory->setDropRate(potion, 0.125f);
    EXPECT_EQ(mInventory->stealRate(potion), 0.5f);
    EXPECT_EQ(mInventory->dropRate(potion), 0.125f);
    EXPECT_EQ(mInventory->dropRate(nullptr), 0.0f);
}

TEST_F(InventoryTest, StealRatesFollowSellPrices) {
    struct {
        const char* key;
        float rate;
    } rows[] = {{"potion", 0.2f}, {"pebble", 0.0f}, {"gem", 0.0f}, {"stick", 0.0f}};
    for (const auto& row : rows) {
        mInventory->addItem(item(row.key));
        // The 0.9 shows that the assignment replaces a rate already set, also where the price
        // leads to 0. The potion, which sells for 200, ends at 0.2.
        mInventory->setStealRate(item(row.key), 0.9f);
    }
    mInventory->assignStealRatesFromPrices();
    for (const auto& row : rows) {
        EXPECT_FLOAT_EQ(mInventory->stealRate(item(row.key)), row.rate) << row.key;
    }
}

TEST_F(InventoryTest, BestItemIsTheStrongestTheCombatantCanWear) {
    Owned<Combatant> harlo(combatantFromText("{\"name\": \"Harlo\"}"));
    for (const char* key : {"axe", "wand", "sword", "robe", "mail", "potion", "stick"}) {
        mInventory->addItem(item(key));
    }
    EXPECT_EQ(mInventory->bestWeaponFor(harlo), item("sword"));
    // The mail is only for knights; the robe is the best armor Harlo can wear.
    EXPECT_EQ(mInventory->bestArmorFor(harlo), item("robe"));
    // No shield or helmet was added, so there is no candidate and the answer is null.
    EXPECT_EQ(mInventory->bestShieldFor(harlo), nullptr);
    EXPECT_EQ(mInventory->bestHelmetFor(harlo), nullptr);
    Owned<Combatant> knight(combatantFromText("{\"name\": \"Sir Ode\", \"class\": \"Knight\"}"));
    EXPECT_EQ(mInventory->bestArmorFor(knight), item("mail"));
    // Null although a potion is held: an item of the right type must also be one the combatant can
    // wear.
    EXPECT_EQ(mInventory->bestItemOfTypeFor(knight, ItemTypeConsumable), nullptr);
}

TEST_F(InventoryTest, SortPutsAPrefixFirstAndComparesPowerAsText) {
    for (const char* key : {"herbal", "sword", "stick", "herb", "axe", "potion"}) {
        mInventory->addItem(item(key));
    }
    // The resulting order agrees with the text items give as their description: type, spell,
    // power, then key. The potion leads because a healing spell is written as AAA, which sorts
    // before ether; Herb comes before Herbal because a prefix sorts first; stick is type 1, and
    // sword and axe are type 2.
    mInventory->sortItems();
    // Power 10 sorts before power 9: the digits compare as text.
    EXPECT_EQ(keysOf(*mInventory), "potion,herb,herbal,stick,sword,axe");
    // Counts must still belong to their items after the entries have moved.
    EXPECT_EQ(mInventory->countOfItem(item("herb")), 1);
}

TEST_F(InventoryTest, SaveAndRestoreKeepCountsRatesAndOrder) {
    mInventory->addItem(item("sword"));
    mInventory->addItem(item("potion"));
    mInventory->addItem(item("potion"));
    mInventory->setStealRate(item("potion"), 0.75f);
    KFDictionary saved = mInventory->stateDictionary();

    RecordingDelegate delegate;
    Owned<Inventory> restored(new Inventory());
    restored->addItem(item("gem"));
    restored->setDelegate(&delegate);
    // The gem held before is cleared, which the delegate hears as one removeAll. The restored
    // entries come in without addition calls, so a listener that acts on additions learns nothing
    // from a restore.
    restored->restoreState(&saved);
    EXPECT_EQ(keysOf(*restored), "sword,potion");
    EXPECT_EQ(restored->count(), 3u);
    EXPECT_EQ(restored->countOfItem(item("potion")), 2);
    EXPECT_FLOAT_EQ(restored->stealRate(item("potion")), 0.75f);
    EXPECT_EQ(restored->stealRate(item("sword")), 0.0f);
    EXPECT_EQ(delegate.calls, std::vector<std::string>{"removeAll"});

    KFDictionary again = restored->stateDictionary();
    KFArray* entries = dynamic_cast<KFArray*>(again.objectForKey("items"));
    // These checks stop the test at once, since the lines after them dereference the pointer.
    ASSERT_NE(entries, nullptr);
    ASSERT_EQ(entries->count(), 2u);
    KFDictionary* potion = dynamic_cast<KFDictionary*>(entries->objectAtIndex(1));
    ASSERT_NE(potion, nullptr);
    EXPECT_EQ(text(potion->objectForKey("item")->description()), "potion");
    EXPECT_EQ(potion->intForKey("count"), 2);
    // A drop rate that was not set is left out of the saved entry rather than written as 0.
    EXPECT_EQ(potion->objectForKey("dropRate"), nullptr);
}

TEST_F(InventoryTest, RestoreKeepsACopySkipsEmptyEntriesAndAddsRepeats) {
    Owned<KFDictionary> saved(dictionaryFromText(
        "{\"items\": [{\"item\": \"potion\", \"count\": 2, \"dropRate\": 0.5},"
        " {\"item\": \"sword\", \"count\": 0}, {\"item\": \"gem\", \"count\": -4},"
        " {\"item\": \"noSuchItem\", \"count\": 1}, \"potion\", {\"count\": 1},"
        " {\"item\": \"potion\", \"count\": 3, \"dropRate\": 0.25}]}"));
    // Only the two potion entries count, and they merge into one: 2 + 3 = 5. A count of 0 or
    // below, an unknown item, a bare string and an entry without an item are each skipped without
    // ending the read.
    mInventory->restoreState(saved);
    EXPECT_EQ(keysOf(*mInventory), "potion");
    EXPECT_EQ(mInventory->countOfItem(item("potion")), 5);
    EXPECT_EQ(mInventory->count(), 5u);
    // The first entry's rates stay.
    EXPECT_FLOAT_EQ(mInventory->dropRate(item("potion")), 0.5f);

    // Later changes touch the inventory's entry, never the caller's dictionary.
    mInventory->removeItem(item("potion"));
    mInventory->setDropRate(item("potion"), 0.1f);
    // The inventory merged to 5, dropped to 4 and changed its rate, while the dictionary passed in
    // must still say 2 and 0.5.
    KFDictionary* first = dynamic_cast<KFDictionary*>(dynamic_cast<KFArray*>(saved->objectForKey("items"))->objectAtIndex(0));
    EXPECT_EQ(first->intForKey("count"), 2);
    EXPECT_FLOAT_EQ(first->floatForKey("dropRate"), 0.5f);
}

// One more of an item held the most times would be lost: it is refused, nothing changes and the
// delegate (the party learning recipes) hears nothing; one fewer makes room again.
TEST_F(InventoryTest, AnItemHeldTheMostTimesTakesNoMore) {
    Owned<KFDictionary> saved(dictionaryFromText(
        "{\"items\": [{\"item\": \"potion\", \"count\": 2147483647}, {\"item\": \"sword\", \"count\": 3}]}"));
    mInventory->restoreState(saved);
    RecordingDelegate delegate;
    mInventory->setDelegate(&delegate);
    // 2147483647 + 3 = 2147483650, which fits the unsigned total, so here the limit met is the
    // potion's own and not that of the total. The delegate was set after the restore, so its list
    // starts empty.
    const u32 total = mInventory->count();
    EXPECT_FALSE(mInventory->hasRoomFor(item("potion")));
    EXPECT_FALSE(mInventory->addItem(item("potion")));
    EXPECT_EQ(mInventory->countOfItem(item("potion")), Inventory::kMaximumCount);
    EXPECT_EQ(mInventory->count(), total);
    EXPECT_TRUE(delegate.calls.empty());
    EXPECT_TRUE(mInventory->hasRoomFor(item("sword")));
    EXPECT_TRUE(mInventory->addItem(item("sword")));
    EXPECT_FALSE(mInventory->addItem(nullptr));
    // This takes the potion to 2147483646, which leaves room for exactly one more.
    mInventory->removeItem(item("potion"));
    EXPECT_TRUE(mInventory->hasRoomFor(item("potion")));
    EXPECT_TRUE(mInventory->addItem(item("potion")));
    EXPECT_EQ(mInventory->countOfItem(item("potion")), Inventory::kMaximumCount);
}

TEST_F(InventoryTest, CountsNearTheLimitStopThereInsteadOfWrapping) {
    Owned<KFDictionary> saved(dictionaryFromText(
        "{\"items\": [{\"item\": \"potion\", \"count\": 2147483647}, {\"item\": \"sword\", \"count\": 2147483647},"
        " {\"item\": \"gem\", \"count\": 2147483647}, {\"item\": \"potion\", \"count\": 5}]}"));
    // Two limits are met. The later potion entry would make 2147483652 and is held at 2147483647.
    // The three items together would make 6442450941, more than 32 bits hold, so the total stays
    // at 0xffffffff instead of wrapping to a small number.
    mInventory->restoreState(saved);
    EXPECT_EQ(mInventory->countOfItem(item("potion")), 2147483647);
    EXPECT_EQ(mInventory->count(), 0xffffffffu);
    mInventory->addItem(item("potion"));
    EXPECT_EQ(mInventory->countOfItem(item("potion")), 2147483647);
    EXPECT_EQ(mInventory->count(), 0xffffffffu);
}

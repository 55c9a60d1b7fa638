// A member's equipment page, opened from the status menu over the demo village: the worn
// pieces, attack and defense, optimizing from the party inventory, a place's list to put on or
// take off a piece, and stepping the members.
#include "game/menus/EquipmentViewController.h"

#include "game/menus/InventoryViewController.h"
#include "game/menus/ItemTableController.h"

#include "game/rules/Inventory.h"
#include "game/rules/Item.h"
#include "game/rules/ItemLibrary.h"
#include "support/RulesTestSupport.h"
#include "support/StatusMenuTestSupport.h"

namespace {

using menutest::Owned;
using menutest::SoundCounter;
using menutest::text;

class EquipmentTest : public menutest::VillageMenuTest {
protected:
    // Goes through the menu's own button, so its wiring is covered as well. Null when the menu did
    // not open or its top child is some other screen, which is why callers assert on the result.
    EquipmentViewController* openPage() {
        if (!openMenu())
            return nullptr;
        menu()->performAction(menuView("equipmentButton"), KUControlEventPerformAction);
        step(30);
        return dynamic_cast<EquipmentViewController*>(menu()->topChildViewController());
    }
    // "<missing>" stands for a label that is not there, as distinct from "none", which the page
    // writes for an empty place.
    static std::string label(EquipmentViewController* page, const char* objectID) {
        auto* found = dynamic_cast<KULabel*>(page->view()->viewWithObjectID(objectID));
        return found ? text(found->text()) : "<missing>";
    }
    static Item* item(const char* key) { return ItemLibrary::sharedLibrary()->itemForKey(KFString(key)); }
    Inventory* inventory() { return Party::sharedParty()->inventory(); }
};

TEST_F(EquipmentTest, ThePageShowsTheWornPiecesAndNoneForAnEmptyPlace) {
    EquipmentViewController* page = openPage();
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->view()->superview(), menu()->pageView());
    EXPECT_EQ(page->combatant(), member(0));
    EXPECT_EQ(label(page, "weaponLabel"), "Stick");
    EXPECT_EQ(label(page, "helmetLabel"), "none");
    EXPECT_EQ(label(page, "combatantNameLabel"), "Harlo");
    // Built from the member's present figures, so the check covers the format and not fixed
    // numbers. A one-digit figure is padded to two places: 7 reads "ATK: 7".
    EXPECT_EQ(label(page, "combatantStatusLabel"), text(KFString::stringWithFormat(
                                                       "ATK:%2d\nDEF:%2d", member(0)->attackPower(), member(0)->defense())));
}

TEST_F(EquipmentTest, OptimizingPutsOnOnlyAStrictlyBetterPiece) {
    // Each round starts with the sword worn. A better blade in the bag replaces it, while an equal
    // sword or an empty bag leaves the name as it was.
    const struct {
        std::vector<const char*> inventory;
        const char* wornAfter;
    } cases[] = {
        {{"sword", "emberBlade"}, "Ember Blade"},
        {{"sword"}, "Bronze Sword"},
        {{}, "Bronze Sword"},
    };
    EquipmentViewController* page = openPage();
    ASSERT_NE(page, nullptr);
    for (const auto& row : cases) {
        SCOPED_TRACE(row.wornAfter);
        // Clears what the round before left in the bag, so that only the row's own pieces compete.
        inventory()->removeAllItems();
        // The first row ends with the Ember Blade worn, so the starting weapon is set again each
        // time.
        member(0)->setWeapon(item("sword"));
        for (const char* key : row.inventory)
            inventory()->addItem(item(key));
        page->optimizeEquipment();
        // Guards the name read below, since an empty bag must not leave the member without a
        // weapon.
        ASSERT_NE(member(0)->weapon(), nullptr);
        EXPECT_EQ(text(member(0)->weapon()->name()), row.wornAfter);
        EXPECT_EQ(label(page, "weaponLabel"), row.wornAfter);
    }
}

TEST_F(EquipmentTest, OptimizingFillsAnEmptyPlace) {
    EquipmentViewController* page = openPage();
    ASSERT_NE(page, nullptr);
    inventory()->addItem(item("helmet"));
    // Sent through the button, where the test above calls optimizeEquipment() directly.
    page->performAction(page->view()->viewWithObjectID("optimizeButton"), KUControlEventPerformAction);
    EXPECT_EQ(label(page, "helmetLabel"), "Lantern Helm");
}

TEST_F(EquipmentTest, LeftFromTheFirstMemberShowsTheLastAndTheLabelsFollow) {
    EquipmentViewController* page = openPage();
    ASSERT_NE(page, nullptr);
    // The focus sits on the weapon button, whose "left" moves the focus; the controller's L2
    // steps back whatever holds it.
    makeFirstResponder(menu());
    pressCode(0x10000A);
    EXPECT_EQ(page->combatant(), member(1));
    EXPECT_EQ(label(page, "combatantNameLabel"), "Mira");
    // The controller's R2 steps forward whatever holds the focus.
    pressCode(0x10000B);
    // The page is on the last member here, so this forward step also shows the wrap to the first.
    EXPECT_EQ(page->combatant(), member(0));
}

TEST_F(EquipmentTest, APlacesButtonOpensItsListAndAPieceChosenThereIsPutOn) {
    EquipmentViewController* page = openPage();
    ASSERT_NE(page, nullptr);
    inventory()->addItem(item("sword"));
    // Made after the page is open, so the single sound expected below is the place button's.
    SoundCounter sounds({"sfxMenuSelect"});
    page->performAction(page->view()->viewWithObjectID("weaponButton"), KUControlEventPerformAction);
    step(30);
    EXPECT_EQ(sounds.played(), 1u);
    auto* list = dynamic_cast<InventoryViewController*>(page->topChildViewController());
    ASSERT_NE(list, nullptr);
    // The list keeps its delegate as the interface type, so the page is cast to that type before
    // the pointers are compared.
    EXPECT_EQ(list->delegate(), static_cast<InventoryViewControllerDelegate*>(page));
    EXPECT_EQ(list->combatant(), member(0));
    EXPECT_EQ(list->party(), Party::sharedParty());
    // The weapon place asks for type 2 and the armor place, further down, for type 3; this is how
    // one list screen serves different places.
    EXPECT_EQ(list->usableItemType(), 2);
    EXPECT_TRUE(list->showsUnequipHeader());
    EXPECT_EQ(list->view()->superview(), menu()->pageView()) << "over the page, in the menu's page view";
    // Stands in for choosing the row. The list passes the choice to its delegate, the page, which
    // puts the piece on and updates its label.
    list->itemChosen(list->itemTable(), item("sword"));
    step(30);
    EXPECT_EQ(label(page, "weaponLabel"), "Bronze Sword");
    EXPECT_EQ(page->childViewControllers()->count(), 0u) << "the list has closed";
    // Only the list goes; the page beneath it is still the menu's top screen.
    EXPECT_EQ(menu()->topChildViewController(), page);
}

TEST_F(EquipmentTest, UnequipInTheArmorListTakesTheArmorOffAndClosesTheList) {
    EquipmentViewController* page = openPage();
    ASSERT_NE(page, nullptr);
    inventory()->addItem(item("armor"));
    // Equipping moves the piece out of the bag, 1 to 0, as the assertion below confirms. The
    // return to 1 at the end is then due to taking it off.
    member(0)->equip(item("armor"));
    // The member was changed behind the page's back, so its labels have to be read anew.
    page->refreshEquipment();
    ASSERT_EQ(label(page, "armorLabel"), "Leather Armor");
    ASSERT_EQ(inventory()->countOfItem(item("armor")), 0);
    page->performAction(page->view()->viewWithObjectID("armorButton"), KUControlEventPerformAction);
    step(30);
    auto* list = dynamic_cast<InventoryViewController*>(page->topChildViewController());
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->usableItemType(), 3);
    // Calls what the list's unequip header offers, with no item chosen; the place comes from the
    // list the page opened.
    list->unequipItems(list->itemTable());
    step(30);
    EXPECT_EQ(member(0)->armor(), nullptr);
    EXPECT_EQ(label(page, "armorLabel"), "none");
    EXPECT_EQ(inventory()->countOfItem(item("armor")), 1);
    EXPECT_EQ(page->childViewControllers()->count(), 0u);
}

TEST_F(EquipmentTest, TheNameLabelShowsTheStoredNameNotTheDisplayName) {
    Owned<Combatant> knight(rulestest::combatantFromText("{\"name\": \"Ada\", \"displayName\": \"Ser Ada\"}"));
    // Made without a menu or a party. The combatant is declared first so that it outlives the
    // page.
    Owned<EquipmentViewController> page(new EquipmentViewController(knight.get()));
    page->view();
    page->refreshEquipment();
    EXPECT_EQ(label(page.get(), "combatantNameLabel"), "Ada");
}

} // namespace

/*
 * Runs an ItemTableController against a real table, labels and stats panel taken from the "Shop"
 * view, with a recording owner as its delegate. The fixture fills an inventory, wires it to the
 * controller and sets a party's gold; the tests then select or activate rows or press header
 * buttons, and read back cells, pixels and the owner's log. Row numbers depend on the header:
 * without one the first item is row 0, with one the items start at row 1. After a change to the
 * inventory the tests call reloadItems before they look at the table again. The last test lays out
 * a single ItemCell without any table.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/menus/ItemCell.h"
#include "graphics/KGFont.h"
#include "game/menus/ItemHeaderCell.h"
#include "game/menus/ItemTableController.h"
#include "game/menus/ItemTableControllerDelegate.h"
#include "game/rules/Inventory.h"
#include "game/world/Sprite.h"
#include "support/ShopTestSupport.h"
#include "ui/KUButton.h"
#include "ui/KUTableView.h"

using namespace shoptest;

namespace {

// Logs what the table tells its owner; organizing sorts the inventory it is given.
class RecordingOwner : public ItemTableControllerDelegate {
public:
    // The buy price is what priced rows show and compare with the party's gold, so the prices in
    // the fixture's JSON decide which rows turn grey.
    u32 priceForItem(ItemTableController*, Item* item) override { return item->buyPrice(); }
    // The call is logged before the sort and needs no inventory: with toSort null the owner merely
    // records that it was asked.
    void organizeItems(ItemTableController*) override {
        calls.push_back("organize");
        if (toSort)
            toSort->sortItems();
    }
    void unequipItems(ItemTableController*) override { calls.push_back("unequip"); }
    void itemChosen(ItemTableController*, Item* item) override { calls.push_back("chosen:" + overlaytest::text(item->name())); }
    // The item may be null, which is logged as "highlighted:none" and not dereferenced.
    void itemHighlighted(ItemTableController*, Item* item) override {
        calls.push_back("highlighted:" + (item ? overlaytest::text(item->name()) : std::string("none")));
    }
    // Kept in the order of arrival, so comparing the whole vector also proves that no other notice
    // came in between.
    std::vector<std::string> calls;
    // Borrowed, not owned; a test that wants a real sort points it at the fixture's inventory.
    Inventory* toSort = nullptr;
};

// The shop's interface on the window, its list and stats panel driven by one item table over
// an inventory of three kinds of potion and a sword; the party holds 100 gold.
class ItemTableControllerTest : public overlaytest::OverlayTest {
protected:
    // The views and items exist before the controller is wired, and the inventory is handed over
    // last, when labels, panel, table and delegate are already in place for whatever the
    // controller fills in.
    void SetUp() override {
        OverlayTest::SetUp();
        mHost = openHostWindow();
        mScreen = new KUView(KFString("Shop"));
        mHost->view()->addSubview(mScreen);
        // The superview keeps the screen alive from here on; mScreen stays a plain pointer that is
        // good as long as the host's view holds it.
        mScreen->release();
        mTable = dynamic_cast<KUTableView*>(mScreen->viewWithObjectID("itemsView-tableView"));
        ASSERT_NE(mTable, nullptr);
        mStats = mScreen->viewWithObjectID("itemStatsView");
        mScreen->viewWithObjectID("modeSelectorView")->setHidden(true);
        // Added in this order, so that sorting by description text changes it.
        mPotion = itemFromJSON("potion", R"({"name": "Potion", "type": "consumable", "buyPrice": 20,
                                             "description": "Heals a little."})");
        mSword = itemFromJSON("sword", R"({"name": "Sword", "type": "weapon", "attackPower": 12, "buyPrice": 100,
                                           "equippableBy": ["Harlo", "Pelkins", "Tove"]})");
        mHiPotion = itemFromJSON("hiPotion", R"({"name": "Hi-Potion", "type": "consumable", "buyPrice": 101})");
        mElixir = itemFromJSON("elixir", R"({"name": "Elixir", "type": "consumable", "buyPrice": 5})");
        // The potion goes in twice but makes one row with a count of two, so the list has four
        // rows: potion, sword, hi-potion, elixir.
        for (Item* item : {mPotion, mSword, mHiPotion, mElixir, mPotion})
            mInventory.addItem(item);
        // 100 gold sits right on the border of the prices: the sword at 100 can be paid for, the
        // hi-potion at 101 cannot.
        makeParty({"Harlo"}, 100);
        mController.setDescriptionLabel(dynamic_cast<KULabel*>(mScreen->viewWithObjectID("description-label")));
        mController.setStatsLabel(dynamic_cast<KULabel*>(mScreen->viewWithObjectID("itemStatsLabel")));
        mController.setStatsView(mStats);
        mController.setTableView(mTable);
        mController.setDelegate(&mOwner);
        mController.setInventory(&mInventory);
    }
    void TearDown() override {
        // The controller is a member of the fixture and outlives this method, so it lets go of the
        // table while the views are still there.
        mController.setTableView(nullptr);
        // One release per item, even for the potion that was added twice: it pairs with
        // itemFromJSON and not with addItem.
        for (Item* item : {mPotion, mSword, mHiPotion, mElixir})
            item->release();
        Party::setSharedParty(nullptr);
        OverlayTest::TearDown();
    }
    // Gives null when the row holds another kind of cell, such as the header in row 0.
    ItemCell* cellAt(s32 row) { return dynamic_cast<ItemCell*>(mTable->cellAtCoordinate(KUMakeTableCoordinate(row, 0), true)); }
    std::string nameAt(s32 row) {
        ItemCell* cell = cellAt(row);
        return cell && cell->item() ? overlaytest::text(cell->item()->name()) : "<none>";
    }
    // Rows are 20 points high in a list at (4, 20) of the window; the name sits on the left.
    int brightnessOfRow(s32 row) {
        // A step comes first because the grey is read from the drawn frame. For row 2 the strip
        // starts at 20 + 40 + 4 = 64 and ends at 76, inside the row's 60 to 80.
        step();
        return brightestGrey(8, 20 + 20 * row + 4, 80, 12);
    }
    // The slot is the member's place in the party, counted from 0: slot 2 looks up
    // "combatant2RelativeStatsLabel".
    KULabel* relativeLabel(int slot) {
        return dynamic_cast<KULabel*>(mStats->viewWithObjectID(KFString::stringWithFormat("combatant%dRelativeStatsLabel", slot)));
    }

    overlaytest::HostController* mHost = nullptr;
    KUView* mScreen = nullptr;
    KUTableView* mTable = nullptr;
    KUView* mStats = nullptr;
    Item* mPotion = nullptr;
    Item* mSword = nullptr;
    Item* mHiPotion = nullptr;
    Item* mElixir = nullptr;
    Inventory mInventory;
    RecordingOwner mOwner;
    // Declared after the inventory and the owner it points to, so it is destroyed before them;
    // keep this order.
    ItemTableController mController;
};

} // namespace

TEST_F(ItemTableControllerTest, TheOrganizeHeaderTakesRowZeroAndAFilterButtonNarrowsTheList) {
    mController.setShowsOrganizeHeader(true);
    mController.reloadItems();
    // One header row and four kinds of item.
    EXPECT_EQ(mTable->numberOfRows(), 5);
    ItemHeaderCell* header = dynamic_cast<ItemHeaderCell*>(mTable->cellAtCoordinate(KUMakeTableCoordinate(0, 0), true));
    ASSERT_NE(header, nullptr);
    EXPECT_EQ(nameAt(1), "Potion");
    EXPECT_EQ(nameAt(4), "Elixir");
    EXPECT_EQ(overlaytest::text(cellAt(1)->costLabel()->text()), "x2");
    // The header's buttons carry the types they show.
    std::vector<s32> tags;
    // Type 1 has no button, so a button's place is not always its type: the one at index 1 carries
    // 0, while from index 2 on the two agree.
    for (u32 i = 0; i < header->filterButtons().count(); i++)
        tags.push_back(header->filterButtons().objectAtIndex(i)->tag());
    EXPECT_EQ(tags, (std::vector<s32>{-1, 0, 2, 3, 4, 5}));
    EXPECT_TRUE(header->unequipButton()->isHidden());
    // The weapon filter, pressed: the sword alone under the header; "any" brings all back.
    static_cast<KUButton*>(header->filterButtons().objectAtIndex(2))->sendActionsForControlEvents(KUControlEventPerformAction);
    EXPECT_EQ(mController.itemTypeFilter(), 2);
    EXPECT_EQ(mTable->numberOfRows(), 2);
    EXPECT_EQ(nameAt(1), "Sword");
    static_cast<KUButton*>(header->filterButtons().objectAtIndex(0))->sendActionsForControlEvents(KUControlEventPerformAction);
    EXPECT_EQ(mTable->numberOfRows(), 5);
    // The unequip header replaces the organize header and shows its button.
    mController.setShowsUnequipHeader(true);
    // The two headers exclude each other: switching one on switches the other off, and row 0 still
    // holds a single header.
    EXPECT_FALSE(mController.showsOrganizeHeader());
    // The header is looked up again after the layout, since the cell found before the switch need
    // not be the one that stands in row 0 now.
    mTable->layoutIfNeeded();
    header = dynamic_cast<ItemHeaderCell*>(mTable->cellAtCoordinate(KUMakeTableCoordinate(0, 0), true));
    ASSERT_NE(header, nullptr);
    EXPECT_FALSE(header->unequipButton()->isHidden());
    header->unequipButton()->sendActionsForControlEvents(KUControlEventPerformAction);
    // The log holds this one entry, which also shows that the two filter presses above told the
    // owner nothing.
    EXPECT_EQ(mOwner.calls, (std::vector<std::string>{"unequip"}));
}

TEST_F(ItemTableControllerTest, RowsAreDrawnWhiteOrHalfGreyByUsableTypeAndByPrice) {
    // One setting of the controller with the look it must give the four rows.
    struct Case {
        u32 mode;
        s32 usableType;
        std::vector<bool> white;  // rows 0..3: potion, sword, hi-potion (101 G), elixir
    };
    // Priced rows compare with the party's 100 gold: the sword at exactly 100 is affordable.
    const Case cases[] = {
        {ItemTableController::ModeCount, 0, {true, false, true, true}},
        {ItemTableController::ModeCount, -1, {true, true, true, true}},
        {ItemTableController::ModePriced, 0, {true, true, false, true}},
    };
    // The last case keeps usable type 0, yet the sword turns white: in the priced mode the price
    // decides and the type no longer counts. Type -1 lets every row through.
    for (const Case& c : cases) {
        mController.setUsableItemType(c.usableType);
        mController.setMode(c.mode);
        for (s32 row = 0; row < 4; row++) {
            ItemCell* cell = cellAt(row);
            ASSERT_NE(cell, nullptr);
            EXPECT_EQ(cell->isEnabled(), c.white[row]) << "mode " << c.mode << " row " << row;
            int grey = brightnessOfRow(row);
            // The enabled flag alone would not show that the row is drawn differently, so the
            // pixels are checked too. Half of 255 is about 128, hence the band from 101 to 149;
            // white must come out above 240.
            if (c.white[row])
                EXPECT_GT(grey, 240) << "mode " << c.mode << " row " << row;
            else
                EXPECT_TRUE(grey > 100 && grey < 150) << "mode " << c.mode << " row " << row << ": " << grey;
        }
    }
    // The loop ends in the priced mode, so the sword's cell now shows its price where it showed a
    // count before.
    EXPECT_EQ(overlaytest::text(cellAt(1)->costLabel()->text()), "100G");
    writeFrame("item-table-priced.png");
}

TEST_F(ItemTableControllerTest, TheStatsPanelComparesTheItemWithWhatEachMemberWears) {
    // Three weapons give the comparisons: Harlo wears 15, so the sword's 12 makes -3; Pelkins
    // wears nothing, 12 - 0 = +12; Tove wears 12, which makes =0. Gull is not among those who can
    // equip the sword and gets a dash.
    Item* heavy = itemFromJSON("axe", R"({"name": "Axe", "type": "weapon", "attackPower": 15, "equippableBy": ["Harlo"]})");
    Item* equal = itemFromJSON("club", R"({"name": "Club", "type": "weapon", "attackPower": 12, "equippableBy": ["Tove"]})");
    // Takes the place of the party of one made in SetUp, so that all four slots of the panel are
    // filled.
    makeParty({"Harlo", "Pelkins", "Tove", "Gull"}, 100);
    // Worn from the start: the slots are filled without the bag, which holds neither.
    activeMember(0)->setWeapon(heavy);
    activeMember(2)->setWeapon(equal);
    ASSERT_EQ(activeMember(0)->weapon(), heavy);
    ASSERT_EQ(activeMember(2)->weapon(), equal);
    mController.setUsableItemType(-1);
    mController.reloadItems();
    // No header is shown here, so row 1 is the sword.
    mTable->selectCoordinate(KUMakeTableCoordinate(1, 0), KUTableSelectionReplace);
    // Gives the panel time to come up; its alpha is compared with exactly 1 below.
    stepFor(0.6f);
    EXPECT_EQ(mOwner.calls.back(), "highlighted:Sword");
    EXPECT_EQ(overlaytest::text(mController.statsLabel()->text()), "12 ATK");
    EXPECT_FLOAT_EQ(mStats->alpha(), 1.0f);
    // What one slot must show; the colours are written in the range 0 to 255.
    struct Expected {
        const char* text;
        int r, g, b;
        float spriteAlpha;
    };
    const Expected expected[] = {
        {"-3", 255, 55, 77, 1.0f},
        {"+12", 157, 223, 0, 1.0f},
        {"=0", 109, 109, 109, 1.0f},
        {" - ", 109, 109, 109, 0.5f},
    };
    for (int slot = 0; slot < 4; slot++) {
        KULabel* label = relativeLabel(slot);
        ASSERT_NE(label, nullptr);
        EXPECT_EQ(overlaytest::text(label->text()), expected[slot].text) << slot;
        KFColor colour = label->textColor();
        // The label's colour runs from 0 to 1, so it is scaled up, and half a step is allowed for
        // rounding.
        EXPECT_NEAR(colour.r * 255, expected[slot].r, 0.5) << slot;
        EXPECT_NEAR(colour.g * 255, expected[slot].g, 0.5) << slot;
        EXPECT_NEAR(colour.b * 255, expected[slot].b, 0.5) << slot;
        KUView* spriteParent = mStats->viewWithObjectID(KFString::stringWithFormat("combatant%dSpriteParentView", slot));
        // Exactly one sprite per slot; the same count is taken again after the second selection,
        // where a panel that added sprites anew would show two.
        ASSERT_EQ(spriteParent->subviews().count(), 1u) << slot;
        Sprite* sprite = dynamic_cast<Sprite*>(spriteParent->subviews().objectAtIndex(0));
        ASSERT_NE(sprite, nullptr);
        EXPECT_EQ(overlaytest::text(sprite->animationName()), "walkSouth");
        EXPECT_FLOAT_EQ(spriteParent->alpha(), expected[slot].spriteAlpha) << slot;
    }
    // The comparison is drawn in its colours: the red "-3" in the first member's place.
    step();
    writeFrame("item-table-stats.png");
    // The first two slots lie 45 points apart, at 146 and 191, so each strip of 40 points covers
    // its own slot and not the neighbour's figure.
    EXPECT_GT(pixelsNear(146, 20 + 14 + 32, 40, 10, 255, 55, 77), 4);
    EXPECT_GT(pixelsNear(191, 20 + 14 + 32, 40, 10, 157, 223, 0), 4);
    // A potion shows no power and no comparison; the sprites made once stay.
    mTable->selectCoordinate(KUMakeTableCoordinate(0, 0), KUTableSelectionReplace);
    EXPECT_EQ(overlaytest::text(mController.statsLabel()->text()), "");
    EXPECT_EQ(overlaytest::text(relativeLabel(0)->text()), "");
    EXPECT_EQ(overlaytest::text(mController.descriptionLabel()->text()), "Heals a little.");
    EXPECT_EQ(mStats->viewWithObjectID("combatant0SpriteParentView")->subviews().count(), 1u);
    heavy->release();
    equal->release();
}

TEST_F(ItemTableControllerTest, OrganizeTellsTheOwnerThenListsTheNewOrder) {
    mOwner.toSort = &mInventory;
    mController.setShowsOrganizeHeader(true);
    mController.reloadItems();
    // Taken before the press, so that the last check can prove that the order really changed.
    std::vector<std::string> before = {nameAt(1), nameAt(2), nameAt(3), nameAt(4)};
    ItemHeaderCell* header = dynamic_cast<ItemHeaderCell*>(mTable->cellAtCoordinate(KUMakeTableCoordinate(0, 0), true));
    ASSERT_NE(header, nullptr);
    header->organizeButton()->sendActionsForControlEvents(KUControlEventPerformAction);
    ASSERT_FALSE(mOwner.calls.empty());
    // Just the first entry is compared, so notices that follow the new listing do not matter here.
    EXPECT_EQ(mOwner.calls[0], "organize");
    std::vector<std::string> after = {nameAt(1), nameAt(2), nameAt(3), nameAt(4)};
    std::vector<std::string> expected;
    // The expected order is read from the inventory itself: the test ties the table to the
    // inventory's order and leaves the sorting rule out of it.
    for (u32 i = 0; i < mInventory.items().count(); i++)
        expected.push_back(overlaytest::text(static_cast<Item*>(mInventory.items().objectAtIndex(i))->name()));
    EXPECT_EQ(after, expected);
    // Without this check a sort that moved nothing would let a table that never relisted pass.
    EXPECT_NE(after, before) << "sorting by description moves the weapon behind the consumables";
}

// The row under the highlight stands out from the others, so that a player on keys sees what
// Return will take.
TEST_F(ItemTableControllerTest, TheSelectedRowAloneShowsItsHighlight) {
    mController.reloadItems();
    // The second round matters most: row 0 was lit in the first one and must have gone dark again.
    for (s32 selected : {0, 2}) {
        mTable->selectCoordinate(KUMakeTableCoordinate(selected, 0), KUTableSelectionReplace);
        for (s32 row = 0; row < 3; row++) {
            KUView* highlight = cellAt(row)->selectedBackgroundView();
            ASSERT_NE(highlight, nullptr) << row;
            EXPECT_EQ(highlight->alpha(), row == selected ? 1.0f : 0.0f) << selected << " " << row;
            // Full alpha on the view would show nothing if its colour were transparent, so the
            // colour is checked as well.
            EXPECT_GT(highlight->backgroundColor().a, 0.0f);
            EXPECT_EQ(highlight->size().width, cellAt(row)->size().width);
        }
    }
}

TEST_F(ItemTableControllerTest, UsingUpTheLastItemOfTheLastRowSelectsTheNewLastRow) {
    mController.reloadItems();
    mTable->selectCoordinate(KUMakeTableCoordinate(3, 0), KUTableSelectionReplace);
    // Drops the notice of the selection just made, so that the log holds what the reload alone
    // reports.
    mOwner.calls.clear();
    // The elixir was row 3 of rows 0 to 3; without it the last row is 2, the hi-potion, and the
    // selection has to move there.
    mInventory.removeItem(mElixir);
    mController.reloadItems();
    ASSERT_EQ(mTable->numberOfSelectedCoordinates(), 1u);
    EXPECT_EQ(mTable->selectedCoordinateAtIndex(0).row, 2);
    // The move is reported once, just as if the player had made it.
    EXPECT_EQ(mOwner.calls, (std::vector<std::string>{"highlighted:Hi-Potion"}));
    // A row still there stays selected; an emptied list clears the panel.
    mController.reloadItems();
    EXPECT_EQ(mTable->selectedCoordinateAtIndex(0).row, 2);
    // With no row left there is nothing to select, so the description of the last item must not
    // linger.
    mInventory.removeAllItems();
    mController.reloadItems();
    EXPECT_EQ(mTable->numberOfRows(), 0);
    EXPECT_EQ(overlaytest::text(mController.descriptionLabel()->text()), "");
}

TEST_F(ItemTableControllerTest, ActivatingARowTellsTheOwnerWhichItemWasChosen) {
    mController.setShowsOrganizeHeader(true);
    mController.reloadItems();
    // The header is row 0 and the potion row 1, which makes row 2 the sword.
    cellAt(2)->activate();
    // Activating the header row itself chooses nothing, so the log below still has one entry.
    mTable->cellAtCoordinate(KUMakeTableCoordinate(0, 0), true)->activate();
    EXPECT_EQ(mOwner.calls, (std::vector<std::string>{"chosen:Sword"}));
    // Another table's controller takes the list: this one hears nothing more.
    ItemTableController other;
    other.setTableView(mTable);
    other.setInventory(&mInventory);
    other.reloadItems();
    // The other controller shows no header, so row 0 is the potion; were the first controller
    // still listening, a second "chosen" would be logged.
    cellAt(0)->activate();
    EXPECT_EQ(mOwner.calls.size(), 1u);
    // The other controller dies at the end of this test, so it gives up the table first; then the
    // fixture's own takes it back for TearDown.
    other.setTableView(nullptr);
    mController.setTableView(mTable);
}

TEST_F(ItemTableControllerTest, TheSelectedHeaderHandsTheFocusToItsLastUsedButtonAndBack) {
    mController.setShowsOrganizeHeader(true);
    mController.reloadItems();
    // The list has the focus to begin with, so the header has something to take over and to give
    // back.
    ASSERT_TRUE(makeFirstResponder(mTable));
    mTable->selectCoordinate(KUMakeTableCoordinate(0, 0), KUTableSelectionReplace);
    ItemHeaderCell* header = dynamic_cast<ItemHeaderCell*>(mTable->cellAtCoordinate(KUMakeTableCoordinate(0, 0), false));
    ASSERT_NE(header, nullptr);
    // With no button used before, the organize button gets the focus.
    EXPECT_EQ(firstResponder(), header->organizeButton());
    // A filter button the player moved to is where the focus goes next time.
    KUButton* shields = static_cast<KUButton*>(header->filterButtons().objectAtIndex(4));
    // Selecting the button stands for the player having moved to it; the header remembers it even
    // after it is deselected on leaving.
    shields->setSelected(true);
    mTable->selectCoordinate(KUMakeTableCoordinate(1, 0), KUTableSelectionReplace);
    EXPECT_EQ(firstResponder(), mTable) << "leaving the header gives the focus back to the list";
    EXPECT_FALSE(shields->isSelected());
    mTable->selectCoordinate(KUMakeTableCoordinate(0, 0), KUTableSelectionReplace);
    EXPECT_EQ(firstResponder(), shields);
}

namespace {

// Whatever the row shows on its right (a count, a price, both), the whole text stands on one
// line: the label grows leftwards from its right edge, and the name gives way to it. A count
// or price as large as a save may hold (2147483647) is the widest.
TEST_F(ItemTableControllerTest, TheCountOrPriceShowsWholeOnOneLineAndTheNameGivesWay) {
    struct Case {
        const char* name;
        u32 mode;
        u32 price;
    };
    const Case cases[] = {{"a count", ItemCell::DisplayCount, 0},
                          {"the widest price", ItemCell::DisplayPrice, 2147483647u},
                          {"the widest price and a count", ItemCell::DisplayPriceAndCount, 2147483647u},
                          {"a small price again", ItemCell::DisplayPrice, 5}};
    // One cell serves all the cases, and the small price comes last to show that a cost label
    // widened before shrinks back to its designed width.
    ItemCell* cell = new ItemCell(nullptr);
    cell->layoutIfNeeded();
    // The designed frames are taken before any item is set, as the measure for the frames below.
    KFRect designCost = cell->costLabel()->frame();
    KFRect designName = cell->nameLabel()->frame();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        cell->setItem(mPotion);
        cell->setInventory(&mInventory);
        cell->setDisplayMode(c.mode);
        cell->setPrice(c.price);
        // Forces a new layout for each case, as the frames are read right after it.
        cell->setNeedsLayout();
        cell->layoutIfNeeded();
        KULabel* cost = cell->costLabel();
        KFString text = cost->text();
        // The width of the whole text on one line; it must stay below the label's own width, or
        // the text would not fit.
        float width = cost->font()->widthOfString(text, KFMakeRange(0, text.length()), false);
        KFRect frame = cost->frame();
        EXPECT_LT(width, frame.size.width) << overlaytest::text(text) << " on one line";
        EXPECT_GE(frame.size.width, designCost.size.width);
        EXPECT_FLOAT_EQ(frame.origin.x + frame.size.width, designCost.origin.x + designCost.size.width) << "right edge kept";
        KFRect name = cell->nameLabel()->frame();
        // A cost that reaches further left than designed pushes the name's end back; otherwise the
        // name keeps its full width.
        if (frame.origin.x < designCost.origin.x) {
            EXPECT_LE(name.origin.x + name.size.width, frame.origin.x + 0.01f) << "the name ends where the cost begins";
        } else {
            EXPECT_FLOAT_EQ(name.size.width, designName.size.width) << "the name as designed";
        }
    }
    cell->release();
}

} // namespace

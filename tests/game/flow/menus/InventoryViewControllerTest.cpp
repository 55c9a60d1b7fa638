#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/menus/InventoryViewController.h"
#include "game/menus/InventoryViewControllerDelegate.h"
#include "game/menus/ItemTableController.h"
#include "game/menus/TextboxOverlayViewController.h"
#include "game/rules/Combatant.h"
#include "game/menus/CombatantSelectorViewController.h"
#include "game/rules/Inventory.h"
#include "game/rules/Item.h"
#include "game/rules/ItemLibrary.h"
#include "game/rules/Party.h"
#include "support/KeyboardTestSupport.h"
#include "support/MenuTestSupport.h"
#include "support/RulesTestSupport.h"
#include "ui/KUButton.h"
#include "ui/KUImageView.h"
#include "ui/KULabel.h"
#include "ui/KUTableCell.h"
#include "ui/KUTableView.h"

using overlaytest::text;

namespace {

class RecordingInventoryDelegate : public InventoryViewControllerDelegate {
public:
    void itemEquipped(InventoryViewController*, Item* item, Combatant* combatant) override {
        calls.push_back("equipped:" + (item ? text(item->key()) : std::string("none")) + ":" + text(combatant->name()));
    }
    void itemUsed(InventoryViewController*, Item* item, Combatant* target) override {
        calls.push_back("used:" + text(item->key()) + ":" + text(target->name()));
    }
    void inventoryDismissed(InventoryViewController*) override { calls.push_back("dismissed"); }
    std::vector<std::string> calls;
};

// The party (Harlo, who may wield the sword, Mira and Oskar) with one of each item; the screen
// configured as the status menu opens it, or the equipment screen's weapon list.
class InventoryTest : public menutest::GameHostTest {
protected:
    void SetUp() override {
        GameHostTest::SetUp();
        mParty = new Party();
        for (const char* name : {"Harlo", "Mira", "Oskar"}) {
            Combatant* member = rulestest::combatantFromText(std::string("{\"name\": \"") + name +
                                                             "\", \"maximumHitPoints\": 40, \"hitPoints\": 20}");
            mParty->addCombatant(member, true);
            member->setParty(mParty);
            mMembers.push_back(member);
        }
        for (const char* key : {"potion", "sword", "pirateSoda", "emberTonic", "antidote"}) {
            mParty->inventory()->addItem(item(key));
        }
    }
    void TearDown() override {
        GameHostTest::TearDown();
        mParty->release();
        for (Combatant* member : mMembers) {
            member->release();
        }
    }
    static Item* item(const char* key) { return ItemLibrary::sharedLibrary()->itemForKey(KFString(key)); }
    InventoryViewController* present(Combatant* member, s32 usableType, u32 partySize = 3) {
        while (mParty->activeCombatants().count() > partySize) {
            mParty->setCombatantActive(static_cast<Combatant*>(mParty->activeCombatants().lastObject()), false);
        }
        InventoryViewController* inventory = new InventoryViewController(mParty->inventory());
        inventory->setDelegate(&mDelegate);
        inventory->setParty(mParty);
        inventory->setCombatant(member);
        inventory->setUsableItemType(usableType);
        if (usableType == 0) {
            inventory->setShowsOrganizeHeader(true);
        } else {
            inventory->setShowsUnequipHeader(true);
        }
        mGame->presentViewController(inventory, true);
        inventory->release();
        stepFor(0.5f);
        mSounds.clear();
        mDelegate.calls.clear();
        return inventory;
    }
    CombatantSelectorViewController* selectorOn(InventoryViewController* inventory) const {
        return dynamic_cast<CombatantSelectorViewController*>(inventory->topChildViewController());
    }

    Party* mParty = nullptr;
    std::vector<Combatant*> mMembers;
    RecordingInventoryDelegate mDelegate;
};

} // namespace

TEST_F(InventoryTest, AConsumableGoesToTheOwnerAtOnceOrThroughASelector) {
    struct Case {
        const char* key;
        u32 partySize;
        std::vector<std::string> calls;
        bool selector;
        const char* refusal;
        std::vector<std::string> sounds;
    } cases[] = {
        {"potion", 1, {"used:potion:Harlo"}, false, "<none>", {"sfxMenuSelect"}},
        {"potion", 3, {}, true, "<none>", {"sfxMenuSelect"}},
        {"pirateSoda", 3, {"used:pirateSoda:Harlo"}, false, "<none>", {"sfxMenuSelect"}},
        {"emberTonic", 3, {}, false, "Can't use here!", {"sfxMenuInvalid", "sfxMenuSelect"}},
        {"sword", 3, {}, false, "<none>", {}},
    };
    for (const Case& row : cases) {
        InventoryViewController* inventory = present(mMembers[0], 0, row.partySize);
        inventory->itemChosen(inventory->itemTable(), item(row.key));
        EXPECT_EQ(mDelegate.calls, row.calls) << row.key << row.partySize;
        EXPECT_EQ(selectorOn(inventory) != nullptr, row.selector) << row.key << row.partySize;
        EXPECT_EQ(topTextbox(), row.refusal) << row.key;
        if (std::string(row.refusal) != "<none>") {
            EXPECT_EQ(topTextboxSize().width, 160.0f);
            EXPECT_EQ(topTextboxSize().height, 32.0f);
        }
        EXPECT_EQ(mSounds.played(), row.sounds) << row.key << row.partySize;
        mGame->dismissAllViewControllers(false);
        for (Combatant* member : mMembers) {
            mParty->setCombatantActive(member, true);
        }
    }
}

// On the keyboard the list goes up to its header row and back down past it, and Return uses or
// wears the item under the highlight.
TEST_F(InventoryTest, TheKeysPassTheHeaderRowAndReturnTakesTheItem) {
    const struct {
        s32 usableType;
        std::vector<SDL_Keycode> keys;
        const char* call;
    } cases[] = {
        {0, {SDLK_UP, SDLK_DOWN, SDLK_RETURN}, "used:potion:Harlo"},
        {0, {SDLK_UP, SDLK_DOWN, SDLK_DOWN, SDLK_UP, SDLK_RETURN}, "used:potion:Harlo"},
        {2, {SDLK_UP, SDLK_DOWN, SDLK_DOWN, SDLK_RETURN}, "equipped:sword:Harlo"},
    };
    for (const auto& row : cases) {
        keytest::KeyboardInHand keyboard;
        keytest::typeKey(SDLK_LSHIFT);
        InventoryViewController* inventory = present(mMembers[0], row.usableType, 1);
        for (SDL_Keycode key : row.keys) {
            keytest::typeKey(key);
            stepFor(0.1f);
        }
        stepFor(0.5f);
        ASSERT_FALSE(mDelegate.calls.empty()) << row.call;
        EXPECT_EQ(mDelegate.calls.front(), row.call);
        (void)inventory;
        mGame->dismissAllViewControllers(false);
        mDelegate.calls.clear();
    }
}

TEST_F(InventoryTest, AWeaponIsPutOnByWhoMayWieldItAndRefusedOtherwise) {
    InventoryViewController* inventory = present(mMembers[0], 2);
    inventory->itemChosen(inventory->itemTable(), item("sword"));
    EXPECT_EQ(mDelegate.calls, std::vector<std::string>{"equipped:sword:Harlo"});
    EXPECT_EQ(mSounds.played(), std::vector<std::string>{"sfxMenuSelect"});
    mDelegate.calls.clear();
    inventory->unequipItems(inventory->itemTable());
    EXPECT_EQ(mDelegate.calls, std::vector<std::string>{"equipped:none:Harlo"}) << "unequip reports no item";
    mGame->dismissAllViewControllers(false);

    inventory = present(mMembers[1], 2);
    inventory->itemChosen(inventory->itemTable(), item("sword"));
    EXPECT_TRUE(mDelegate.calls.empty());
    EXPECT_EQ(topTextbox(), "Mira is unable to equip the Bronze Sword!");
    EXPECT_EQ(topTextboxSize().height, 64.0f);
    EXPECT_EQ(mSounds.played(), std::vector<std::string>{"sfxMenuInvalid"});
}

// What comes off goes back into the bag: with the bag holding the most it can of the worn piece,
// neither another piece nor taking it off is done, and the player hears why.
TEST_F(InventoryTest, AWornPieceTheBagIsFullOfStaysOn) {
    for (bool takeOff : {false, true}) {
        SCOPED_TRACE(takeOff ? "taken off" : "another put on");
        Item* stick = item("stick");
        ASSERT_NE(stick, nullptr);
        mMembers[0]->setWeapon(stick);
        ASSERT_EQ(mMembers[0]->weapon(), stick);
        rulestest::Owned<KFDictionary> bag(rulestest::dictionaryFromText(
            "{\"items\": [{\"item\": \"sword\", \"count\": 1}, {\"item\": \"stick\", \"count\": 2147483647}]}"));
        mParty->inventory()->restoreState(bag);
        InventoryViewController* inventory = present(mMembers[0], 2);
        if (takeOff)
            inventory->unequipItems(inventory->itemTable());
        else
            inventory->itemChosen(inventory->itemTable(), item("sword"));
        EXPECT_TRUE(mDelegate.calls.empty());
        EXPECT_EQ(topTextbox(), "No room in the bag for Stick!");
        EXPECT_EQ(mSounds.played(), std::vector<std::string>{"sfxMenuInvalid"});
        EXPECT_EQ(mMembers[0]->weapon(), stick);
        EXPECT_EQ(mParty->inventory()->countOfItem(stick), Inventory::kMaximumCount);
        EXPECT_EQ(mParty->inventory()->countOfItem(item("sword")), 1);
        mGame->dismissAllViewControllers(false);
    }
}

TEST_F(InventoryTest, OrganizeSortsTheItemsByDescriptionByteByByte) {
    InventoryViewController* inventory = present(mMembers[0], 0);
    inventory->organizeItems(inventory->itemTable());
    const KFArray& items = mParty->inventory()->items();
    for (u32 i = 1; i < items.count(); i++) {
        std::string before = text(items.objectAtIndex(i - 1)->description());
        std::string after = text(items.objectAtIndex(i)->description());
        EXPECT_LE(before.compare(after), 0) << before << " / " << after;
    }
}

TEST_F(InventoryTest, NegativeDoesNothingWhileTheDismissButtonTakesNoInput) {
    InventoryViewController* inventory = present(mMembers[0], 0);
    inventory->dismissButton()->setUserInputEnabled(false);
    inventory->keyDown(keyForAction("negative", true, false), 0);
    EXPECT_TRUE(mDelegate.calls.empty());
    EXPECT_TRUE(mSounds.played().empty());
    EXPECT_TRUE(isPresented(inventory));
    inventory->dismissButton()->setUserInputEnabled(true);
    inventory->retain();
    inventory->keyDown(keyForAction("negative", true, false), 0);
    EXPECT_EQ(mDelegate.calls, std::vector<std::string>{"dismissed"});
    EXPECT_TRUE(inventory->isClosing());
    stepFor(0.5f);
    EXPECT_FALSE(isPresented(inventory));
    inventory->release();
}

TEST_F(InventoryTest, TheListFadesOutForTheFieldsSelectorAndBackOnCancel) {
    InventoryViewController* inventory = present(mMembers[0], 0);
    inventory->combatantListWillAppear(nullptr);
    stepFor(0.25f);
    float halfway = inventory->view()->alpha();
    EXPECT_GT(halfway, 0.0f);
    EXPECT_LT(halfway, 1.0f);
    stepFor(0.3f);
    EXPECT_EQ(inventory->view()->alpha(), 0.0f);
    inventory->combatantSelected(nullptr, nullptr);
    stepFor(0.55f);
    EXPECT_EQ(inventory->view()->alpha(), 1.0f);
    EXPECT_TRUE(mDelegate.calls.empty());
}

// The screen at 240 × 160, drawn at scale 2: the item list's panel on the left and the
// description's panel below it are dark blue where no text stands.
TEST_F(InventoryTest, TheScreenDrawsItsTwoPanelsOverTheMap) {
    present(mMembers[0], 0);
    stepFor(0.6f);
    drawFrame();
    writeFrame("inventory");
    for (auto [x, y] : {std::pair<int, int>{12, 240}, {200, 240}, {100, 290}}) {
        Rgba panel = readPixel(x, y);
        EXPECT_GT(panel.b, panel.g) << x << "," << y;
        EXPECT_LT(panel.g, 100) << x << "," << y;
    }
}

// However long the bag, a keyboard player finds the list open on its first item row (below the
// sorting header), and the selected row stays in sight as Down and Up move through all of it.
TEST_F(InventoryTest, TheSelectedRowStaysInSightFromTheFirstItemRowToTheLastAndBack) {
    for (const char* key : {"hiPotion", "ether", "captureNet2", "warpFeather", "healingMist", "talisman",
                            "crafting_replicator", "jailKey", "stick", "emberBlade", "armor", "shield", "helmet"}) {
        mParty->inventory()->addItem(item(key));
    }
    keytest::KeyboardInHand keyboard;
    keytest::typeKey(SDLK_LSHIFT);
    InventoryViewController* inventory = present(mMembers[0], 0, 1);
    KUTableView* table = inventory->listTableView();
    ItemTableController* items = inventory->itemTable();
    s32 rows = items->numberOfRows(table);
    ASSERT_GT(items->heightOfRow(table, 0) * float(rows), table->size().height * 2) << "a list longer than its view";
    auto selectedRow = [&]() {
        return table->numberOfSelectedCoordinates() == 1 ? table->selectedCoordinateAtIndex(0).row : -1;
    };
    auto inSight = [&](s32 row) {
        float top = table->originOfRow(row) - table->contentOffset().y;
        return top >= -0.5f && top + items->heightOfRow(table, row) <= table->size().height + 0.5f;
    };
    EXPECT_EQ(selectedRow(), 1);
    for (SDL_Keycode key : {SDLK_DOWN, SDLK_UP}) {
        // Down past the end stays on the last row; Up stops at the first item row.
        for (s32 press = 0; press < (key == SDLK_DOWN ? rows + 2 : rows - 2); press++) {
            keytest::typeKey(key);
            stepFor(0.3f);
            s32 row = selectedRow();
            ASSERT_GE(row, 0) << "press " << press;
            EXPECT_TRUE(inSight(row)) << "row " << row << " at offset " << table->contentOffset().y;
        }
        EXPECT_EQ(selectedRow(), key == SDLK_DOWN ? rows - 1 : 1);
    }
}

// Shown on its own (as battle and the equipment screen show it), the screen fills the content a
// window of any shape gives, its backdrop stretched and its panels together in the middle; when
// the window changes shape while it shows, the panels move with the middle.
TEST_F(InventoryTest, ThePanelsStayInTheMiddleOfAWindowOfAnyShape) {
    InventoryViewController* inventory = present(mMembers[0], 0);
    KUView* root = inventory->view();
    for (const menutest::WindowShape& shape : menutest::kWindowShapes) {
        SCOPED_TRACE(menutest::shapeName(shape));
        menutest::shapeMainScreen(shape);
        step();
        EXPECT_TRUE(menutest::rectAt(root->frame(), 0, 0, shape.contentWidth, shape.contentHeight));
        EXPECT_TRUE(menutest::rectAt(menutest::rectIn(root, "listPanel", root), 4 + shape.dx, 4 + shape.dy, 136, 124));
        EXPECT_TRUE(menutest::rectAt(menutest::rectIn(root, "dismissButton", root), 196 + shape.dx, 132 + shape.dy, 40,
                                     24));
    }
}

// A long list shows its scroll bar down the right edge of the rows. Drawn with the bar and
// without it, every count ("x3") and every button of the header row has the same pixels: the
// bar covers no digit and no button's edge.
TEST_F(InventoryTest, TheScrollBarCoversNoCountAndNoHeaderButton) {
    for (const char* key : {"potion", "potion", "hiPotion", "ether", "captureNet2", "warpFeather", "healingMist",
                            "talisman", "jailKey", "stick", "emberBlade", "armor", "shield", "helmet"}) {
        mParty->inventory()->addItem(item(key));
    }
    InventoryViewController* inventory = present(mMembers[0], 0, 1);
    KUTableView* table = inventory->listTableView();
    ASSERT_GT(table->contentSize().height, table->size().height) << "a list that scrolls";
    // A move there and back shows the bar at the top of the list.
    table->setContentOffset(0, 20);
    stepFor(0.05f);
    table->setContentOffset(0, 0);
    stepFor(0.4f);
    KUImageView* bar = table->verticalIndicator();
    ASSERT_NE(bar, nullptr);
    ASSERT_GT(bar->alpha(), 0.99f) << "the bar shows";

    std::vector<std::pair<std::string, KUView*>> parts;
    for (s32 row = 0; row < table->numberOfRows(); row++) {
        KUTableCell* cell = table->cellAtCoordinate(KUMakeTableCoordinate(row, 0), false);
        if (!cell || table->originOfRow(row) + 20 > table->contentOffset().y + table->size().height)
            continue;
        const KFArray& views = cell->subviews();
        for (u32 i = 0; i < views.count(); i++) {
            KUView* each = static_cast<KUView*>(views.objectAtIndex(i));
            std::string name = text(each->name());
            if (!each->isHidden() && (name == "costLabel" || name.find("Button") != std::string::npos))
                parts.push_back({"row " + std::to_string(row) + " " + name, each});
        }
    }
    ASSERT_GT(parts.size(), 6u) << "the header's buttons and the rows' counts";
    // Each part's pixels, inside its rectangle at scale 2.
    auto pixelsOf = [&](KUView* part) {
        KFRect r = part->convertRectToView(KFMakeRect(0, 0, part->size().width, part->size().height), mWindow);
        std::vector<Rgba> pixels;
        for (int y = int(r.origin.y * 2); y < int((r.origin.y + r.size.height) * 2); y++)
            for (int x = int(r.origin.x * 2); x < int((r.origin.x + r.size.width) * 2); x++)
                pixels.push_back(readPixel(x, y));
        return pixels;
    };
    drawFrame();
    writeFrame("inventory-scroll-bar");
    std::vector<std::vector<Rgba>> withBar;
    for (const auto& part : parts)
        withBar.push_back(pixelsOf(part.second));
    bar->setHidden(true);
    drawFrame();
    for (size_t i = 0; i < parts.size(); i++)
        EXPECT_TRUE(pixelsOf(parts[i].second) == withBar[i]) << parts[i].first << " lies under the scroll bar";
    bar->setHidden(false);
}

// A refusal's words stand whole inside their box: a line too long for it wraps at a space
// instead of running past both edges, so no letter is cut at the box's side.
TEST_F(InventoryTest, ARefusalsWordsStandWholeInsideTheirBox) {
    const struct {
        s32 member;
        const char* words;
    } cases[] = {
        {1, "Mira is unable to equip the Bronze Sword!"},
        {0, "No room in the bag for Stick!"},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.words);
        if (row.member == 0) {
            mMembers[0]->setWeapon(item("stick"));
            rulestest::Owned<KFDictionary> bag(rulestest::dictionaryFromText(
                "{\"items\": [{\"item\": \"sword\", \"count\": 1}, {\"item\": \"stick\", \"count\": 2147483647}]}"));
            mParty->inventory()->restoreState(bag);
        }
        InventoryViewController* inventory = present(mMembers[row.member], 2);
        inventory->itemChosen(inventory->itemTable(), item("sword"));
        stepFor(1.0f);
        ASSERT_EQ(topTextbox(), row.words);
        auto* box = dynamic_cast<TextboxOverlayViewController*>(mGame->topChildViewController());
        ASSERT_NE(box, nullptr);
        writeFrame(row.member == 1 ? "refusal-unable-to-equip" : "refusal-full-bag");
        // The lines the label laid out lie within the box's text area, which cuts what reaches
        // past it.
        KULabel* words = box->textboxLabel();
        KUView* area = words->superview();
        KFRect text = words->convertRectToView(words->textFrame(), area);
        EXPECT_GE(text.origin.x, -0.5f) << "the first letter runs past the box's left edge";
        EXPECT_LE(text.origin.x + text.size.width, area->size().width + 0.5f) << "a line runs past the box";
        mGame->dismissAllViewControllers(false);
    }
}

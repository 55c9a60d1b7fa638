#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "game/menus/AmountView.h"
#include "game/menus/ItemCell.h"
#include "game/menus/ItemTableController.h"
#include "game/menus/ShopOverlayViewController.h"
#include "game/menus/CombatantSelectorViewController.h"
#include "game/rules/Inventory.h"
#include "game/rules/ItemLibrary.h"
#include "app/KolvexApplication.h"
#include "game/flow/ScriptHandler.h"
#include "game/rules/ItemLibrary.h"
#include "support/ShopTestSupport.h"
#include "support/ScriptStateTestSupport.h"
#include "support/game/PlayedGameTestSupport.h"
#include "ui/KUButton.h"
#include "ui/KUTableView.h"

using namespace shoptest;

namespace {

// A shop opened by a script (its cues recorded) over the running game, selling a tonic of
// 3 gold, an Ember Blade that Harlo and Pelkins can wield, and a relic nobody buys back.
class ShopOverlayViewControllerTest : public GameOverlayTest {
protected:
    void SetUp() override {
        GameOverlayTest::SetUp();
        mTonic = itemFromJSON("tonic", R"({"name": "Tonic", "type": "consumable", "buyPrice": 3, "sellPrice": 2})");
        mBlade = itemFromJSON("blade", R"({"name": "Blade", "type": "weapon", "attackPower": 9, "buyPrice": 10,
                                           "sellPrice": 5, "equippableBy": ["Harlo", "Pelkins"]})");
        mRelic = itemFromJSON("relic", R"({"name": "Relic", "type": "other", "buyPrice": 1, "sellPrice": 0})");
        makeParty({"Harlo"}, 100);
    }
    void TearDown() override {
        for (Item* item : {mTonic, mBlade, mRelic})
            item->release();
        GameOverlayTest::TearDown();
    }
    // Opened from Lua with the given extra lines (the handle is "shop"), stocked with our items.
    ShopOverlayViewController* openShop(const std::string& extra = "") {
        EXPECT_TRUE(run("shop = follow(showShop('potion', 'sword'))\n" + extra));
        ShopOverlayViewController* shop = top<ShopOverlayViewController>();
        EXPECT_NE(shop, nullptr);
        if (!shop)
            return nullptr;
        KFArray stock;
        for (Item* item : {mTonic, mBlade, mRelic})
            stock.addObject(item);
        shop->setItems(stock);
        settle();
        return shop;
    }
    // A gift of that buy price (and sell price), new to the caller.
    Item* gift(int buyPrice, int sellPrice) {
        return itemFromJSON("gift", "{\"name\": \"Gift\", \"type\": \"consumable\", \"buyPrice\": " +
                                        std::to_string(buyPrice) + ", \"sellPrice\": " + std::to_string(sellPrice) +
                                        "}");
    }
    // Opened as openShop does, selling the one item alone.
    ShopOverlayViewController* openShopSelling(Item* item, const std::string& extra) {
        ShopOverlayViewController* shop = openShop(extra);
        if (!shop)
            return nullptr;
        KFArray stock;
        stock.addObject(item);
        shop->setItems(stock);
        return shop;
    }
    KUButton* button(ShopOverlayViewController* shop, const char* objectID) {
        return dynamic_cast<KUButton*>(shop->view()->viewWithObjectID(objectID));
    }
    KULabel* label(ShopOverlayViewController* shop, const char* objectID) {
        return dynamic_cast<KULabel*>(shop->view()->viewWithObjectID(objectID));
    }
    std::string labelText(ShopOverlayViewController* shop, const char* objectID) {
        KULabel* found = label(shop, objectID);
        return found ? overlaytest::text(found->text()) : "<none>";
    }
    void tap(ShopOverlayViewController* shop, const char* objectID) {
        KUButton* found = button(shop, objectID);
        ASSERT_NE(found, nullptr) << objectID;
        found->sendActionsForControlEvents(KUControlEventPerformAction);
    }
    KUTableView* list(ShopOverlayViewController* shop) {
        return dynamic_cast<KUTableView*>(shop->view()->viewWithObjectID("itemsView-tableView"));
    }
    // From the mode selector: the buy (or sell) list, then a row chosen with the keys. Each list
    // opens on its first item: the buy list's row 0, the sell list's row 1 below its header.
    void chooseRow(ShopOverlayViewController* shop, bool sell, s32 row) {
        tap(shop, sell ? "sellItemsButton" : "buyItemsButton");
        for (s32 i = sell ? 1 : 0; i < row; i++)
            press("down");
        press("positive");
    }
    s32 selectedRow(ShopOverlayViewController* shop) {
        KUTableView* table = list(shop);
        return table->numberOfSelectedCoordinates() ? table->selectedCoordinateAtIndex(0).row : -1;
    }
    bool panelShown(ShopOverlayViewController* shop, const char* objectID) {
        KUView* panel = shop->view()->viewWithObjectID(objectID);
        return panel && panel->alpha() == 1.0f && panel->isUserInputEnabled();
    }
    Inventory* bag() { return Party::sharedParty()->inventory(); }

    Item* mTonic = nullptr;
    Item* mBlade = nullptr;
    Item* mRelic = nullptr;
};

} // namespace

TEST_F(ShopOverlayViewControllerTest, AMultiplierPricesEachItemAndTheTotalInSinglePrecision) {
    Party::sharedParty()->setGold(13);
    ShopOverlayViewController* shop = openShop("setShopPriceMultiplier(shop, 1.5)");
    ASSERT_NE(shop, nullptr);
    EXPECT_EQ(shop->unitPrice(mTonic), 4);
    EXPECT_EQ(shop->totalPrice(mTonic, 3), 13);
    chooseRow(shop, false, 0);
    ASSERT_TRUE(panelShown(shop, "purchaseView"));
    AmountView* picker = shop->purchaseAmountView();
    EXPECT_EQ(picker->maximum(), 3);
    EXPECT_EQ(labelText(shop, "purchasePriceLabel"), "= 4G");
    // "up" reaches the shop through the purchase button and its panel.
    press("up");
    press("up");
    press("up");
    EXPECT_EQ(picker->amount(), 3);
    EXPECT_EQ(labelText(shop, "purchasePriceLabel"), "= 13G");
    press("positive");
    EXPECT_EQ(Party::sharedParty()->gold(), 1u) << "three at 4 each";
    EXPECT_EQ(bag()->countOfItem(mTonic), 3);
    EXPECT_EQ(log(), "onPurchase:Tonic;");
    EXPECT_EQ(labelText(shop, "moneyView-label"), "1G");
    // With exactly 12 the picker allows three, whose total of 13 is refused.
    Party::sharedParty()->setGold(12);
    tap(shop, "doneButton");
    chooseRow(shop, false, 0);
    EXPECT_EQ(picker->maximum(), 3);
    picker->setAmount(3);
    tap(shop, "purchaseButton");
    EXPECT_EQ(topTextbox(), "Not enough gold!");
    EXPECT_EQ(Party::sharedParty()->gold(), 12u);
    EXPECT_EQ(bag()->countOfItem(mTonic), 3);
}

TEST_F(ShopOverlayViewControllerTest, ThePickerStopsAtTheAmountLimitAndHugeValuesSaturate) {
    Party::sharedParty()->setGold(100000);
    struct Case {
        const char* script;
        s32 maximum;
    };
    const Case cases[] = {
        {"", 99},
        {"setShopAmountLimit(shop, 5)", 5},
        {"setShopAmountLimit(shop, 4e9)", 33333},
        {"setShopAmountLimit(shop, 1)", 1},
    };
    for (const Case& c : cases) {
        ShopOverlayViewController* shop = openShop(c.script);
        ASSERT_NE(shop, nullptr);
        chooseRow(shop, false, 0);
        EXPECT_EQ(shop->purchaseAmountView()->maximum(), c.maximum) << c.script;
        mGame->dismissAllViewControllers(false);
    }
    ShopOverlayViewController* shop = openShop("setShopAmountLimit(shop, 4e9)\nsetShopPriceMultiplier(shop, 1e30)");
    ASSERT_NE(shop, nullptr);
    EXPECT_EQ(shop->amountLimit(), ShopOverlayViewController::kLargestAmountLimit);
    EXPECT_EQ(shop->unitPrice(mTonic), 2147483647);
    EXPECT_EQ(shop->totalPrice(mTonic, 99), 2147483647);
    ASSERT_TRUE(run("setShopPriceMultiplier(shop, 0/0)"));
    EXPECT_EQ(shop->unitPrice(mTonic), 0);
    // Handles that are no shop change nothing.
    ASSERT_TRUE(run("setShopPriceMultiplier(12, 3)\nsetShopAmountLimit(nil, 3)"));
    EXPECT_EQ(shop->amountLimit(), ShopOverlayViewController::kLargestAmountLimit);
}

TEST_F(ShopOverlayViewControllerTest, AnUnaffordableRowIsGreyAndChoosingItSaysNotEnoughGold) {
    Party::sharedParty()->setGold(9);
    ShopOverlayViewController* shop = openShop();
    ASSERT_NE(shop, nullptr);
    tap(shop, "buyItemsButton");
    ItemCell* bladeRow = dynamic_cast<ItemCell*>(list(shop)->cellAtCoordinate(KUMakeTableCoordinate(1, 0), true));
    ASSERT_NE(bladeRow, nullptr);
    EXPECT_FALSE(bladeRow->isEnabled());
    EXPECT_EQ(overlaytest::text(bladeRow->costLabel()->text()), "10G");
    step();
    EXPECT_TRUE(brightestGrey(8, 44, 80, 12) < 150) << "drawn at half grey";
    EXPECT_GT(brightestGrey(8, 24, 80, 12), 240) << "the tonic at 3 is white";
    writeFrame("shop-buy-list.png");
    press("down");
    press("positive");
    EXPECT_EQ(topTextbox(), "Not enough gold!");
    EXPECT_FALSE(panelShown(shop, "purchaseView"));
    EXPECT_EQ(Party::sharedParty()->gold(), 9u);
}

// The purchase panel shows the item's kind as a picture and the amount beside it: the picker
// shows only its "x1" (no selection plate over it), and neither covers the other.
TEST_F(ShopOverlayViewControllerTest, ThePurchasePanelShowsTheItemsPictureBesideTheAmount) {
    struct {
        s32 row;
        Rgba light; // the picture's light colour
    } rows[] = {{0, {120, 200, 255, 255}}, {1, {230, 236, 244, 255}}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.row);
        ShopOverlayViewController* shop = openShop();
        ASSERT_NE(shop, nullptr);
        chooseRow(shop, false, row.row);
        stepFor(0.5f);
        KUView* picture = shop->view()->viewWithObjectID("purchaseItemImageView");
        KUView* picker = shop->view()->viewWithObjectID("purchaseAmountParentView");
        ASSERT_NE(picture, nullptr);
        ASSERT_NE(picker, nullptr);
        KFRect p = picture->convertRectToView(KFMakeRect(0, 0, picture->size().width, picture->size().height), shop->view());
        KFRect a = picker->convertRectToView(KFMakeRect(0, 0, picker->size().width, picker->size().height), shop->view());
        EXPECT_LE(p.origin.x + p.size.width, a.origin.x) << "the picture stands left of the amount";
        EXPECT_GT(pixelsNear(p.origin.x, p.origin.y, p.size.width, p.size.height, row.light.r, row.light.g,
                             row.light.b),
                  40)
            << "the item's picture is drawn";
        KUTableView* strip = shop->purchaseAmountView()->tableView();
        KUTableCell* cell = strip->cellAtCoordinate(KUMakeTableCoordinate(1, 0), false);
        ASSERT_NE(cell, nullptr);
        EXPECT_EQ(cell->selectedBackgroundView(), nullptr) << "no selection plate covers the amount";
        EXPECT_GT(brightestGrey(a.origin.x, a.origin.y, a.size.width, a.size.height), 240) << "\"x1\" in white";
        writeFrame("shop-purchase-panel");
        mGame->dismissAllViewControllers(false);
    }
}

// Nothing bought leaves nothing to put on: a purchase of none ends as a cancelled one, even
// of a weapon Harlo could wield.
TEST_F(ShopOverlayViewControllerTest, AnAmountOfZeroBuysNothingTellsTheScriptAndOffersNoEquipping) {
    struct {
        s32 row;
        Item* item;
        const char* log;
    } rows[] = {{0, mTonic, "onPurchase:Tonic;"}, {1, mBlade, "onPurchase:Blade;"}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.log);
        ASSERT_TRUE(run("log = ''"));
        ShopOverlayViewController* shop = openShop();
        ASSERT_NE(shop, nullptr);
        chooseRow(shop, false, row.row);
        press("down");
        EXPECT_EQ(shop->purchaseAmountView()->amount(), 0);
        EXPECT_EQ(labelText(shop, "purchasePriceLabel"), "= 0G");
        press("positive");
        EXPECT_EQ(Party::sharedParty()->gold(), 100u);
        EXPECT_EQ(bag()->countOfItem(row.item), 0);
        EXPECT_EQ(log(), row.log);
        EXPECT_FALSE(panelShown(shop, "purchaseView"));
        EXPECT_FALSE(panelShown(shop, "equipView"));
        EXPECT_EQ(selectedRow(shop), row.row) << "back in the buy list on the same row";
        EXPECT_EQ(activeMember(0)->weapon(), nullptr);
        mGame->dismissAllViewControllers(false);
    }
}

// A unit price of 0 is no offer: the row is dimmed like one the gold cannot cover and the
// picker offers none, so an item the library gives away is never bought to be sold back. A
// price still divides the gold.
TEST_F(ShopOverlayViewControllerTest, AnItemWhoseUnitPriceIsZeroIsNotForSale) {
    struct {
        const char* name;
        int buyPrice;
        const char* script;
        s64 gold;
        bool offered;
        s32 maximum;
        const char* cost;
        u32 goldAfter;
    } rows[] = {
        {"free", 0, "", 100, false, 0, "0G", 100},
        {"free without gold", 0, "setShopAmountLimit(shop, 5)", 0, false, 0, "0G", 0},
        // A priced row whose price is 0 names the buy price.
        {"halved to nothing", 1, "setShopPriceMultiplier(shop, 0.5)", 10, false, 0, "1G", 10},
        {"a price divides the gold", 3, "", 100, true, 33, "3G", 1},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        Party::sharedParty()->setGold(row.gold);
        Item* gift = this->gift(row.buyPrice, 14700);
        ShopOverlayViewController* shop = openShopSelling(gift, row.script);
        ASSERT_NE(shop, nullptr);
        tap(shop, "buyItemsButton");
        ItemCell* cell = dynamic_cast<ItemCell*>(list(shop)->cellAtCoordinate(KUMakeTableCoordinate(0, 0), true));
        ASSERT_NE(cell, nullptr);
        EXPECT_EQ(cell->isEnabled(), row.offered);
        EXPECT_EQ(overlaytest::text(cell->costLabel()->text()), row.cost);
        EXPECT_EQ(shop->largestPurchase(gift, s32(row.gold)), row.maximum);
        press("positive");
        // No offer opens no panel at "x0": it is refused with words.
        EXPECT_EQ(panelShown(shop, "purchaseView"), row.offered);
        EXPECT_EQ(topTextbox(), row.offered ? "<none>" : "Gift is not for sale!");
        if (panelShown(shop, "purchaseView")) {
            EXPECT_EQ(shop->purchaseAmountView()->maximum(), row.maximum);
            shop->purchaseAmountView()->setAmount(row.maximum + 1);
            tap(shop, "purchaseButton");
        }
        EXPECT_EQ(bag()->countOfItem(gift), row.maximum);
        EXPECT_EQ(Party::sharedParty()->gold(), row.goldAfter);
        mGame->dismissAllViewControllers(false);
        bag()->removeAllItems();
        gift->release();
    }
}

// Every reason a purchase would offer none of the item is told in words, as a full bag is,
// and no panel opens at "x0" with a Buy that buys nothing: a price of nothing (a free item, a
// multiplier of 0 or less or no number at all), an amount limit of 0, too little gold. (A bag
// with no room is told so below, where it is filled.)
TEST_F(ShopOverlayViewControllerTest, APurchaseThatWouldOfferNoneIsRefusedWithWords) {
    struct {
        const char* name;
        int buyPrice;
        const char* script;
        const char* told;
    } rows[] = {
        {"priced 0", 0, "", "Gift is not for sale!"},
        {"a multiplier of 0", 5, "setShopPriceMultiplier(shop, 0)", "Gift is not for sale!"},
        {"a negative multiplier", 5, "setShopPriceMultiplier(shop, -2)", "Gift is not for sale!"},
        {"a multiplier that is no number", 5, "setShopPriceMultiplier(shop, 0/0)", "Gift is not for sale!"},
        {"an amount limit of 0", 5, "setShopAmountLimit(shop, 0)", "Gift is sold out!"},
        {"a negative amount limit", 5, "setShopAmountLimit(shop, -3)", "Gift is sold out!"},
        {"too little gold", 500, "", "Not enough gold!"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        ASSERT_TRUE(run("log = ''"));
        Party::sharedParty()->setGold(100);
        Item* gift = this->gift(row.buyPrice, 1);
        ShopOverlayViewController* shop = openShopSelling(gift, row.script);
        ASSERT_NE(shop, nullptr);
        chooseRow(shop, false, 0);
        EXPECT_FALSE(panelShown(shop, "purchaseView"));
        EXPECT_EQ(topTextbox(), row.told);
        EXPECT_EQ(Party::sharedParty()->gold(), 100u);
        EXPECT_EQ(bag()->countOfItem(gift), 0);
        EXPECT_EQ(log(), "") << "nothing bought, nothing told to the script";
        mGame->dismissAllViewControllers(false);
        bag()->removeAllItems();
        gift->release();
    }
}

// A script may set any amount limit: the picker still offers no more than the bag can count of
// the item, and holds only a short stretch of its rows however many it offers; a bag that can
// count no more of it gets no panel.
TEST_F(ShopOverlayViewControllerTest, AHugeAmountLimitOffersWhatTheBagHoldsInAFewRows) {
    const s32 largest = 2147483647;
    // With no potion held the gold decides, many times more than the strip's rows; the bag
    // decides once it holds nearly as many as it counts.
    struct {
        s32 held;
        s32 offered; // 0 for what the gold buys
    } rows[] = {{0, 0}, {largest - 5, 5}, {largest, 0}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.held);
        Party::sharedParty()->setGold(largest);
        ShopOverlayViewController* shop = openShop("setShopAmountLimit(shop, 2147483648)");
        ASSERT_NE(shop, nullptr);
        Item* potion = ItemLibrary::sharedLibrary()->itemForKey("potion");
        ASSERT_NE(potion, nullptr);
        KFArray stock;
        stock.addObject(potion);
        shop->setItems(stock);
        KFDictionary* held = dictionaryFromJSON("{\"items\": [{\"item\": \"potion\", \"count\": " +
                                                std::to_string(row.held) + "}]}");
        bag()->restoreState(held);
        held->release();
        ASSERT_EQ(bag()->countOfItem(potion), row.held);
        ASSERT_GT(shop->unitPrice(potion), 0);
        s32 offered = row.held == 0 ? largest / shop->unitPrice(potion) : row.offered;
        chooseRow(shop, false, 0);
        if (row.held == largest) {
            // A panel offering none would buy nothing and say nothing: it stays shut, and says why.
            EXPECT_FALSE(panelShown(shop, "purchaseView"));
            EXPECT_EQ(topTextbox(), "No room in the bag for Potion!");
            mGame->dismissAllViewControllers(false);
            continue;
        }
        ASSERT_TRUE(panelShown(shop, "purchaseView"));
        AmountView* picker = shop->purchaseAmountView();
        EXPECT_EQ(picker->maximum(), offered);
        picker->setAmount(largest);
        settle();
        EXPECT_EQ(picker->amount(), offered);
        EXPECT_LE(picker->tableView()->numberOfRows(), 100);
        picker->changeAmountBy(-1);
        EXPECT_EQ(picker->amount(), std::max(offered - 1, 0));
        mGame->dismissAllViewControllers(false);
        bag()->removeAllItems();
    }
}

// Opened from the mode selector, each list has its first item selected, so the first Return
// acts on an item and never on the sell list's organize header.
TEST_F(ShopOverlayViewControllerTest, EachListOpensWithItsFirstItemSelected) {
    bag()->addItem(mTonic);
    ShopOverlayViewController* shop = openShop();
    ASSERT_NE(shop, nullptr);
    tap(shop, "buyItemsButton");
    EXPECT_EQ(selectedRow(shop), 0);
    press("negative");
    tap(shop, "sellItemsButton");
    EXPECT_EQ(selectedRow(shop), 1) << "row 0 is the organize header";
    press("positive");
    EXPECT_TRUE(panelShown(shop, "sellView")) << "Return at once offers the first item for sale";
}

TEST_F(ShopOverlayViewControllerTest, SellingPaysTheSellPriceRefusesTreasuresAndKeepsALastRow) {
    for (Item* item : {mRelic, mTonic, mTonic, mBlade})
        bag()->addItem(item);
    ShopOverlayViewController* shop = openShop();
    ASSERT_NE(shop, nullptr);
    // Row 0 is the organize header: the relic is row 1.
    chooseRow(shop, true, 1);
    ASSERT_TRUE(panelShown(shop, "sellView"));
    press("positive");
    EXPECT_EQ(topTextbox(), "You can't sell that, it's too important!");
    EXPECT_EQ(bag()->countOfItem(mRelic), 1);
    mGame->dismissViewController(mGame->topChildViewController(), false);
    press("negative");
    EXPECT_FALSE(panelShown(shop, "sellView"));
    EXPECT_EQ(selectedRow(shop), 1);
    // Two tonics at 2: the picker offers both.
    press("down");
    press("positive");
    EXPECT_EQ(shop->saleAmountView()->maximum(), 2);
    press("up");
    EXPECT_EQ(labelText(shop, "sellPriceLabel"), "= 4G");
    press("positive");
    EXPECT_EQ(Party::sharedParty()->gold(), 104u);
    EXPECT_EQ(bag()->countOfItem(mTonic), 0);
    // The blade moved up into the kept row, the last; sold, the selection moves to the new
    // last row.
    EXPECT_EQ(selectedRow(shop), 2);
    press("positive");
    press("positive");
    EXPECT_EQ(bag()->countOfItem(mBlade), 0);
    EXPECT_EQ(Party::sharedParty()->gold(), 109u);
    EXPECT_EQ(list(shop)->numberOfRows(), 2);
    EXPECT_EQ(selectedRow(shop), 1);
    EXPECT_EQ(labelText(shop, "moneyView-label"), "109G");
    // Near the largest gold a sale offers only what the purse has room to pay for: with 11 of
    // room, two blades of 5 of the five held. With less room than one blade pays, it is refused.
    for (int i = 0; i < 5; i++)
        bag()->addItem(mBlade);
    Party::sharedParty()->setGold(Party::kMaximumGold - 11);
    tap(shop, "doneButton");
    chooseRow(shop, true, 2);
    ASSERT_TRUE(panelShown(shop, "sellView"));
    EXPECT_EQ(shop->saleAmountView()->maximum(), 2);
    press("up");
    EXPECT_EQ(labelText(shop, "sellPriceLabel"), "= 10G");
    press("positive");
    EXPECT_EQ(Party::sharedParty()->gold(), Party::kMaximumGold - 1);
    EXPECT_EQ(bag()->countOfItem(mBlade), 3);
    press("positive");
    EXPECT_FALSE(panelShown(shop, "sellView"));
    EXPECT_EQ(topTextbox(), "No room in the purse for more gold!");
    EXPECT_EQ(Party::sharedParty()->gold(), Party::kMaximumGold - 1);
    EXPECT_EQ(bag()->countOfItem(mBlade), 3);
}

TEST_F(ShopOverlayViewControllerTest, TheEquipPanelOpensOnlyForAWearerAndTwoWearersGetTheSelector) {
    // Nobody active can wear the tonic: straight back to the list.
    ShopOverlayViewController* shop = openShop();
    ASSERT_NE(shop, nullptr);
    chooseRow(shop, false, 0);
    press("positive");
    EXPECT_FALSE(panelShown(shop, "equipView"));
    // Harlo alone wears the blade at once.
    press("down");
    press("positive");
    press("positive");
    ASSERT_TRUE(panelShown(shop, "equipView"));
    press("positive");
    EXPECT_EQ(activeMember(0)->weapon(), mBlade);
    EXPECT_EQ(bag()->countOfItem(mBlade), 0) << "worn, not carried";
    EXPECT_EQ(mGame->topChildViewController(), shop);
    // With Pelkins beside him the selector asks who.
    mGame->dismissAllViewControllers(false);
    makeParty({"Gull", "Harlo", "Pelkins"}, 100);
    shop = openShop();
    ASSERT_NE(shop, nullptr);
    chooseRow(shop, false, 1);
    press("positive");
    ASSERT_TRUE(panelShown(shop, "equipView"));
    tap(shop, "equipButton");
    CombatantSelectorViewController* selector = top<CombatantSelectorViewController>();
    ASSERT_NE(selector, nullptr);
    EXPECT_EQ(selector->candidates().count(), 2u);
    settle();
    // Pelkins, the second candidate, is tapped in the selector's list.
    KUTableView* candidates = selector->combatantTableView();
    ASSERT_NE(candidates, nullptr);
    candidates->layoutIfNeeded();
    candidates->cellAtCoordinate(KUMakeTableCoordinate(1, 0), true)->activate();
    settle();
    EXPECT_EQ(mGame->topChildViewController(), shop);
    EXPECT_EQ(activeMember(1)->weapon(), nullptr);
    EXPECT_EQ(activeMember(2)->weapon(), mBlade);
    EXPECT_FALSE(panelShown(shop, "equipView"));
}

// The piece a bought one replaces goes back into the bag; a bag holding the most it can of that
// piece would lose it, so the wearer keeps it on, the bought piece stays in the bag, and the
// player is told. The same whether one wearer puts it on at once or the selector chose one.
TEST_F(ShopOverlayViewControllerTest, PuttingOnAPieceWhenTheBagIsFullOfTheWornOneLosesNothing) {
    const struct {
        std::vector<std::string> party;
        u32 wearer;
        const char* worn;
        const char* message;
    } cases[] = {
        {{"Harlo"}, 0, "sword", "No room in the bag for Bronze Sword!"},
        {{"Gull", "Harlo", "Pelkins"}, 2, "stick", "No room in the bag for Stick!"},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.worn);
        mGame->dismissAllViewControllers(false);
        makeParty(row.party, 100);
        Item* worn = ItemLibrary::sharedLibrary()->itemForKey(KFString(row.worn));
        ASSERT_NE(worn, nullptr);
        activeMember(row.wearer)->setWeapon(worn);
        ASSERT_EQ(activeMember(row.wearer)->weapon(), worn);
        KFDictionary* full =
            dictionaryFromJSON(std::string(R"({"items": [{"item": ")") + row.worn + R"(", "count": 2147483647}]})");
        bag()->restoreState(full);
        full->release();
        ShopOverlayViewController* shop = openShop();
        ASSERT_NE(shop, nullptr);
        chooseRow(shop, false, 1);
        press("positive");
        ASSERT_TRUE(panelShown(shop, "equipView"));
        tap(shop, "equipButton");
        if (row.party.size() > 1) {
            CombatantSelectorViewController* selector = top<CombatantSelectorViewController>();
            ASSERT_NE(selector, nullptr);
            settle();
            KUTableView* candidates = selector->combatantTableView();
            candidates->layoutIfNeeded();
            candidates->cellAtCoordinate(KUMakeTableCoordinate(1, 0), true)->activate();
        }
        settle();
        EXPECT_EQ(topTextbox(), row.message);
        EXPECT_EQ(activeMember(row.wearer)->weapon(), worn);
        EXPECT_EQ(bag()->countOfItem(worn), Inventory::kMaximumCount);
        EXPECT_EQ(bag()->countOfItem(mBlade), 1) << "bought and kept";
    }
}

// The list that comes back after Equip compares the row with what each member now wears.
TEST_F(ShopOverlayViewControllerTest, AfterEquippingTheComparisonMeasuresTheNewPiece) {
    ShopOverlayViewController* shop = openShop();
    ASSERT_NE(shop, nullptr);
    chooseRow(shop, false, 1);
    press("positive");
    EXPECT_EQ(labelText(shop, "combatant0RelativeStatsLabel"), "+9") << "before, Harlo holds nothing";
    ASSERT_TRUE(panelShown(shop, "equipView"));
    press("positive");
    ASSERT_EQ(activeMember(0)->weapon(), mBlade);
    EXPECT_EQ(selectedRow(shop), 1);
    EXPECT_EQ(labelText(shop, "combatant0RelativeStatsLabel"), "=0");
}

TEST_F(ShopOverlayViewControllerTest, NegativeStepsBackToTheModeSelectorThenLeavesAfterOnDismiss) {
    ShopOverlayViewController* shop = openShop();
    ASSERT_NE(shop, nullptr);
    EXPECT_TRUE(panelShown(shop, "modeSelectorView"));
    tap(shop, "sellItemsButton");
    EXPECT_FALSE(panelShown(shop, "modeSelectorView"));
    press("negative");
    EXPECT_TRUE(panelShown(shop, "modeSelectorView"));
    EXPECT_FALSE(shop->isShowingSellList());
    EXPECT_EQ(log(), "");
    step();
    writeFrame("shop-mode-selector.png");
    EXPECT_GT(brightestGrey(168, 2, 68, 16), 240) << "the money shows";
    press("negative");
    EXPECT_EQ(log(), "onDismiss:shown;");
    settle();
    EXPECT_EQ(mGame->childViewControllers()->count(), 0u);
}

TEST_F(ShopOverlayViewControllerTest, ShowShopTakesItemKeysAndNeedsAHost) {
    ASSERT_TRUE(run("shop = showShop('potion', 7, 'sword', 'nothing')\nr = shop ~= nil and 1 or 0"));
    EXPECT_EQ(maptest::luaNumber("r"), 1.0);
    ShopOverlayViewController* shop = top<ShopOverlayViewController>();
    ASSERT_NE(shop, nullptr);
    ASSERT_EQ(shop->stock()->items().count(), 2u);
    EXPECT_EQ(overlaytest::text(static_cast<Item*>(shop->stock()->items().objectAtIndex(1))->key()), "sword");
    GameViewController::setSharedController(nullptr);
    ASSERT_TRUE(run("r = showShop('potion') == nil and showInn(5) == nil and showPriest() == nil and 1 or 0"));
    EXPECT_EQ(maptest::luaNumber("r"), 1.0);
    GameViewController::setSharedController(mGame);
}

namespace {

// The village shop as the game runs it, played from the map with the keyboard, a pad or a
// finger: the Bronze Sword bought, and "Equip it now?" answered no.
class ShopEquipPanelPlayedTest : public PlayedGameTest {
protected:
    static ShopOverlayViewController* shop() { return overlay<ShopOverlayViewController>(); }
    static KUView* part(const char* objectID) { return shop() ? shop()->view()->viewWithObjectID(objectID) : nullptr; }
    static bool shown(const char* objectID) {
        KUView* panel = part(objectID);
        return panel && panel->alpha() == 1.0f && panel->isUserInputEnabled();
    }
    static Item* sword() { return ItemLibrary::sharedLibrary()->itemForKey(KFString("sword")); }
    static Combatant* member(u32 index) {
        return static_cast<Combatant*>(Party::sharedParty()->activeCombatants().objectAtIndex(index));
    }
    static u32 wearersOfTheSword() {
        u32 count = 0;
        const KFArray& members = Party::sharedParty()->activeCombatants();
        for (u32 i = 0; i < members.count(); i++)
            count += member(i)->weapon() == sword();
        return count;
    }
    void press(handtest::Hand& hand, handtest::Press what) {
        hand.press(what);
        frames(20);
    }
    // A finger on the middle of the view, as the application hands it a tap.
    void tap(KUView* view) {
        ASSERT_NE(view, nullptr);
        KFPoint middle =
            view->convertPointToView(KFMakePoint(view->size().width / 2, view->size().height / 2), nullptr);
        KolvexApplication* application = KolvexApplication::sharedApplication();
        application->touchBegan(7, 0, 1, nullptr, middle.x, middle.y);
        application->touchEnded(7, 0, middle.x, middle.y);
        frames(20);
    }
    // From the map into the shop, onto "Buy", the sword (the list's second row) chosen and one
    // bought: the equip panel asks, its Equip button framed.
    void buyTheSword(handtest::Hand& hand) {
        ScriptHandler scripts(nullptr);
        ASSERT_TRUE(scripts.runScript(KFString("openVillageShop()"), nullptr));
        frames(60);
        ASSERT_NE(shop(), nullptr);
        for (int i = 0; i < 8 && firstResponder() != part("buyItemsButton"); i++)
            press(hand, i < 4 ? handtest::Press::Down : handtest::Press::Up);
        ASSERT_EQ(firstResponder(), part("buyItemsButton"));
        press(hand, handtest::Press::Confirm);
        press(hand, handtest::Press::Down);
        ASSERT_EQ(shop()->buyTable()->tableView(), part("itemsView-tableView"));
        press(hand, handtest::Press::Confirm);
        ASSERT_TRUE(shown("purchaseView"));
        press(hand, handtest::Press::Confirm);
        ASSERT_TRUE(shown("equipView"));
        ASSERT_EQ(firstResponder(), part("equipButton"));
    }
};

} // namespace

// "Later" is the equip panel's no, and every way the player says no to a panel answers it: the
// cancel key, the pad's cancel button, "Later" itself on keys or under a finger (no panel of the
// game takes a tap beside it for no). The sword stays in the bag, nobody wears it, the list comes
// back with the keys on it, and the shop is then left with the cancel key as ever.
TEST_F(ShopEquipPanelPlayedTest, EveryWayOfSayingNoToEquipItNowAnswersLater) {
    enum Way { CancelKey, PadCancel, LaterOnKeys, LaterTapped };
    const struct {
        const char* name;
        bool pad;
        Way way;
    } rows[] = {{"Escape", false, CancelKey},
                {"the pad's cancel button", true, PadCancel},
                {"Right to Later, then Return", false, LaterOnKeys},
                {"a finger on Later", false, LaterTapped}};
    std::unique_ptr<handtest::Hand> keys(handtest::newHand(false));
    ASSERT_NO_FATAL_FAILURE(startNewGame(*keys));
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        std::unique_ptr<handtest::Hand> pad(row.pad ? handtest::newHand(true) : nullptr);
        handtest::Hand& hand = row.pad ? *pad : *keys;
        Party* party = Party::sharedParty();
        party->inventory()->removeAllItems();
        member(0)->unequipItemOfType(sword()->type());
        party->setGold(500);
        ASSERT_NO_FATAL_FAILURE(buyTheSword(hand));
        ASSERT_EQ(party->inventory()->countOfItem(sword()), 1) << "bought";
        s64 gold = party->gold();
        switch (row.way) {
        case CancelKey:
        case PadCancel:
            press(hand, handtest::Press::Cancel);
            break;
        case LaterOnKeys:
            press(hand, handtest::Press::Right);
            ASSERT_EQ(firstResponder(), part("notNowButton"));
            press(hand, handtest::Press::Confirm);
            break;
        case LaterTapped:
            ASSERT_NO_FATAL_FAILURE(tap(part("notNowButton")));
            break;
        }
        EXPECT_FALSE(shown("equipView")) << "answered";
        EXPECT_EQ(wearersOfTheSword(), 0u) << "nothing equipped";
        EXPECT_EQ(party->inventory()->countOfItem(sword()), 1) << "the sword in the bag";
        EXPECT_EQ(party->gold(), gold) << "paid once";
        EXPECT_EQ(firstResponder(), part("itemsView-tableView")) << "the keys on the list";
        EXPECT_FALSE(shop()->isShowingSellList());
        for (int i = 0; i < 4 && shop(); i++)
            press(hand, handtest::Press::Cancel);
        EXPECT_EQ(shop(), nullptr) << "the shop left with the cancel key";
        // The shopkeeper's farewell, read.
        for (int i = 0; i < 4 && !onMap(); i++)
            press(hand, handtest::Press::Confirm);
        ASSERT_TRUE(framesUntil(onMap, 120)) << "the map comes back";
    }
}

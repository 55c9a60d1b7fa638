/*
 * Checks the village's shops, inn and priest through the Lua functions that open them. The first
 * test calls each opener, inspects the overlay on top of the game, and answers with a key to see
 * what the trader says next. The second reads the village map itself, collects the functions its
 * traders call on touch, and confirms that both village scripts define them.
 */
#include <gtest/gtest.h>

#include <string>

#include "game/menus/InnOverlayViewController.h"
#include "game/menus/PriestOverlayViewController.h"
#include "game/menus/ShopOverlayViewController.h"
#include "foundation/KFPropertyList.h"
#include "game/rules/Inventory.h"
#include "support/ShopTestSupport.h"
#include "support/ScriptStateTestSupport.h"

using namespace shoptest;

namespace {

// The village's traders as its map objects call them: the script module the village script
// imports, run over the running game.
class VillageShopContentTest : public GameOverlayTest {
protected:
    void SetUp() override {
        GameOverlayTest::SetUp();
        // The 100 is the party's gold, from which the inn takes its price below.
        makeParty({"Harlo"}, 100);
        ScriptHandler::loadScript("VillageShop.lua");
    }
    // Joins the item keys in stock order with commas, so that one comparison covers both content
    // and order.
    std::string stockKeys(ShopOverlayViewController* shop) {
        std::string keys;
        const KFArray& items = shop->stock()->items();
        for (u32 i = 0; i < items.count(); i++)
            keys += (i ? "," : "") + overlaytest::text(static_cast<Item*>(items.objectAtIndex(i))->key());
        return keys;
    }
};

} // namespace

TEST_F(VillageShopContentTest, EachTraderOpensItsOverlayAndAnswersItsCues) {
    ASSERT_TRUE(run("openVillageShop()"));
    ShopOverlayViewController* shop = top<ShopOverlayViewController>();
    ASSERT_NE(shop, nullptr);
    EXPECT_EQ(stockKeys(shop), "potion,sword,warpFeather");
    EXPECT_EQ(shop->priceMultiplier(), 1.0f);
    Item* sword = static_cast<Item*>(shop->stock()->items().objectAtIndex(1));
    EXPECT_TRUE(activeMember(0)->canEquip(sword)) << "the hero can wear the sword on sale";
    settle();
    press("negative");
    EXPECT_EQ(topTextbox(), "Shopkeeper: Come again!");
    // Clears the shop and its farewell, so that the next trader's overlay is the one found on top.
    mGame->dismissAllViewControllers(false);

    ASSERT_TRUE(run("openMerchantStall()"));
    shop = top<ShopOverlayViewController>();
    ASSERT_NE(shop, nullptr);
    EXPECT_EQ(shop->priceMultiplier(), 1.5f);
    EXPECT_EQ(shop->amountLimit(), 5u);
    mGame->dismissAllViewControllers(false);

    ASSERT_TRUE(run("openVillageInn()"));
    InnOverlayViewController* inn = top<InnOverlayViewController>();
    ASSERT_NE(inn, nullptr);
    EXPECT_EQ(inn->roomPrice(), 10);
    settle();
    press("positive");
    // 100 gold less the room price of 10.
    EXPECT_EQ(Party::sharedParty()->gold(), 90u);
    EXPECT_EQ(topTextbox(), "Innkeeper: Good morning! Sleep well?");
    mGame->dismissAllViewControllers(false);

    ASSERT_TRUE(run("openVillagePriest()"));
    ASSERT_NE(top<PriestOverlayViewController>(), nullptr);
    settle();
    press("negative");
    settle();
    EXPECT_EQ(mGame->childViewControllers()->count(), 0u) << "nothing to say after a declined recording";
}

TEST_F(VillageShopContentTest, TheTradersOnTheVillageMapCallFunctionsBothChaptersDefine) {
    std::string path = std::string(KVX_SOURCE_DIR) + "/resources/game/DerwentVillage.ktilemap";
    KFData* bytes = KFData::dataWithContentsOfFile(KFString(path.c_str()));
    ASSERT_NE(bytes, nullptr);
    KFDictionary* tileMap = dictionaryWithPropertyListData(bytes);
    bytes->release();
    ASSERT_NE(tileMap, nullptr);
    // The path is map, then assets, then each asset's "scripts" and its "onTouch" entry. An asset
    // without either yields an empty string, which matches neither word below.
    KFArray* assets = static_cast<KFArray*>(static_cast<KFDictionary*>(tileMap->objectForKey("map"))->objectForKey("assets"));
    ASSERT_NE(assets, nullptr);
    std::vector<std::string> calls;
    for (u32 i = 0; i < assets->count(); i++) {
        KFDictionary* asset = static_cast<KFDictionary*>(assets->objectAtIndex(i));
        KFDictionary* scripts = static_cast<KFDictionary*>(asset->objectForKey("scripts"));
        KFObject* touch = scripts ? scripts->objectForKey("onTouch") : nullptr;
        std::string code = touch ? overlaytest::text(touch->description()) : "";
        // Keeps the name before the bracket, so "openVillageInn()" is stored as "openVillageInn".
        if (code.find("Village") != std::string::npos || code.find("Merchant") != std::string::npos)
            calls.push_back(code.substr(0, code.find('(')));
    }
    // The names are copied into strings, so the map data can go before they are used.
    tileMap->release();
    EXPECT_EQ(calls.size(), 4u);
    for (const char* script : {"DerwentVillage.lua", "Pelkins1_DerwentVillage.lua"}) {
        ScriptHandler::loadScript(script);
        for (const std::string& function : calls) {
            // An undefined name has the Lua type "nil", which sets r to 0 instead of raising an
            // error, and the message below can then name the script and the function.
            ASSERT_TRUE(run("r = type(" + function + ") == 'function' and 1 or 0"));
            EXPECT_EQ(maptest::luaNumber("r"), 1.0) << script << ": " << function;
        }
    }
}

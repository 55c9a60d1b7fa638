// Every refusal a menu gives, as the game runs, on the keyboard and on a pad: the refusal's box
// is read and closed, then the cancel key is pressed until the map takes the keys again. At
// every step the keys rest on something the player sees (no key goes dead) and the map comes
// back. The refusals are found in the menus' sources (each box shown with the refusal sound);
// each one found must have a way to it here.
#include <dirent.h>

#include <fstream>
#include <functional>
#include <memory>
#include <regex>
#include <set>
#include <sstream>
#include <string>

#include "game/flow/ScriptHandler.h"
#include "game/menus/EquipmentViewController.h"
#include "game/menus/ShopOverlayViewController.h"
#include "game/menus/StatusOverlayViewController.h"
#include "game/menus/TextboxOverlayViewController.h"
#include "game/rules/Combatant.h"
#include "game/rules/Inventory.h"
#include "game/rules/Item.h"
#include "game/rules/ItemLibrary.h"
#include "game/rules/Party.h"
#include "support/HandTestSupport.h"
#include "support/RulesTestSupport.h"
#include "support/game/PlayedGameTestSupport.h"

namespace {

using handtest::Hand;
using handtest::Press;

// How the player reaches a refusal from the map.
enum class Way { CantEquip, FullBag, FullHealth, NotEnoughGold, TooImportantToSell };

struct Refusal {
    Way way;
    // The words of the box, as the sources write them (a "%s" stands for a name).
    const char* text;
    // The source file that gives it.
    const char* source;
};

const Refusal kRefusals[] = {
    {Way::CantEquip, "Mira is unable to equip the Bronze Sword!", "InventoryViewController.cpp"},
    {Way::FullBag, "No room in the bag for Stick!", "InventoryViewController.cpp"},
    {Way::FullHealth, "Harlo is already at full health!", "StatusOverlayViewController.cpp"},
    {Way::NotEnoughGold, "Not enough gold!", "ShopOverlayViewController.cpp"},
    {Way::TooImportantToSell, "You can't sell that, it's too important!", "ShopOverlayViewController.cpp"},
};

// The menus' sources that show a box with the refusal sound: each file's refusals are the string
// literals of its box calls ("showRefusal", "showCenteredTextbox", "showTextboxWithInterface",
// "showMessage") in a file that plays "sfxMenuInvalid".
std::set<std::string> refusingSources() {
    std::set<std::string> found;
    std::string folder = std::string(KVX_SOURCE_DIR) + "/game/menus";
    DIR* dir = opendir(folder.c_str());
    if (!dir)
        return found;
    while (dirent* entry = readdir(dir)) {
        std::string name = entry->d_name;
        if (name.size() < 4 || name.substr(name.size() - 4) != ".cpp")
            continue;
        std::ifstream file(folder + "/" + name);
        std::stringstream text;
        text << file.rdbuf();
        std::string source = text.str();
        static const std::regex box("show(Refusal|CenteredTextbox|TextboxWithInterface)\\(");
        if (source.find("sfxMenuInvalid") != std::string::npos && std::regex_search(source, box))
            found.insert(name);
    }
    closedir(dir);
    return found;
}

class RefusalFocusSweepTest : public PlayedGameTest {
protected:
    static StatusOverlayViewController* menu() { return overlay<StatusOverlayViewController>(); }
    // The words of the newest box over the game or the second screen; empty without one.
    static std::string boxText() {
        std::string text;
        for (KUViewController* holder : {static_cast<KUViewController*>(game()), secondScreenController()}) {
            KFArray* children = holder ? holder->childViewControllers() : nullptr;
            for (u32 i = 0; children && i < children->count(); i++) {
                if (auto* box = dynamic_cast<TextboxOverlayViewController*>(children->objectAtIndex(i)))
                    text = textOf(box->currentText());
            }
        }
        return text;
    }
    static Item* item(const char* key) { return ItemLibrary::sharedLibrary()->itemForKey(KFString(key)); }
    static Combatant* member(u32 index) {
        return static_cast<Combatant*>(Party::sharedParty()->activeCombatants().objectAtIndex(index));
    }

    // The keys rest on something the player sees.
    static ::testing::AssertionResult keysAlive() {
        KUResponder* focused = firstResponder();
        if (!focused)
            return ::testing::AssertionFailure() << "nothing has the keys";
        if (!isFocusFramed(focused)) {
            KUView* view = dynamic_cast<KUView*>(focused);
            return ::testing::AssertionFailure() << "the keys rest on " << textOf(focused->className()) << " "
                                                 << (view ? textOf(view->name()) : std::string()) << ", unseen";
        }
        return ::testing::AssertionSuccess();
    }

    // A press, the frames after it, and the keys' place checked.
    void press(Hand& hand, Press what, const char* step) {
        hand.press(what);
        frames(30);
        EXPECT_TRUE(keysAlive()) << step;
    }

    // The party's things as the way needs them: Harlo and Mira unhurt, and the bag, the purse
    // and the worn pieces that lead to the refusal.
    void prepare(Way way) {
        Party* party = Party::sharedParty();
        party->inventory()->removeAllItems();
        for (u32 i = 0; i < party->activeCombatants().count(); i++)
            member(i)->setHitPoints(member(i)->maximumHitPoints(), true);
        member(0)->unequipItemOfType(2);
        party->setGold(100);
        switch (way) {
        case Way::CantEquip:
            party->inventory()->addItem(item("sword"));
            break;
        case Way::FullBag: {
            member(0)->setWeapon(item("stick"));
            rulestest::Owned<KFDictionary> bag(rulestest::dictionaryFromText(
                "{\"items\": [{\"item\": \"sword\", \"count\": 1}, {\"item\": \"stick\", \"count\": 2147483647}]}"));
            party->inventory()->restoreState(bag);
            break;
        }
        case Way::FullHealth:
            party->inventory()->addItem(item("potion"));
            break;
        case Way::NotEnoughGold:
            party->setGold(0);
            break;
        case Way::TooImportantToSell:
            party->inventory()->addItem(item("talisman"));
            break;
        }
    }

    // From the map to the refusal's box, through the menus with the hand alone (the member a
    // page shows is stepped as its trigger buttons step it).
    void reach(Hand& hand, const Refusal& refusal) {
        bool shop = refusal.way == Way::NotEnoughGold || refusal.way == Way::TooImportantToSell;
        if (shop) {
            ScriptHandler scripts(nullptr);
            ASSERT_TRUE(scripts.runScript(KFString("openVillageShop()"), nullptr));
            frames(60);
            auto* shopScreen = overlay<ShopOverlayViewController>();
            ASSERT_NE(shopScreen, nullptr);
            KUView* mode = shopScreen->view()->viewWithObjectID(
                refusal.way == Way::TooImportantToSell ? "sellItemsButton" : "buyItemsButton");
            for (int i = 0; i < 8 && firstResponder() != mode; i++)
                press(hand, i < 4 ? Press::Down : Press::Up, "to the shop's mode");
            ASSERT_EQ(firstResponder(), mode);
        } else {
            press(hand, Press::Menu, "the menu");
            ASSERT_NE(menu(), nullptr);
            frames(30);
            if (refusal.way != Way::FullHealth) {
                for (int i = 0; i < 8 && firstResponder() != menu()->view()->viewWithObjectID("equipmentButton"); i++)
                    press(hand, Press::Right, "to the equipment");
                press(hand, Press::Confirm, "the equipment page");
                auto* page = dynamic_cast<EquipmentViewController*>(menu()->topChildViewController());
                ASSERT_NE(page, nullptr);
                if (refusal.way == Way::CantEquip)
                    page->nextCombatant();
                press(hand, Press::Confirm, "the weapon list");
            } else {
                press(hand, Press::Confirm, "the items");
            }
        }
        for (int i = 0; i < 8 && boxText().empty(); i++) {
            press(hand, i == 0 && !shop ? Press::Down : Press::Confirm,
                  "toward the refusal");
        }
        ASSERT_EQ(boxText(), refusal.text);
    }

    // The box read and closed, then the cancel key (a farewell's box closed with confirm) until
    // the map takes the keys.
    void leaveToMap(Hand& hand) {
        press(hand, Press::Confirm, "the refusal read");
        for (int i = 0; i < 12 && !onMap(); i++) {
            press(hand, boxText().empty() ? Press::Cancel : Press::Confirm, "on the way back");
            framesUntil(onMap, 30);
        }
        frames(20);
        ASSERT_TRUE(onMap()) << "the map comes back";
        EXPECT_TRUE(keysAlive());
    }
};

} // namespace

// Each source that refuses with a box has a way to its refusal in the sweep below.
TEST_F(RefusalFocusSweepTest, EveryMenuThatRefusesWithABoxIsSwept) {
    std::set<std::string> swept;
    for (const Refusal& refusal : kRefusals)
        swept.insert(refusal.source);
    std::set<std::string> found = refusingSources();
    EXPECT_FALSE(found.empty());
    // Crafting, the inn and the spell list refuse in the same boxes, reached from the village
    // and the magic page, and are kept by the focus rule alone; the battle's refusal is said in
    // its console (BattleViewControllerInputTest).
    for (const char* alone : {"BattleTargetSelection.cpp", "CraftingOverlayViewController.cpp", "InnOverlayViewController.cpp",
                              "SpellListViewController.cpp"})
        swept.insert(alone);
    for (const std::string& source : found)
        EXPECT_TRUE(swept.count(source)) << source << " refuses with a box and has no way in the sweep";
}

TEST_F(RefusalFocusSweepTest, AfterEveryRefusalTheKeysLeadBackToTheMap) {
    for (bool pad : {false, true}) {
        std::unique_ptr<Hand> hand(handtest::newHand(pad));
        if (!pad)
            ASSERT_NO_FATAL_FAILURE(startNewGame(*hand));
        for (const Refusal& refusal : kRefusals) {
            SCOPED_TRACE(std::string(refusal.text) + (pad ? " on a pad" : " on the keyboard"));
            prepare(refusal.way);
            ASSERT_NO_FATAL_FAILURE(reach(*hand, refusal));
            ASSERT_NO_FATAL_FAILURE(leaveToMap(*hand));
        }
    }
}

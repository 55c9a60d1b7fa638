// A bag holding the most it can of an item, and a purse holding the most gold it can, met
// every way an item or gold comes in: in the demo village (its chests, its pick-up, Wren's
// gift, its shop), on the equipment page, after a battle, in a steal, and through every
// script function. Each way keeps its source (the chest closed, the enemy's item, the
// pieces for sale) and tells the player, or the script, that there was no room.
// The ways are read from the code where they can be: every script function is tried, and
// every source file that adds to an inventory or to the gold must be a row here. After each,
// the game's next save reads back whole.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "foundation/KFData.h"
#include "foundation/KFPropertyList.h"
#include "game/flow/GameSaveData.h"
#include "game/flow/GameSaveKeeper.h"
#include "game/flow/ScriptFunctionLibrary.h"
#include "game/flow/ScriptHandler.h"
#include "game/menus/EquipmentViewController.h"
#include "game/menus/ListOverlayViewController.h"
#include "game/menus/ShopOverlayViewController.h"
#include "game/menus/TextboxOverlayViewController.h"
#include "game/rules/Battle.h"
#include "game/rules/BattleCombatants.h"
#include "game/rules/BattleCommand.h"
#include "game/rules/BattleCommandHandler.h"
#include "game/rules/BattleFinishCommand.h"
#include "game/rules/BattleResult.h"
#include "game/rules/BattleTextCommand.h"
#include "game/rules/Inventory.h"
#include "game/rules/Item.h"
#include "game/rules/ItemLibrary.h"
#include "game/rules/RandomSource.h"
#include "game/rules/Spell.h"
#include "game/rules/SpellLibrary.h"
#include "game/world/Actor.h"
#include "game/world/RunningGame.h"
#include "support/MapTestSupport.h"
#include "support/MenuTestSupport.h"
#include "support/RulesTestSupport.h"
#include "support/ScriptStateTestSupport.h"
#include "support/StatusMenuTestSupport.h"

namespace {

using menutest::text;

const s32 kMostItems = Inventory::kMaximumCount;
const u32 kMostGold = Party::kMaximumGold;

struct Spot {
    float x;
    float y;
};
// Where the village's things stand (resources/game/DerwentVillage.ktilemap); the player faces
// each from the tile below.
const Spot kReplicatorChest = {8, 1};
const Spot kWren = {11, 1};
const Spot kGoldChest = {26, 12};
const Spot kHerb = {7, 18};

Item* item(const char* key) {
    return ItemLibrary::sharedLibrary()->itemForKey(KFString(key));
}

Inventory* bag() {
    return Party::sharedParty()->inventory();
}

s32 held(const char* key) {
    return bag()->countOfItem(item(key));
}

// The bag holding the most it can of the item, as a save may have it; the rest stays.
void fill(const char* key) {
    KFDictionary state = bag()->stateDictionary();
    KFArray* entries = static_cast<KFArray*>(state.objectForKey("items"));
    KFDictionary* entry = new KFDictionary();
    entry->setStringForKey(KFString(key), "item");
    entry->setIntForKey(kMostItems, "count");
    entries->addObject(entry);
    entry->release();
    bag()->restoreState(&state);
    ASSERT_EQ(held(key), kMostItems);
}

// What a way in did: whether its source still has what it offered, and what the player (or
// the script) was told.
struct Outcome {
    bool sourceKept;
    std::string told;
};

class FullBagAndPurseTest : public menutest::VillageMenuTest {
protected:
    // The village save with the villager's stroll already seen, so that the player may act.
    const char* saveFixture() const override { return "game/flow/full-bag-village.json"; }
    void TearDown() override {
        RandomSource::setSharedSource(nullptr);
        menutest::VillageMenuTest::TearDown();
    }

    bool run(const std::string& code) {
        ScriptHandler handler(nullptr);
        return handler.runScript(KFString(code.c_str()), nullptr);
    }
    // The text box shown last, over the game or the second screen; "<none>" without one.
    std::string shownText() const {
        for (KUViewController* host : {static_cast<KUViewController*>(mSecondScreen->controller),
                                       static_cast<KUViewController*>(mGame)}) {
            KFArray* children = host->childViewControllers();
            for (u32 i = children ? children->count() : 0; i > 0; i--) {
                if (auto* box = dynamic_cast<TextboxOverlayViewController*>(children->objectAtIndex(i - 1)))
                    return text(box->currentText());
            }
        }
        return "<none>";
    }
    void closeOverlays() {
        mSecondScreen->controller->dismissAllViewControllers(false);
        mGame->dismissAllViewControllers(false);
        step(30);
    }
    // The player put on the tile below the thing, facing it, presses "positive" on the pad.
    void touch(Spot spot) {
        closeOverlays();
        mGame->mapActors()->playerActor()->setLocation(spot.x, spot.y + 1, 0);
        mGame->mapActors()->playerActor()->setDirection(0, -1, 0);
        makeFirstResponder(mSecondScreen->pad);
        press("positive");
        step(30);
    }
    bool variableSet(const char* key) const {
        return GameVariables::sharedGameVariables()->variableForKey(KFString(key)) != nullptr;
    }
    ShopOverlayViewController* openShop() {
        closeOverlays();
        EXPECT_TRUE(run("showShop('potion', 'sword')"));
        step(30);
        return top<ShopOverlayViewController>();
    }

    // A battle over: the leader beside a bat that drops the item and leaves the gold; the lines
    // the finish queued.
    std::vector<std::string> spoils(Item* drop, s32 gold) {
        Battle* battle = new Battle();
        std::string bat =
            "{\"name\": \"Bat\", \"maximumHitPoints\": 30, \"goldReward\": " + std::to_string(gold) + "}";
        Combatant* enemy = rulestest::combatantFromText(bat);
        battle->combatants()->addPartyMember(member(0), nullptr);
        battle->combatants()->addEnemy(enemy, nullptr);
        if (drop)
            battle->addItem(drop);
        BattleCommandHandler* handler = battle->commandHandler();
        // A line in front holds the rest in the queue.
        BattleTextCommand* waiting = new BattleTextCommand(handler, "waiting", 0);
        handler->addCommand(waiting);
        waiting->release();
        BattleFinishCommand* finish = new BattleFinishCommand(handler, 0);
        finish->execute();
        std::vector<std::string> lines;
        for (u32 i = 0; i < handler->queue().count(); i++) {
            if (auto* line = dynamic_cast<BattleTextCommand*>(handler->queue().objectAtIndex(i)))
                lines.push_back(text(line->text()));
        }
        finish->release();
        handler->removeAllCommands();
        battle->end();
        battle->release();
        enemy->release();
        return lines;
    }
    // The game's next save, written by the game and read back as Continue reads it after a
    // restart: "" when it loads, with the gold and the item's count as the party has them.
    std::string nextSaveAfterARestart(const char* key) {
        KFData* bytes = mGame->saveKeeper()->updatedSaveData(0, nullptr, KFString(""));
        KFDictionary* read = bytes ? dictionaryWithPropertyListData(bytes) : nullptr;
        std::string outcome = !read ? "<unreadable>" : text(GameSaveData(read).damagedPart());
        if (outcome.empty()) {
            menutest::Owned<Party> again(new Party());
            again->restoreState(GameSaveData(read).party());
            if (again->gold() != Party::sharedParty()->gold())
                outcome = "gold " + std::to_string(again->gold());
            else if (again->inventory()->countOfItem(item(key)) != held(key))
                outcome = std::string(key) + " " + std::to_string(again->inventory()->countOfItem(item(key)));
        }
        if (read)
            read->release();
        if (bytes)
            bytes->release();
        return outcome;
    }
    static bool saidOnce(const std::vector<std::string>& lines, const std::string& line) {
        return std::count(lines.begin(), lines.end(), line) == 1;
    }
};

// Every file under game/ whose code calls the pattern (its comments left out).
std::set<std::string> filesCalling(const std::regex& pattern) {
    std::set<std::string> found;
    std::string root = std::string(KVX_SOURCE_DIR) + "/";
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root + "game")) {
        std::string path = entry.path().string();
        if (entry.path().extension() != ".cpp")
            continue;
        std::ifstream file(path);
        std::string line;
        while (std::getline(file, line)) {
            std::string code = line.substr(0, line.find("//"));
            if (std::regex_search(code, pattern)) {
                found.insert(path.substr(root.size()));
                break;
            }
        }
    }
    return found;
}

// The names of the script functions that, given the argument, raise what is measured: each
// called once, from the same start. They are called with no game running, so that none of them
// saves, quits or opens a screen: the functions that give items and gold need no game.
std::vector<std::string> scriptFunctionsThatRaise(const char* argument, const std::function<s64()>& measure,
                                                  const std::function<void()>& reset) {
    RunningGame* game = RunningGame::current();
    RunningGame::setCurrent(nullptr);
    std::vector<std::string> found;
    u32 count = 0;
    const ScriptFunctionLibrary::Entry* entries = ScriptFunctionLibrary::entries(&count);
    for (u32 i = 0; i < count; i++) {
        if (!entries[i].function)
            continue;
        reset();
        s64 before = measure();
        ScriptHandler handler(nullptr);
        std::string call = std::string("pcall(") + entries[i].name + ", " + argument + ")";
        handler.runScript(KFString(call.c_str()), nullptr);
        if (measure() > before)
            found.push_back(entries[i].name);
    }
    RunningGame::setCurrent(game);
    return found;
}

} // namespace

// Every way an item comes into the bag, with the bag holding the most it can of that item.
TEST_F(FullBagAndPurseTest, EveryWayIntoAFullBagKeepsItsSourceAndSaysThereIsNoRoom) {
    ASSERT_TRUE(mGame->mapActors()->playerActor());
    struct Way {
        const char* name;
        // The source files this way passes, as the code scan below finds them.
        std::vector<const char*> files;
        const char* item;
        std::function<Outcome()> enter;
        const char* told;
    };
    const Way ways[] = {
        {"the chest by the crafting corner",
         {"resources/game/Treasure.lua"},
         "crafting_replicator",
         [&] {
             touch(kReplicatorChest);
             std::string told = shownText();
             // Room made again, the chest still opens.
             bag()->removeItem(item("crafting_replicator"));
             touch(kReplicatorChest);
             return Outcome{held("crafting_replicator") == kMostItems && shownText() == "Found Replicator!",
                            told};
         },
         "No room in the bag for Replicator!"},
        {"the herb by the southern houses",
         {"resources/game/MapObjects.lua"},
         "antidote",
         [&] {
             touch(kHerb);
             std::string told = shownText();
             bag()->removeItem(item("antidote"));
             touch(kHerb);
             return Outcome{held("antidote") == kMostItems && shownText() == "Found Antidote!", told};
         },
         "No room in the bag for Antidote!"},
        {"Wren's gift",
         {"resources/game/VillageCrafting.lua"},
         "antidote",
         [&] {
             // The list takes the keys of a connected controller.
             menutest::ScopedController pad;
             touch(kWren);
             EXPECT_TRUE(top<ListOverlayViewController>()) << "she offers her basket";
             press("positive");
             step(30);
             return Outcome{!variableSet("village.wrenGift"), shownText()};
         },
         "Wren: Your bag is full, $name. Come back for it."},
        {"the shop's purchase",
         {"game/menus/ShopOverlayViewController.cpp"},
         "potion",
         [&] {
             u32 gold = Party::sharedParty()->gold();
             ShopOverlayViewController* shop = openShop();
             EXPECT_TRUE(shop);
             if (!shop)
                 return Outcome{false, "<no shop>"};
             shop->itemChosen(shop->buyTable(), item("potion"));
             step(30);
             bool closed = shop->view()->viewWithObjectID("purchaseView")->alpha() == 0.0f;
             return Outcome{closed && Party::sharedParty()->gold() == gold, shownText()};
         },
         "No room in the bag for Potion!"},
        {"the equipment page's Optimize",
         {"game/menus/EquipmentViewController.cpp", "game/rules/Combatant.cpp"},
         "stick",
         [&] {
             closeOverlays();
             bag()->addItem(item("sword"));
             EXPECT_TRUE(openMenu());
             pressButton("equipmentButton");
             step(30);
             auto* page = dynamic_cast<EquipmentViewController*>(menu()->topChildViewController());
             EXPECT_TRUE(page);
             if (!page)
                 return Outcome{false, "<no page>"};
             page->performAction(page->view()->viewWithObjectID("optimizeButton"),
                                 KUControlEventPerformAction);
             step(30);
             bool kept = member(0)->weapon() == item("stick") && held("sword") == 1;
             return Outcome{kept, shownText()};
         },
         "No room in the bag for Stick!"},
        {"the spoils of a battle",
         {"game/rules/BattleFinishCommand.cpp"},
         "potion",
         [&] {
             std::vector<std::string> lines = spoils(item("potion"), 0);
             std::string told = saidOnce(lines, "The party found a Potion, but the bag is full!")
                                    ? "The party found a Potion, but the bag is full!"
                                    : (lines.empty() ? "<none>" : lines.back());
             // Nothing to keep the drop in once the battle is over: the line says where it went.
             return Outcome{!saidOnce(lines, "The party found a Potion!"), told};
         },
         "The party found a Potion, but the bag is full!"},
        {"a steal",
         {"game/rules/Spell.cpp", "game/rules/Combatant.cpp"},
         "potion",
         [&] {
             RandomSource* rolls = new rulestest::ScriptedRandomSource();
             RandomSource::setSharedSource(rolls);
             rolls->release();
             menutest::Owned<Combatant> bat(rulestest::combatantFromText(
                 R"({"name": "Bat", "maximumHitPoints": 30, "items": [{"item": "potion", "stealRate": 0.5}]})"));
             Spell* steal = SpellLibrary::sharedLibrary()->spellForKey(KFString("thief_steal"));
             BattleResult result = steal->apply(member(0), bat.get(), nullptr);
             result.source = member(0);
             Battle* battle = new Battle();
             battle->combatants()->addPartyMember(member(0), nullptr);
             battle->combatants()->addEnemy(bat.get(), nullptr);
             BattleCommand command(battle->commandHandler());
             command.setSourceCombatant(member(0));
             command.setTargetCombatant(bat.get());
             KFArray* lines = command.textCommandsForResult(result);
             std::string told = "<none>";
             for (u32 i = 0; i < lines->count(); i++) {
                 std::string line = text(static_cast<BattleTextCommand*>(lines->objectAtIndex(i))->text());
                 if (line.find("Potion") != std::string::npos)
                     told = line;
             }
             lines->release();
             battle->end();
             battle->release();
             RandomSource::setSharedSource(nullptr);
             return Outcome{bat->items()->countOfItem(item("potion")) == 1, told};
         },
         "Harlo found a Potion, but the bag is full!"},
    };
    std::set<std::string> named;
    for (const Way& way : ways) {
        SCOPED_TRACE(way.name);
        named.insert(way.files.begin(), way.files.end());
        fill(way.item);
        u32 total = bag()->count();
        Outcome outcome = way.enter();
        EXPECT_TRUE(outcome.sourceKept);
        EXPECT_EQ(outcome.told, way.told);
        EXPECT_EQ(held(way.item), kMostItems);
        EXPECT_LE(bag()->count(), total + 1) << "nothing else came in";
        EXPECT_EQ(nextSaveAfterARestart(way.item), "");
        closeOverlays();
        bag()->removeAllItems();
    }

    // Every script function that gives an item: none is named here, each is found by trying
    // them all on an empty bag. At the limit each gives nothing and answers false.
    auto potions = [] { return s64(held("potion")); };
    std::vector<std::string> givers =
        scriptFunctionsThatRaise("'potion'", potions, [] { bag()->removeAllItems(); });
    EXPECT_FALSE(givers.empty()) << "at least giveItem";
    for (const std::string& giver : givers) {
        SCOPED_TRACE(giver);
        closeOverlays();
        bag()->removeAllItems();
        fill("potion");
        ASSERT_TRUE(run("answer = " + giver + "('potion')"));
        EXPECT_EQ(maptest::luaString("answer"), "<nil>") << "an answer that is a boolean";
        ASSERT_TRUE(run("answer = tostring(" + giver + "('potion'))"));
        EXPECT_EQ(maptest::luaString("answer"), "false");
        EXPECT_EQ(held("potion"), kMostItems);
        EXPECT_EQ(nextSaveAfterARestart("potion"), "");
    }
    named.insert("game/flow/ScriptRuleFunctions.cpp");

    // Every source file that adds to an inventory is a row above, or one of these, which add to
    // no party's bag or only give back what just left it.
    const std::set<std::string> others = {
        "game/rules/Inventory.cpp", // the operation itself, and a stock or loot list filled whole
        "game/rules/Battle.cpp",    // the battle's list of drops, put into the bag by the finish
        "game/rules/Party.cpp",     // an older save's list, read whole when the game loads
        "game/menus/CraftingOverlayViewController.cpp", // crafting and the replicator refuse first
        "game/menus/WarpOverlayViewController.cpp",     // the unused Warp Feather that just left the bag
        "game/menus/OptionsViewController.cpp",         // the cheat menu: refused with the invalid sound
    };
    for (const std::string& file : filesCalling(std::regex("addItem\\s*\\("))) {
        if (file.compare(0, 5, "game/") == 0 && !named.count(file) && !others.count(file))
            ADD_FAILURE() << file << " adds items: a way into the bag missing from the table";
    }
}

// Every way gold comes into the purse, with the purse nearly or wholly full.
TEST_F(FullBagAndPurseTest, EveryWayIntoAFullPurseKeepsItsSourceAndSaysThereIsNoRoom) {
    ASSERT_TRUE(mGame->mapActors()->playerActor());
    Party* party = Party::sharedParty();
    struct Way {
        const char* name;
        std::vector<const char*> files;
        u32 gold;
        std::function<Outcome()> enter;
        const char* told;
        u32 goldAfter;
    };
    const Way ways[] = {
        {"the chest of gold by the square",
         {"resources/game/Treasure.lua"},
         kMostGold - 10,
         [&] {
             touch(kGoldChest);
             std::string told = shownText();
             party->setGold(kMostGold - 25);
             touch(kGoldChest);
             bool opened = shownText() == "Found 25 gold!" && party->gold() == kMostGold;
             party->setGold(kMostGold - 10);
             return Outcome{opened, told};
         },
         "No room in the purse for 25 gold!",
         kMostGold - 10},
        {"a sale at the shop",
         {"game/menus/ShopOverlayViewController.cpp"},
         kMostGold - 29,
         [&] {
             bag()->addItem(item("sword"));
             ShopOverlayViewController* shop = openShop();
             EXPECT_TRUE(shop);
             if (!shop)
                 return Outcome{false, "<no shop>"};
             // The Bronze Sword sells for 30: one more than the purse has room for.
             shop->itemChosen(shop->sellTable(), item("sword"));
             step(30);
             bool closed = shop->view()->viewWithObjectID("sellView")->alpha() == 0.0f;
             return Outcome{closed && held("sword") == 1, shownText()};
         },
         "No room in the purse for more gold!",
         kMostGold - 29},
        {"the spoils of a battle",
         {"game/rules/BattleFinishCommand.cpp"},
         kMostGold - 10,
         [&] {
             std::vector<std::string> lines = spoils(nullptr, 50);
             const char* left = "The purse is full: 40 gold pieces were left behind!";
             return Outcome{true, saidOnce(lines, left) ? left : (lines.empty() ? "<none>" : lines.back())};
         },
         "The purse is full: 40 gold pieces were left behind!",
         kMostGold},
    };
    std::set<std::string> named;
    for (const Way& way : ways) {
        SCOPED_TRACE(way.name);
        named.insert(way.files.begin(), way.files.end());
        party->setGold(way.gold);
        Outcome outcome = way.enter();
        EXPECT_TRUE(outcome.sourceKept);
        EXPECT_EQ(outcome.told, way.told);
        EXPECT_EQ(party->gold(), way.goldAfter);
        EXPECT_EQ(nextSaveAfterARestart("potion"), "");
        closeOverlays();
        bag()->removeAllItems();
    }

    // Every script function that gives gold, found by trying them all: "giveGold", and
    // "takeGold" of a negative amount. With 10 of room, 50 goes in not at all: false.
    std::vector<std::string> givers = scriptFunctionsThatRaise(
        "50", [party] { return s64(party->gold()); }, [party] { party->setGold(100); });
    std::vector<std::string> takers = scriptFunctionsThatRaise(
        "-50", [party] { return s64(party->gold()); }, [party] { party->setGold(100); });
    EXPECT_FALSE(givers.empty()) << "at least giveGold";
    EXPECT_FALSE(takers.empty()) << "at least takeGold of a negative amount";
    for (const auto& calls : {std::make_pair(givers, "50"), std::make_pair(takers, "-50")}) {
        for (const std::string& giver : calls.first) {
            SCOPED_TRACE(giver + "(" + calls.second + ")");
            party->setGold(kMostGold - 10);
            ASSERT_TRUE(run("answer = tostring(" + giver + "(" + calls.second + "))"));
            EXPECT_EQ(maptest::luaString("answer"), "false");
            EXPECT_EQ(party->gold(), kMostGold - 10);
            EXPECT_EQ(nextSaveAfterARestart("potion"), "");
        }
    }
    named.insert("game/flow/ScriptRuleFunctions.cpp");

    // Every source file that changes the gold is a row above, or one of these, which only take
    // gold, or restore it whole from a save.
    const std::set<std::string> others = {
        "game/rules/Party.cpp",                    // the operation itself, and a save's gold read back
        "game/rules/Battle.cpp",                   // the battle's tally, paid out by the finish
        "game/flow/GameSaveData.cpp",              // the gold a death costs
        "game/menus/InnOverlayViewController.cpp", // the price of a room
        "game/menus/OptionsViewController.cpp",    // the cheat menu: refused with the invalid sound
    };
    for (const std::string& file : filesCalling(std::regex("(add|set)Gold\\s*\\("))) {
        if (file.compare(0, 5, "game/") == 0 && !named.count(file) && !others.count(file))
            ADD_FAILURE() << file << " changes the gold: a way into the purse missing from the table";
    }
}

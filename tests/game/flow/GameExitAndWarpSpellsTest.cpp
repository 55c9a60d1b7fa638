/*
 * Checks the exit and warp spells against a running game: when each may be cast, what a refusal
 * shows, and what happens to the item and the open overlays. The fixture writes a small map to
 * disk with edited JSON properties and opens it through the game, so each rule is driven by map
 * data and by the shared party's bag. A recording second screen stands in for the overlay host,
 * and its controller has to be stepped together with the game before closed overlays are counted.
 * The shared game controller, the shared party and the second screen are state common to the
 * cases, so they are reset between steps.
 */
#include <gtest/gtest.h>

#include <string>

#include "game/flow/ScriptWorldTestSupport.h"
#include "game/menus/TextboxOverlayViewController.h"
#include "game/menus/WarpOverlayViewController.h"
#include "game/rules/BattleResult.h"
#include "game/rules/ExitAndWarpSpells.h"
#include "game/rules/Inventory.h"
#include "game/rules/Item.h"
#include "ui/KUButton.h"
#include "game/flow/GameViewControllerTestSupport.h"

using scriptworldtest::ScriptWorldTest;

namespace {

class GameExitAndWarpSpellsTest : public ScriptWorldTest {
protected:
    Item* item(const char* key) { return ItemLibrary::sharedLibrary()->itemForKey(key); }
    Inventory* bag() { return Party::sharedParty()->inventory(); }
    Actor* addPlayer() {
        // The actor is looked up by the same script name, p, that this line assigns. The check is
        // an EXPECT because gtest's ASSERT macros compile only in functions returning void.
        EXPECT_TRUE(run("p = spawnActor('Harlo', 2, 2) setPlayerActor(p)"));
        return actorNamed("p");
    }
    // Reopens the test map with its entry changed by the JSON replacements.
    void reopenMap(const std::string& from, const std::string& to, const char* name = "Cabin01.ktilemap") {
        std::string properties = scriptworldtest::kMapProperties;
        // A non-empty text to replace must occur word for word in the properties: otherwise find
        // gives npos and replace throws std::out_of_range. An empty one opens the map with its
        // properties unchanged.
        if (!from.empty())
            properties.replace(properties.find(from), from.size(), to);
        KFDictionary* entry = scriptworldtest::dictionaryFromJSON(properties);
        // A failed ASSERT leaves this helper only; the calling test goes on with whatever map was
        // open before.
        ASSERT_TRUE(entry);
        std::string path = mFolder.file(name);
        // The 96 tiles are 12 times 8, so the vector's length has to change along with either
        // dimension.
        ASSERT_TRUE(maptest::writeMap(path, 12, 8, 16, std::vector<u8>(96, 1), entry));
        entry->release();
        Map* map = new Map(KFString(path.c_str()));
        mGame->opening()->openMap(map);
        map->release();
    }
    // Frames of the game and of the second screen's controller, which the application steps.
    void stepBoth(gametest::RecordingSecondScreen& second, float seconds) {
        // The count is cut to whole frames: 0.5 seconds gives 30 rounds, each stepping the second
        // screen's controller and view before the game.
        for (int i = 0; i < int(seconds * 60); i++) {
            second.controller->update(overlaytest::kStep);
            second.controller->view()->update(overlaytest::kStep);
            step();
        }
    }
    std::string topText(KUViewController* host) {
        // A host without children and a top child of another kind both end as "<no box>", since
        // dynamic_cast gives null for either.
        auto* box = dynamic_cast<TextboxOverlayViewController*>(host->topChildViewController());
        return box ? maptest::text(box->currentText()) : "<no box>";
    }
};

} // namespace

TEST_F(GameExitAndWarpSpellsTest, WarpingIsForbiddenByTheTwoItemsAndTheMap) {
    const struct {
        const char* name;
        const char* held;
        int map;  // 0 none, 1 allows, 2 forbids
        bool game;
        bool expected;
    } cases[] = {
        {"no game", nullptr, 1, false, false},
        {"a talisman", "talisman", 1, true, false},
        {"pirate soda", "pirateSoda", 1, true, false},
        {"no map", nullptr, 0, true, true},
        {"a map that forbids it", nullptr, 2, true, false},
        {"a map that allows it", nullptr, 1, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The bag belongs to the shared party and outlives a row; without this the talisman would
        // still be there to refuse the warp in the pirate soda row.
        bag()->removeAllItems();
        if (c.held)
            bag()->addItem(item(c.held));
        // Value 1 replaces the text with itself, so the map opens as written; value 2 turns
        // canWarp to false. The null map of value 0 is expected to leave warping allowed.
        if (c.map == 0)
            mGame->opening()->openMap(nullptr);
        else
            reopenMap("\"canWarp\": true", c.map == 1 ? "\"canWarp\": true" : "\"canWarp\": false");
        // The shared controller is taken away only after the map is open and is put back below, so
        // the next row starts with a game again.
        if (!c.game)
            GameViewController::setSharedController(nullptr);
        EXPECT_EQ(canCastWarp(), c.expected);
        GameViewController::setSharedController(mGame);
    }
}

// A refused warp shows why on the overlay host and gives nothing back: the use that failed
// kept its item.
TEST_F(GameExitAndWarpSpellsTest, ARefusedWarpSaysWhyAndReturnsNothing) {
    gametest::RecordingSecondScreen second;
    bag()->addItem(item("talisman"));
    bag()->addItem(item("pirateSoda"));
    // Both forbidding items are in the bag, and the single text expected below fixes which refusal
    // is shown. The total taken here would reveal an item wrongly handed back, whatever its kind.
    u32 before = bag()->count();
    EXPECT_FALSE(castWarp(item("warpFeather")));
    EXPECT_EQ(topText(second.controller), "The power of the voidstone nullifies the spell.");
    second.controller->dismissAllViewControllers(false);
    EXPECT_EQ(bag()->count(), before);
    EXPECT_EQ(bag()->countOfItem(item("warpFeather")), 0);
}

// Used from the bag, the feather is spent while the list is up and comes back once it is left.
TEST_F(GameExitAndWarpSpellsTest, AWarpItemIsSpentOnTheListAndReturnedWhenItIsLeft) {
    gametest::RecordingSecondScreen second;
    Combatant* harlo = Party::sharedParty()->combatantWithIdentifier("Harlo");
    harlo->setParty(Party::sharedParty());
    bag()->addItem(item("warpFeather"));
    BattleResult used = harlo->useItem(item("warpFeather"), harlo);
    // The use counts as a success once the list is up, before any destination is picked.
    EXPECT_TRUE(used.succeeded);
    auto* warp = dynamic_cast<WarpOverlayViewController*>(second.controller->topChildViewController());
    ASSERT_TRUE(warp);
    EXPECT_EQ(warp->item(), item("warpFeather"));
    EXPECT_EQ(bag()->countOfItem(item("warpFeather")), 0);
    // The done button's event is handed straight to the controller. The overlay is gone only after
    // some frames, so the half second is stepped before the bag is counted again: 0 feathers while
    // the list is up, 1 afterwards.
    warp->performAction(warp->doneButton(), KUTableCellActivatedEvent);
    stepBoth(second, 0.5f);
    EXPECT_EQ(second.controller->topChildViewController(), nullptr);
    EXPECT_EQ(bag()->countOfItem(item("warpFeather")), 1);
    harlo->setParty(nullptr);
}

TEST_F(GameExitAndWarpSpellsTest, TheWarpListGoesOnTheSecondScreenAndClosesItsOverlays) {
    gametest::RecordingSecondScreen second;
    // A plain controller plays the open status menu. The test drops its own reference once the
    // host has presented it.
    KUViewController* status = new KUViewController();
    second.controller->presentViewController(status, false);
    status->release();
    EXPECT_TRUE(castWarp(nullptr));
    stepBoth(second, 0.5f);
    // Exactly one child means the status menu was closed and the list stayed; 2 would mean the
    // list was merely stacked on top.
    ASSERT_EQ(second.controller->childViewControllers()->count(), 1u);
    EXPECT_TRUE(dynamic_cast<WarpOverlayViewController*>(second.controller->topChildViewController()));
    second.controller->dismissAllViewControllers(false);
}

TEST_F(GameExitAndWarpSpellsTest, TheExitLeavesOnlyThroughAScriptThatChangesTheMapAndRuns) {
    const struct {
        const char* name;
        // The script is pasted into a JSON string, so its quotes are escaped twice: \\\" in the
        // source is \" in the JSON and a bare quote in the script.
        const char* exitScript;  // null: no default exit
        const char* file;
        bool expected;
        const char* text;
    } cases[] = {
        {"an exit that fails", "error(\\\"broken\\\") openMap(\\\"WorldMap\\\")", "Cabin01.ktilemap", false, "<no box>"},
        {"an exit without a map change", "x = 1", "Cabin01.ktilemap", false, "<no box>"},
        {"no exit in a dungeon", nullptr, "Cabin01.ktilemap", false, "A mysterious force blocks the exit!"},
        {"no exit on the world map", nullptr, "WorldTest.ktilemap", false,
         "There's no place to exit!  You're already as outside as you can possibly get!"},
        // Last: the map change it asks for goes on behind its shutter.
        {"a working exit", "openMap(\\\"WorldMap\\\", \\\"village\\\")", "Cabin01.ktilemap", true, "<no box>"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Removes the refusal box of the previous row, whose text would otherwise be read as this
        // row's answer.
        mGame->dismissAllViewControllers(false);
        // Has to match the exits entry of the map properties exactly, since reopenMap searches for
        // it. The working row builds the same text again and so keeps the entry as it is.
        std::string exits = "\"exits\": {\"default\": {\"script\": \"openMap(\\\"WorldMap\\\", \\\"village\\\")\"}}";
        std::string replacement = c.exitScript ? std::string("\"exits\": {\"default\": {\"script\": \"") + c.exitScript + "\"}}"
                                               : std::string("\"exits\": {}");
        reopenMap(exits, replacement, c.file);
        addPlayer();
        // Having a default exit is enough here: the two scripts that fail to leave still answer
        // true, and only castExit tells them apart from the working one.
        EXPECT_EQ(canCastExit(), c.exitScript != nullptr);
        // The exit closes the status menu on the second screen.
        gametest::RecordingSecondScreen second;
        KUViewController* status = new KUViewController();
        second.controller->presentViewController(status, false);
        status->release();
        EXPECT_EQ(castExit(), c.expected);
        stepBoth(second, 0.5f);
        // A refused or failed exit leaves the status menu standing, so one child remains; only the
        // working exit closes it.
        EXPECT_EQ(second.controller->childViewControllers()->count(), c.expected ? 0u : 1u);
        // Unlike the warp's refusal, the exit's text is looked for on the game's own controller,
        // not on the second screen.
        EXPECT_EQ(topText(mGame), c.text);
        second.controller->dismissAllViewControllers(false);
    }
    // Without a player actor both the question and the cast must answer false.
    mGame->mapActors()->setPlayerActor(nullptr, false);
    EXPECT_FALSE(canCastExit());
    EXPECT_FALSE(castExit());
}

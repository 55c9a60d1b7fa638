#pragma once
// A running game for the script functions on actors, paths, the party and the spells: the
// game view controller of the real interface as the window's root, a 12 × 8 map of 16-pixel
// tiles named "Cabin01" with paths and a default exit written for the test, a script of the
// test's own (which records the set-up calls of chests and doors), the real item library and
// a party of two active members and one in reserve. Lua chunks run through a script handler;
// frames step by sixtieths of a second.
#include <gtest/gtest.h>

#include <string>

#include "foundation/KFData.h"
#include "foundation/KFPropertyList.h"
#include "game/flow/GameViewController.h"
#include "game/flow/MapActors.h"
#include "game/flow/MapTransitions.h"
#include "game/flow/ScriptHandler.h"
#include "game/flow/ScriptObjectRegistry.h"
#include "game/flow/SecondScreen.h"
#include "game/rules/Combatant.h"
#include "game/rules/GameVariables.h"
#include "game/rules/ItemLibrary.h"
#include "game/rules/Party.h"
#include "game/world/Actor.h"
#include "game/world/Camera.h"
#include "game/world/Map.h"
#include "support/FileTestSupport.h"
#include "support/MapTestSupport.h"
#include "support/ScriptStateTestSupport.h"
#include "support/OverlayTestSupport.h"
#include "support/ScriptTestSupport.h"

namespace scriptworldtest {

// The map's own entry: two paths (points a tile apart on row 2, and a short one), a default
// exit whose code changes the map, warping allowed.
const char* const kMapProperties =
    "{\"script\": \"FuncTest.lua\", \"canWarp\": true,"
    " \"paths\": {\"row\": {\"loopCount\": 0, \"nodes\": [{\"x\": 1, \"y\": 2}, {\"x\": 7, \"y\": 2}]},"
    "            \"hop\": {\"loopCount\": 0, \"nodes\": [{\"x\": 2, \"y\": 5}, {\"x\": 4, \"y\": 5}]}},"
    " \"exits\": {\"default\": {\"script\": \"openMap(\\\"WorldMap\\\", \\\"village\\\")\"}}}";

// Records what the game handed to the map script's set-up functions.
const char* const kScript =
    "function describe(v) if v == nil then return 'nil' end\n"
    "  if type(v) == 'table' then return 'list' .. #v end return tostring(v) end\n"
    "function setTreasure(chest, id, item, amount, extra)\n"
    "  treasureCalls = (treasureCalls or 0) + 1\n"
    "  treasure = describe(id) .. '|' .. describe(item) .. '|' .. describe(amount) .. '|' .. describe(extra)\n"
    "  treasureChest = chest end\n"
    "function setDoor(door, key, more)\n"
    "  doorCalls = (doorCalls or 0) + 1 doorKey = describe(key) doorMore = describe(more) doorActor = door end\n";

inline KFDictionary* dictionaryFromJSON(const std::string& json) {
    KFData data(json.data(), u32(json.size()));
    return dictionaryWithPropertyListData(&data);
}

inline Combatant* newMember(const char* name) {
    KFDictionary* state = dictionaryFromJSON(std::string("{\"combatantID\": \"") + name + "\", \"name\": \"" + name +
                                             "\", \"displayName\": \"" + name + " the Bold\", \"actor\": \"Harlo\"," +
                                             " \"maximumHitPoints\": 10, \"hitPoints\": 10}");
    Combatant* member = new Combatant();
    member->restoreState(state);
    state->release();
    return member;
}

class ScriptWorldTest : public overlaytest::OverlayTest {
protected:
    void SetUp() override {
        OverlayTest::SetUp();
        // Menus go on the second screen when there is one; a test that wants one makes its own.
        mPreviousSecondScreen = SecondScreen::current();
        SecondScreen::setCurrent(nullptr);
        addSearchPathIfMissing(worldtest::fixtureFolder());
        mSearchPath = new maptest::ScopedSearchPath(mFolder.path());
        mFolder.write("FuncTest.lua", kScript);
        mFolder.write("Common.lua", "");
        GameVariables::sharedGameVariables()->removeAllVariables();
        ItemLibrary* items = new ItemLibrary((std::string(KVX_SOURCE_DIR) + "/resources/game/ItemLibrary.plist").c_str());
        ItemLibrary::setSharedLibrary(items);
        items->release();
        mGame = new GameViewController(KFString("Game"), nullptr, true, true);
        // After the game, which starts a party of its own.
        makeParty();
        openWindow(mGame);
        mGame->release();
        mGame->setPresentationView(mGame->view());
        mGame->viewWillAppear(false);
        makeFirstResponder(mGame);
        openTestMap();
    }
    void TearDown() override {
        mGame->dismissAllViewControllers(false);
        mGame->transitions()->setTransition(nullptr);
        GameViewController::setSharedController(nullptr);
        OverlayTest::TearDown();
        Party::setSharedParty(nullptr);
        ItemLibrary::setSharedLibrary(nullptr);
        GameVariables::sharedGameVariables()->removeAllVariables();
        delete mSearchPath;
        SecondScreen::setCurrent(mPreviousSecondScreen);
    }

    void makeParty() {
        Party* party = new Party();
        for (const char* name : {"Harlo", "Pelkins", "Mira"}) {
            Combatant* member = newMember(name);
            party->addCombatant(member, name[0] != 'M');
            member->release();
        }
        Party::setSharedParty(party);
        party->release();
    }
    void openTestMap() {
        std::string path = mFolder.file("Cabin01.ktilemap");
        KFDictionary* entry = dictionaryFromJSON(kMapProperties);
        bool written = maptest::writeMap(path, 12, 8, 16, std::vector<u8>(96, 1), entry);
        entry->release();
        ASSERT_TRUE(written);
        Map* map = new Map(KFString(path.c_str()));
        mGame->opening()->openMap(map);
        map->release();
        ASSERT_TRUE(mGame->mapActors()->map());
        ScriptHandler::loadScript("Unused.lua");
        ScriptHandler::loadScript("FuncTest.lua");
        // An empty map: the tests place the player and the others themselves.
        mGame->mapActors()->setPlayerActor(nullptr, false);
        mGame->mapActors()->removeAllCompanionActors();
        mGame->mapActors()->removeAllActors();
        mGame->camera()->setFollowingActor(nullptr);
    }

    bool run(const std::string& code) {
        ScriptHandler handler(nullptr);
        return handler.runScript(KFString(code.c_str()), nullptr);
    }
    // Runs the chunk and gives the global "r" as text.
    std::string result(const std::string& code) {
        EXPECT_TRUE(run(code)) << code << "\n" << mSink.joined();
        return maptest::luaString("r");
    }
    Actor* actorNamed(const char* global) {
        lua_State* state = ScriptHandler::luaState();
        lua_getglobal(state, global);
        KFObject* object = ScriptObjectRegistry::objectForHandle(lua_touserdata(state, -1));
        lua_pop(state, 1);
        return dynamic_cast<Actor*>(object);
    }

    TemporaryFolder mFolder;
    maptest::ScopedSearchPath* mSearchPath = nullptr;
    RecordingErrorSink mSink;
    GameViewController* mGame = nullptr;
    SecondScreen* mPreviousSecondScreen = nullptr;
};

} // namespace scriptworldtest

#pragma once
// Helpers for the tests of opening maps and spawning their objects: the recording maps of
// tests/fixtures/game/maps (made by the script beside them) findable by name, a party of
// named members, the calls a map script recorded, read back through "recorded", and a probe
// "describeActor" that set-up functions use to say how an actor looked when they got it.
#include <gtest/gtest.h>

#include <lua.hpp>

#include <string>
#include <vector>

#include "app/audio/AudioEngine.h"
#include "app/save/SaveManager.h"
#include "foundation/KFSettings.h"
#include "game/flow/GameViewControllerTestSupport.h"
#include "game/flow/MapActors.h"
#include "game/flow/ScriptHandler.h"
#include "game/flow/ScriptValueConversion.h"
#include "game/rules/Combatant.h"
#include "game/rules/Party.h"
#include "support/FileTestSupport.h"
#include "support/MapTestSupport.h"
#include "support/ScriptTestSupport.h"

namespace openingtest {

inline std::string mapFolder() {
    return std::string(KVX_FIXTURE_DIR) + "/game/maps";
}

// "<actor ID> map=<yes|no> cues=<n>", n counting the cues the fixtures' inline scripts use.
inline int describeActor(lua_State* state) {
    Actor* actor = scriptObjectAt<Actor>(state, 1);
    if (!actor) {
        lua_pushstring(state, "no actor");
        return 1;
    }
    int cues = 0;
    for (const char* cue : {"onSpawn", "onTouch", "on Touch"})
        cues += actor->scriptHandler()->recordForCue(KFString(cue)) ? 1 : 0;
    std::string text = worldtest::text(actor->actorID()) + " map=" + (actor->map() ? "yes" : "no") +
                       " cues=" + std::to_string(cues);
    lua_pushstring(state, text.c_str());
    return 1;
}

inline bool endsWith(const std::string& text, const std::string& suffix) {
    return text.size() >= suffix.size() && text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

inline std::vector<std::string> stringsOf(KFObject* list) {
    std::vector<std::string> strings;
    if (list && list->objectType() == KFObjectTypeArray) {
        KFArray* array = static_cast<KFArray*>(list);
        for (u32 i = 0; i < array->count(); i++)
            strings.push_back(worldtest::text(array->objectAtIndex(i)->description()));
    }
    return strings;
}

// A game of the real interface on the fixture maps, with a party of the members named, the
// setting for visible monsters on, and a fresh script state.
class MapOpeningTest : public gametest::GameTest {
protected:
    void SetUp() override {
        mSearchPath = new maptest::ScopedSearchPath(mapFolder());
        // A script file of none of the fixture maps: the first map opened starts a new state.
        ScriptHandler::loadScript(KFString("NoMapOfTheseTests.lua"));
        gametest::GameTest::SetUp();
        KFSettings* settings = KFSettings::sharedSettings();
        settings->setBoolForKey(true, KFString("visibleMonstersEnabled"));
        settings->setBoolForKey(true, KFString("16BitEnabled"));
        settings->setBoolForKey(false, KFString("cheatAutoBattle"));
        SaveManager::sharedManager()->setAutosave(nullptr);
        std::srand(7);
    }
    void TearDown() override {
        AudioEngine::sharedEngine()->stopMusic();
        SaveManager::sharedManager()->setAutosave(nullptr);
        mGame->mapActors()->removeAllActors();
        Party* party = new Party();
        Party::setSharedParty(party);
        party->release();
        gametest::GameTest::TearDown();
        delete mSearchPath;
    }

    // Active members restored from {"name", "actor"}, in order.
    void makeParty(const std::vector<std::string>& names) {
        Party* party = Party::sharedParty();
        for (const std::string& name : names) {
            KFDictionary state;
            state.setStringForKey(KFString(name.c_str()), KFString("name"));
            state.setStringForKey(KFString("Harlo"), KFString("actor"));
            Combatant* member = new Combatant();
            member->restoreState(&state);
            party->addCombatant(member, true);
            member->setParty(party);
            member->release();
        }
    }

    // A new map from the fixtures (caller owns), its script state given the probe.
    Map* newMap(const char* name) {
        Map* map = new Map(KFString(name));
        if (lua_State* state = ScriptHandler::luaState())
            lua_register(state, "describeActor", describeActor);
        return map;
    }
    // Sets script globals of the current state (the last map made).
    void run(Map* map, const char* code) { ASSERT_TRUE(map->scriptHandler()->runScript(KFString(code), nullptr)); }
    std::vector<std::string> recorded(Map* map) {
        KFObject* list = nullptr;
        map->scriptHandler()->callFunction(KFString("recorded"), nullptr, &list, true);
        std::vector<std::string> strings = stringsOf(list);
        if (list)
            list->release();
        return strings;
    }
    std::vector<std::string> actorIDs() {
        std::vector<std::string> ids;
        for (u32 i = 0; i < mGame->mapActors()->actors().count(); i++)
            ids.push_back(worldtest::text(static_cast<Actor*>(mGame->mapActors()->actors().objectAtIndex(i))->actorID()));
        return ids;
    }
    Actor* actorAt(u32 index) { return static_cast<Actor*>(mGame->mapActors()->actors().objectAtIndex(index)); }

    maptest::ScopedSearchPath* mSearchPath = nullptr;
    RecordingErrorSink mSink;
};

} // namespace openingtest

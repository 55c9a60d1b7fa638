#pragma once
// Helpers for the tests of the item table, the shop, the inn and the priest: items and party
// members made from property-list text, a shared party of them, and a running game view
// controller (with save data and the real interfaces) as the window's
// root, where scripts open the overlays; cues are answered by recording Lua functions.
#include <algorithm>
#include <string>
#include <vector>

#include <lua.hpp>

#include "foundation/KFData.h"
#include "foundation/KFPropertyList.h"
#include "game/flow/GameViewController.h"
#include "game/flow/GameViewControllerTestSupport.h"
#include "game/flow/MapActors.h"
#include "game/flow/MapTransitions.h"
#include "game/flow/ScriptHandler.h"
#include "game/menus/TextboxOverlayViewController.h"
#include "game/rules/Combatant.h"
#include "game/rules/GameVariables.h"
#include "game/rules/Item.h"
#include "game/rules/Party.h"
#include "game/world/Actor.h"
#include "game/world/Map.h"
#include "support/FileTestSupport.h"
#include "support/MapTestSupport.h"
#include "support/OverlayTestSupport.h"
#include "support/ScriptStateTestSupport.h"
#include "ui/KULabel.h"

namespace shoptest {

// A new dictionary (caller owns) from JSON text; an empty one when the text is no dictionary.
inline KFDictionary* dictionaryFromJSON(const std::string& json) {
    KFData data(json.data(), u32(json.size()));
    KFDictionary* dictionary = dictionaryWithPropertyListData(&data);
    EXPECT_NE(dictionary, nullptr) << json;
    return dictionary ? dictionary : new KFDictionary();
}

// A new item (caller owns) from the fields of a library entry.
inline Item* itemFromJSON(const char* key, const std::string& json) {
    KFDictionary* entry = dictionaryFromJSON(json);
    Item* item = new Item(KFString(key), entry);
    entry->release();
    return item;
}

// A new party member (caller owns) named and drawn as given.
inline Combatant* memberNamed(const std::string& name, int hitPoints = 30, int magicPoints = 10) {
    std::string json = "{\"combatantID\": \"" + name + "\", \"name\": \"" + name + "\", \"displayName\": \"" + name +
                       "\", \"actor\": \"Harlo\", \"maximumHitPoints\": " + std::to_string(hitPoints) +
                       ", \"maximumMagicPoints\": " + std::to_string(magicPoints) + "}";
    KFDictionary* state = dictionaryFromJSON(json);
    Combatant* member = new Combatant();
    member->restoreState(state);
    state->release();
    return member;
}

// A new shared party of the named active members and reserve, with the gold; returns it.
inline Party* makeParty(const std::vector<std::string>& active, s64 gold,
                        const std::vector<std::string>& reserve = {}) {
    Party* party = new Party();
    for (size_t i = 0; i < active.size() + reserve.size(); i++) {
        bool isActive = i < active.size();
        Combatant* member = memberNamed(isActive ? active[i] : reserve[i - active.size()]);
        party->addCombatant(member, isActive);
        member->setParty(party);
        member->release();
    }
    party->setGold(gold);
    Party::setSharedParty(party);
    party->release();
    return party;
}

inline Combatant* activeMember(u32 index) {
    return static_cast<Combatant*>(Party::sharedParty()->activeCombatants().objectAtIndex(index));
}

// The brightest grey level (the smallest channel) of the window's pixels in a rectangle of
// logical points (scale 2): white text gives 255, half-grey text about 128.
inline int brightestGrey(float x, float y, float width, float height) {
    int best = 0;
    for (int py = int(y * 2); py < int((y + height) * 2); py++) {
        for (int px = int(x * 2); px < int((x + width) * 2); px++) {
            Rgba p = readPixel(px, py);
            best = std::max(best, int(std::min({p.r, p.g, p.b})));
        }
    }
    return best;
}

// How many window pixels in a rectangle of logical points lie within ±tolerance of a colour.
inline int pixelsNear(float x, float y, float width, float height, int r, int g, int b, int tolerance = 8) {
    int count = 0;
    for (int py = int(y * 2); py < int((y + height) * 2); py++) {
        for (int px = int(x * 2); px < int((x + width) * 2); px++) {
            Rgba p = readPixel(px, py);
            if (std::abs(p.r - r) <= tolerance && std::abs(p.g - g) <= tolerance && std::abs(p.b - b) <= tolerance)
                count++;
        }
    }
    return count;
}

// Records every cue the overlays fire, in order, into the global "log"; "onDismiss" notes
// whether an overlay was still up when it ran.
const char* const kRecordingScript =
    "log = ''\n"
    "function note(entry) log = log .. entry .. ';' end\n"
    "function purchased(o, names) note('onPurchase:' .. tostring(names[1])) end\n"
    "function succeeded(o) note('onSuccess') end\n"
    "function cancelled(o) note('onCancel') end\n"
    "function dismissed(o) note(isOverlayVisible() and 'onDismiss:shown' or 'onDismiss:gone') end\n"
    "function follow(o)\n"
    "  setOverlayFunctionForCue(o, 'purchased', 'onPurchase')\n"
    "  setOverlayFunctionForCue(o, 'succeeded', 'onSuccess')\n"
    "  setOverlayFunctionForCue(o, 'cancelled', 'onCancel')\n"
    "  setOverlayFunctionForCue(o, 'dismissed', 'onDismiss')\n"
    "  return o\n"
    "end\n";

// The running game on the window (240 × 160 at scale 2), with a small save and a map of
// colour tiles under a player, and the recording script loaded.
class GameOverlayTest : public overlaytest::OverlayTest {
protected:
    void SetUp() override {
        OverlayTest::SetUp();
        addSearchPathIfMissing(worldtest::fixtureFolder());
        mSearchPath = new maptest::ScopedSearchPath(mFolder.path());
        mFolder.write("ShopRecording.lua", kRecordingScript);
        loadRecordingScript();
        worldtest::Owned<KFDictionary> save(gametest::newSave());
        mGame = new GameViewController(KFString("Game"), save.get(), true, false);
        openWindow(mGame);
        mGame->release();
        mGame->setPresentationView(mGame->view());
        mGame->viewWillAppear(false);
        makeFirstResponder(mGame);
    }
    void TearDown() override {
        mGame->dismissAllViewControllers(false);
        mGame->transitions()->setTransition(nullptr);
        GameViewController::setSharedController(nullptr);
        Party::setSharedParty(nullptr);
        GameVariables::sharedGameVariables()->removeAllVariables();
        OverlayTest::TearDown();
        delete mSearchPath;
    }
    // A map of colour tiles with the player standing on it (the place a priest records).
    void openMapWithPlayer(float x, float y) {
        std::string path = mFolder.file("Chapel.ktilemap");
        ASSERT_TRUE(gametest::writeColourMap(path, 12, 10, {{"Ground", gametest::filled(12, 10, 1)}}));
        Map* map = new Map(KFString(path.c_str()));
        mGame->opening()->openMap(map);
        map->release();
        Actor* player = new Actor(KFString("Harlo"));
        mGame->mapActors()->addActor(player);
        player->setLocation(x, y, 0);
        mGame->mapActors()->setPlayerActor(player, true);
        player->release();
    }
    // A fresh script state with the recording functions (opening a map replaces the state).
    // A state kept under the same file name may carry globals other tests set: another name
    // first forces a fresh one.
    void loadRecordingScript() {
        ScriptHandler::loadScript("NoSuchScript.lua");
        ScriptHandler::loadScript("ShopRecording.lua");
        ASSERT_TRUE(run("log = ''"));
    }
    bool run(const std::string& code) {
        ScriptHandler handler(nullptr);
        return handler.runScript(KFString(code.c_str()), nullptr);
    }
    std::string log() const { return maptest::luaString("log"); }
    template <class Overlay> Overlay* top() const {
        return dynamic_cast<Overlay*>(mGame->topChildViewController());
    }
    // The text of the text box on top, or "<none>".
    std::string topTextbox() const {
        TextboxOverlayViewController* box = top<TextboxOverlayViewController>();
        return box ? overlaytest::text(box->currentText()) : "<none>";
    }
    // Until every overlay's animation has ended.
    void settle() { stepFor(0.5f); }

    TemporaryFolder mFolder;
    maptest::ScopedSearchPath* mSearchPath = nullptr;
    GameViewController* mGame = nullptr;
};

} // namespace shoptest

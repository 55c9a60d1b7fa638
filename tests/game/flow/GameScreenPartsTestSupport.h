#pragma once
// Helpers for the tests of the game screen's parts (MapActors, PlayerMovement, GameSaveKeeper,
// ...) taken alone, without a game view controller: a plain map view of the world fixtures
// that hosts them in its place, answering each narrow interface the parts ask of a screen
// and noting what they asked.
#include <string>
#include <utility>
#include <vector>

#include "foundation/KFArray.h"
#include "foundation/KFString.h"
#include "foundation/KFVector3.h"
#include "game/flow/GameSaveHost.h"
#include "game/flow/MapActors.h"
#include "game/flow/MapActorsHost.h"
#include "game/flow/MapTransitionsHost.h"
#include "game/flow/PlayerMovement.h"
#include "game/flow/ScriptHandler.h"
#include "game/rules/CombatantListener.h"
#include "game/world/Actor.h"
#include "game/world/ActorDelegate.h"
#include "game/world/Camera.h"
#include "game/world/Map.h"
#include "game/world/TileMapViewController.h"
#include "support/MapTestSupport.h"
#include "support/WorldTestSupport.h"

namespace partstest {

struct OpenedMap {
    Map* map;
    std::string entrance;
    KFVector3 location;
};

// The map view of "MapScreen.kinterface" standing in for the game screen. Its parts are
// whichever a test makes (the screen does not own them); it records the words of each change of
// player the actors send it.
class PartsScreen : public TileMapViewController,
                    public MapActorsHost,
                    public MapTransitionsHost,
                    public GameSaveHost,
                    public ActorDelegate,
                    public CombatantListener {
public:
    PartsScreen() : TileMapViewController(worldtest::fixture("MapScreen.kinterface")), mCamera(new Camera()) {}
    PartsScreen(const PartsScreen&) = delete;
    PartsScreen& operator=(const PartsScreen&) = delete;
    ~PartsScreen() override { mCamera->release(); }

    Camera* camera() const override { return mCamera; }
    void playerActorWillChange() override {
        playerChanges.push_back({"will", actors ? actors->playerActor() : nullptr});
    }
    void playerActorDidChange(Actor* actor) override { playerChanges.push_back({"did", actor}); }
    void openMap(Map* map, const KFString& entrance, KFVector3 location) override {
        opened.push_back({map, worldtest::text(entrance), location});
        // As the game does, the old map's actors leave with it.
        if (actors) {
            actors->removeAllActors();
            actors->setMap(map);
        }
    }
    void resetControls() override { controlResets++; }
    void saveWillLoad() override { loadsPrepared++; }
    // The parts that hear the actors' steps (the player's walk) take them from the actors
    // themselves; the screen, the actors' delegate until then, lets them pass.
    void actorReachedTile(Actor*) override {}
    void actorDidStop(Actor*) override {}
    void combatantStatusDidChange(Combatant*, u32) override { memberChanges++; }
    void combatantHitPointsDidChange(Combatant*, s32) override { memberChanges++; }
    void combatantMagicPointsDidChange(Combatant*, s32) override { memberChanges++; }

    MapActors* actors = nullptr;
    // Each word of a change of player, in order: "will" with the player still standing (when the
    // screen knows its actors), "did" with the new one.
    std::vector<std::pair<std::string, Actor*>> playerChanges;
    std::vector<OpenedMap> opened;
    int controlResets = 0;
    int loadsPrepared = 0;
    int memberChanges = 0;

private:
    Camera* mCamera;
};

// What the map's recording script (the movement fixtures' MovementRecorder.lua) noted, in
// order.
inline std::vector<std::string> recordedCalls(Map* map) {
    std::vector<std::string> out;
    KFObject* result = nullptr;
    map->scriptHandler()->callFunction(KFString("recordedCalls"), nullptr, &result, true);
    if (KFArray* list = dynamic_cast<KFArray*>(result)) {
        for (u32 i = 0; i < list->count(); i++)
            out.push_back(worldtest::text(list->objectAtIndex(i)->description()));
    }
    if (result)
        result->release();
    return out;
}

// The screen's actors, made over it and handed to it.
inline MapActors* newActorsOn(PartsScreen* screen) {
    MapActors* actors = new MapActors(screen, screen, screen, screen);
    screen->actors = actors;
    return actors;
}

// An actor of the fixture sprite with the ID, on the actors' map at the tile.
inline Actor* addActorAt(MapActors* actors, const char* actorID, float x, float y) {
    Actor* actor = new Actor(KFString("Harlo"));
    actor->setActorID(KFString(actorID));
    actors->addActor(actor);
    actor->setLocation(x, y, 0);
    actor->release();
    return actor;
}

// The parts' tests: the stand-in screen, loaded, with its actors; the movement fixtures' folder
// (maps and their recording script) is searched. A test makes the other parts it needs and
// releases them before this tears down.
class PartsTest : public worldtest::WorldTest {
protected:
    void SetUp() override {
        WorldTest::SetUp();
        mSearchPath = new maptest::ScopedSearchPath(std::string(KVX_FIXTURE_DIR) + "/game/movement");
        mScreen = new PartsScreen();
        mScreen->view();
        mActors = newActorsOn(mScreen);
    }
    void TearDown() override {
        mActors->removeAllActors();
        mActors->setMap(nullptr);
        mActors->release();
        mScreen->release();
        delete mSearchPath;
    }
    // The fixtures' map of that file, on the actors (which hold it).
    void openFixtureMap(const char* file) {
        worldtest::Owned<Map> map(new Map(KFString(file)));
        mActors->setMap(map.get());
    }

    maptest::ScopedSearchPath* mSearchPath = nullptr;
    PartsScreen* mScreen = nullptr;
    MapActors* mActors = nullptr;
};

} // namespace partstest

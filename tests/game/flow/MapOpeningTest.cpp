// The opening of maps (MapOpening) as its hosts see it: the transitions and the save keeper
// reach the opening, not the screen, to open a map, to let go of the controls and to get ready
// for a save; a map taken in reaches every part that plays it and leaves them all as it goes;
// and the screen's first opening is the intro or the shutter. The steps of a whole opening are
// the opening's tests (GameViewControllerOpeningTest), over the same game.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "foundation/KFSettings.h"
#include "game/flow/GameFaces.h"
#include "game/flow/GameMiniMap.h"
#include "game/flow/GameSaveKeeper.h"
#include "game/flow/GameViewController.h"
#include "game/flow/GameViewControllerTestSupport.h"
#include "game/flow/MapActors.h"
#include "game/flow/MapOpening.h"
#include "game/flow/MapOpeningTestSupport.h"
#include "game/flow/MapRoof.h"
#include "game/flow/MapTransitions.h"
#include "game/flow/PlayerMovement.h"
#include "game/menus/MonologueViewController.h"
#include "game/world/Actor.h"
#include "game/world/Camera.h"
#include "game/world/Map.h"
#include "game/world/TransitionViewController.h"
#include "support/WorldTestSupport.h"

using namespace gametest;

namespace {

// The game of the opening's tests (a party of the members named, the settings as they leave
// them).
class MapOpeningTest : public openingtest::MapOpeningTest {
protected:
    // A town of two layers, the upper one the roofs, written once for the test.
    Map* newTown() {
        std::string path = mFolder.file("Town.ktilemap");
        if (!writeColourMap(path, 12, 10, {{"Ground", filled(12, 10, 1)}, {"Roof", filled(12, 10, 2)}}))
            return nullptr;
        return new Map(KFString(path.c_str()));
    }
    MapOpening* opening() const { return mGame->opening(); }
};

} // namespace

// What the opening's hosts ask of it, each through the interface its asker holds.
TEST_F(MapOpeningTest, TheHostsOperationsReachTheOpeningsParts) {
    const struct {
        const char* operation;
        std::function<void(GameViewController*)> arrange;
        std::function<void(GameViewController*)> ask;
        std::function<bool(GameViewController*)> done;
    } cases[] = {
        {"MapTransitionsHost::resetControls stops the party's running",
         [](GameViewController* game) {
             game->movement()->startRunning();
             ASSERT_TRUE(game->movement()->isRunning());
         },
         [](GameViewController* game) { static_cast<MapTransitionsHost*>(game->opening())->resetControls(); },
         [](GameViewController* game) { return !game->movement()->isRunning(); }},
        {"GameSaveHost::saveWillLoad reads the graphics mode the settings hold",
         [](GameViewController* game) {
             KFSettings::sharedSettings()->setBoolForKey(!game->faces()->is16BitEnabled(),
                                                         KFString("16BitEnabled"));
         },
         [](GameViewController* game) { static_cast<GameSaveHost*>(game->opening())->saveWillLoad(); },
         [](GameViewController* game) {
             return game->faces()->is16BitEnabled() ==
                        KFSettings::sharedSettings()->boolForKey("16BitEnabled") &&
                    game->isViewLoaded();
         }},
        {"GameSaveHost::saveWillLoad reads the other graphics mode too",
         [](GameViewController* game) {
             KFSettings::sharedSettings()->setBoolForKey(game->faces()->is16BitEnabled(),
                                                         KFString("16BitEnabled"));
             game->faces()->set16BitEnabled(!game->faces()->is16BitEnabled());
             KFSettings::sharedSettings()->setBoolForKey(!game->faces()->is16BitEnabled(),
                                                         KFString("16BitEnabled"));
         },
         [](GameViewController* game) { static_cast<GameSaveHost*>(game->opening())->saveWillLoad(); },
         [](GameViewController* game) {
             return game->faces()->is16BitEnabled() ==
                    KFSettings::sharedSettings()->boolForKey("16BitEnabled");
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.operation);
        openMapFile("Field.ktilemap", 12, 10, {{"Ground", filled(12, 10, 1)}});
        addPlayerAt(3, 4);
        c.arrange(mGame);
        c.ask(mGame);
        EXPECT_TRUE(c.done(mGame));
    }
}

// The transitions and the keeper open the map through the opening: the party stands where asked,
// else at the entrance, and the camera follows the player.
TEST_F(MapOpeningTest, AMapOpenedThroughEitherHostPlacesThePartyAndTheCamera) {
    worldtest::Owned<Map> town(newTown());
    ASSERT_NE(town.get(), nullptr);
    makeParty({"Harlo"});
    const struct {
        const char* host;
        std::function<void(Map*, KFVector3)> open;
    } hosts[] = {
        {"MapTransitionsHost",
         [this](Map* map, KFVector3 at) {
             static_cast<MapTransitionsHost*>(opening())->openMap(map, KFString(""), at);
         }},
        {"GameSaveHost",
         [this](Map* map, KFVector3 at) {
             static_cast<GameSaveHost*>(opening())->openMap(map, KFString(""), at);
         }},
    };
    for (const auto& host : hosts) {
        SCOPED_TRACE(host.host);
        opening()->openMap(nullptr);
        host.open(town.get(), KFMakeVector3(5, 6, 0));
        EXPECT_EQ(mGame->mapActors()->map(), town.get());
        Actor* placed = mGame->mapActors()->playerActor();
        ASSERT_NE(placed, nullptr);
        EXPECT_EQ(placed->location().x, 5.0f);
        EXPECT_EQ(placed->location().y, 6.0f);
        EXPECT_EQ(mGame->camera()->followingActor(), placed);
        EXPECT_EQ(mGame->tileMap(), town->tileMap());
    }
}

// The map taken in is the actors', the mini map's and the roof's; none keeps it once it goes.
TEST_F(MapOpeningTest, ATakenMapReachesEveryPartThatPlaysItAndLeavesThemAll) {
    worldtest::Owned<Map> town(newTown());
    ASSERT_NE(town.get(), nullptr);
    opening()->takeMap(town.get());
    EXPECT_EQ(mGame->mapActors()->map(), town.get());
    EXPECT_EQ(mGame->roof()->roofLayerIndex(), 1) << "the layer named Roof";
    opening()->takeMap(nullptr);
    EXPECT_EQ(mGame->mapActors()->map(), nullptr);
    EXPECT_LT(mGame->roof()->roofLayerIndex(), 0) << "no roof without a map";
    EXPECT_EQ(town->retainCount(), 1) << "only the test holds the map";
}

// An opening clears what the last map left in the views and parts before the new one comes.
TEST_F(MapOpeningTest, AnOpeningClearsWhatTheLastMapLeft) {
    openMapFile("Field.ktilemap", 12, 10, {{"Ground", filled(12, 10, 1)}});
    Actor* stranger = new Actor(KFString("Stranger"));
    mGame->mapActors()->addActor(stranger);
    stranger->release();
    mGame->miniMap()->setEnabled(false);
    mGame->setShakeMagnitude(3.0f, 2.0f);
    worldtest::Owned<Map> town(newTown());
    opening()->openMap(town.get());
    EXPECT_FALSE(mGame->mapActors()->actors().containsObject(stranger));
    EXPECT_TRUE(mGame->miniMap()->isEnabled());
    EXPECT_EQ(mGame->shakeMagnitude().x, 0.0f);
    EXPECT_EQ(mGame->shakeMagnitude().y, 0.0f);
}

// The screen's first opening: the shutter at once without intro lines; with them the monologue
// first, whose end (the opening is its delegate) opens the shutter.
TEST_F(MapOpeningTest, TheScreenOpensWithTheShutterOrAfterTheIntro) {
    opening()->openScreen();
    ASSERT_NE(mGame->transitions()->transition(), nullptr);
    mGame->transitions()->setTransition(nullptr);

    KFArray* lines = new KFArray();
    lines->addObject(KFString("Long ago..."));
    mGame->saveKeeper()->saveData()->setObjectForKey(lines, KFString("introText"));
    lines->release();
    opening()->openScreen();
    auto* monologue = dynamic_cast<MonologueViewController*>(mGame->topChildViewController());
    ASSERT_NE(monologue, nullptr);
    EXPECT_EQ(mGame->transitions()->transition(), nullptr) << "no shutter under the intro";
    opening()->monologueDidFinish(monologue);
    EXPECT_NE(mGame->transitions()->transition(), nullptr);
}

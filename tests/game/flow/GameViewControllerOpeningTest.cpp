/*
 * Checks what opening a map does to a running game. A typical test builds a map by name, may first
 * make a party or change a Lua variable or function of the map's script, calls openMap on the
 * game's opening object, and then reads the result from the actors, camera, music, weather,
 * counters or autosave. Calls made to the script come back through recorded() as strings in call
 * order. Several tests reach shared state such as the party, the settings, the image set or the
 * current game, so the order of setup and restoring matters.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "app/audio/AudioEngine.h"
#include "app/save/SaveManager.h"
#include "foundation/KFData.h"
#include "foundation/KFSettings.h"
#include "game/flow/GameScriptBridge.h"
#include "game/flow/MapActors.h"
#include "game/flow/MapOpeningTestSupport.h"
#include "game/flow/MapTransitions.h"
#include "game/flow/PlayerMovement.h"
#include "game/rules/GameVariables.h"
#include "game/rules/TextboxImageSet.h"
#include "game/world/Camera.h"
#include "game/world/EffectViewController.h"
#include "game/world/SnowEffectViewController.h"
#include "game/world/TileMapView.h"
#include "game/world/TransitionViewController.h"
#include "ui/KUScrollView.h"
#include "game/rules/RandomSource.h"

using namespace openingtest;
using worldtest::Owned;
using worldtest::text;

namespace {

// Fills x, y and z with the marker for a missing component, so openMap places the party by the
// entrance name it is given.
KFVector3 noLocation() {
    float none = MapTransitionsHost::kNoLocation;
    return KFMakeVector3(none, none, none);
}

} // namespace

class GameViewControllerOpeningTest : public MapOpeningTest {};

// Five calls are one onInitialize, one onEntrance and one onSpawn for each of the objects a, b and
// c. The size is asserted first because the checks below index the list directly.
TEST_F(GameViewControllerOpeningTest, TheScriptHearsInitializeThenEntranceThenEverySpawnCue) {
    Owned<Map> map(newMap("Opening"));
    mGame->opening()->openMap(map.get(), KFString("gate"), noLocation());
    std::vector<std::string> calls = recorded(map.get());
    ASSERT_EQ(calls.size(), 5u) << mSink.joined();
    EXPECT_EQ(calls[0], "onInitialize userdata");
    EXPECT_EQ(calls[1], "onEntrance userdata gate");
    // The spawn cues follow the actor list: the objects in the map's order.
    EXPECT_EQ(calls[2], "onSpawn a true");
    EXPECT_EQ(calls[3], "onSpawn b true");
    EXPECT_EQ(calls[4], "onSpawn c true");
    EXPECT_TRUE(mSink.reports.empty()) << mSink.joined();
}

TEST_F(GameViewControllerOpeningTest, TheCuesOfThePlayerAndOfTheOldMapAreCleared) {
    makeParty({"Harlo"});
    Owned<Map> first(newMap("Other"));
    mGame->opening()->openMap(first.get());
    Actor* oldPlayer = mGame->mapActors()->playerActor();
    ASSERT_NE(oldPlayer, nullptr);
    // The second opening replaces this actor, yet its handler is read afterwards. Holding it also
    // keeps its address from being reused, so the later comparison with the new player's pointer
    // means something.
    oldPlayer->retain();
    oldPlayer->scriptHandler()->setFunctionForCue(KFString("later"), KFString("onPathCompletion"), nullptr);
    first->scriptHandler()->setFunctionForCue(KFString("later"), KFString("onTransition"), nullptr);
    Owned<Map> second(newMap("Opening"));
    mGame->opening()->openMap(second.get());
    // The handlers are asked after the switch: a cue registered under "later" on either the old
    // player or the old map must have no record left.
    EXPECT_EQ(oldPlayer->scriptHandler()->recordForCue(KFString("onPathCompletion")), nullptr);
    EXPECT_EQ(first->scriptHandler()->recordForCue(KFString("onTransition")), nullptr);
    EXPECT_NE(mGame->mapActors()->playerActor(), oldPlayer);
    oldPlayer->release();
}

TEST_F(GameViewControllerOpeningTest, ThePartyStandsOnTheEntranceTileWithItsGroundAndTheCameraFollows) {
    makeParty({"Harlo", "Mira", "Tobin"});
    Owned<Map> map(newMap("Opening"));
    // An answer of false keeps a, b and c from spawning, so the actor list below holds the party
    // alone.
    run(map.get(), "initializeAnswer = false");
    mGame->opening()->openMap(map.get(), KFString("gate"), noLocation());
    Actor* player = mGame->mapActors()->playerActor();
    ASSERT_NE(player, nullptr);
    EXPECT_EQ(text(player->actorID()), "player");
    EXPECT_EQ(text(player->combatant()->name()), "Harlo");
    // Companions were added last to first, then the player: the player is drawn over them.
    EXPECT_EQ(actorIDs(), (std::vector<std::string>{"companion2", "companion1", "player"}));
    // The companion list keeps party order although the actor list runs backwards: with Harlo,
    // Mira and Tobin, index 0 here is Mira, while the first drawn actor is companion2.
    ASSERT_EQ(mGame->mapActors()->companions().count(), 2u);
    EXPECT_EQ(text(static_cast<Actor*>(mGame->mapActors()->companions().objectAtIndex(0))->combatant()->name()), "Mira");
    // The tile of "gate" is (3, 4). Companions must share the player's place and also take on its
    // ground, so the sliding state and the forest flag are checked on each actor and not just on
    // the leader.
    for (u32 i = 0; i < mGame->mapActors()->actors().count(); i++) {
        Actor* actor = actorAt(i);
        KFVector3 at = actor->location();
        EXPECT_EQ(at.x, 3.0f);
        EXPECT_EQ(at.y, 4.0f);
        EXPECT_TRUE(actor->isSliding()) << text(actor->actorID());
        EXPECT_TRUE(actor->movementFlags() & Actor::forestFlag) << text(actor->actorID());
        EXPECT_EQ(actor->map(), map.get());
    }
    EXPECT_EQ(mGame->camera()->followingActor(), player);
    KFVector3 camera = mGame->camera()->location();
    EXPECT_EQ(camera.x, 3.0f);
    EXPECT_EQ(camera.y, 4.0f);
}

// The entrance name is empty and the location complete, so (5, 6) alone decides the place. Neither
// ground state may appear there, on the player or on the companion.
TEST_F(GameViewControllerOpeningTest, GroundWithoutIceOrForestLeavesThePartyPlain) {
    makeParty({"Harlo", "Mira"});
    Owned<Map> map(newMap("Opening"));
    mGame->opening()->openMap(map.get(), KFString(""), KFMakeVector3(5, 6, 0));
    for (Actor* actor : {mGame->mapActors()->playerActor(),
                         static_cast<Actor*>(mGame->mapActors()->companions().objectAtIndex(0))}) {
        EXPECT_FALSE(actor->isSliding());
        EXPECT_FALSE(actor->movementFlags() & Actor::forestFlag);
        EXPECT_EQ(actor->location().x, 5.0f);
        EXPECT_EQ(actor->location().y, 6.0f);
    }
}

// The location overrides the entrance only when x, y and z are all given: (5, 5, 0) wins over
// "gate", while one missing component, even z, sends the party to the gate at (3, 4). The last
// case uses 2^31 - 128, the largest float that still fits a signed 32-bit integer.
TEST_F(GameViewControllerOpeningTest, ALocationWithAnyMissingComponentLetsTheEntranceDecide) {
    float none = MapTransitionsHost::kNoLocation;
    struct Case {
        KFVector3 location;
        float x, y;
    } cases[] = {
        {KFMakeVector3(none, 5, 0), 3, 4},
        {KFMakeVector3(5, none, 0), 3, 4},
        {KFMakeVector3(5, 5, none), 3, 4},
        {KFMakeVector3(5, 5, 0), 5, 5},
        // Not a tile of any map, but a place: the party stands there on no ground.
        {KFMakeVector3(2147483520.0f, 5, 0), 2147483520.0f, 5},
    };
    makeParty({"Harlo"});
    Owned<Map> map(newMap("Opening"));
    for (const Case& c : cases) {
        mGame->opening()->openMap(map.get(), KFString("gate"), c.location);
        KFVector3 at = mGame->mapActors()->playerActor()->location();
        EXPECT_EQ(at.x, c.x) << c.location.x << "," << c.location.y << "," << c.location.z;
        EXPECT_EQ(at.y, c.y) << c.location.x << "," << c.location.y << "," << c.location.z;
    }
}

// The mode is read after a step that follows each opening. The first opening relies on the
// fixture's starting mode and gives a rotated world 1024 wide; with 16-bit switched off, reopening
// the same map gives an unrotated one 240 wide.
TEST_F(GameViewControllerOpeningTest, TheCameraModesStatePlaysIn16BitAndTheTownStateIn8Bit) {
    gametest::CountingApplication* application = gametest::countingApplication();
    ASSERT_NE(application, nullptr);
    Owned<Map> map(newMap("Opening"));
    mGame->opening()->openMap(map.get());
    step();
    EXPECT_FALSE(mGame->isWorldUnrotated());
    EXPECT_EQ(mGame->worldView()->size().width, 1024.0f);
    mGame->faces()->set16BitEnabled(false);
    mGame->opening()->openMap(map.get());
    step();
    EXPECT_TRUE(mGame->isWorldUnrotated());
    EXPECT_EQ(mGame->worldView()->size().width, 240.0f);
}

// The script's answer acts as a filter. Nil, true and a plain string let every object through,
// false and an empty table let none through, and a table is a list of permitted ids, in which an
// unknown id such as 'nobody' is ignored without a report.
TEST_F(GameViewControllerOpeningTest, InitializeDecidesWhichObjectsSpawn) {
    struct Case {
        const char* answer;
        std::vector<std::string> ids;
    } cases[] = {
        {"nil", {"a", "b", "c"}},
        {"true", {"a", "b", "c"}},
        {"false", {}},
        {"{'a', 'c'}", {"a", "c"}},
        {"{'c', 'nobody'}", {"c"}},
        {"{}", {}},
        {"'yes'", {"a", "b", "c"}},
    };
    Owned<Map> map(newMap("Opening"));
    // One map is reopened for every case, so the exact comparison also proves that the previous
    // case's actors are gone: the false case expects an empty list right after a, b and c had
    // spawned.
    for (const Case& c : cases) {
        run(map.get(), (std::string("initializeAnswer = ") + c.answer).c_str());
        mGame->opening()->openMap(map.get());
        EXPECT_EQ(actorIDs(), c.ids) << c.answer;
    }
    EXPECT_TRUE(mSink.reports.empty()) << mSink.joined();
}

TEST_F(GameViewControllerOpeningTest, AGameWithoutMapObjectsSpawnsNoneButStillAsksTheScript) {
    GameViewController* bare = new GameViewController(KFString("Game"), nullptr, true, true);
    // The returned view is dropped; the call is made for its effect on the new controller before a
    // map is opened in it.
    bare->view();
    Owned<Map> map(newMap("Opening"));
    bare->opening()->openMap(map.get(), KFString("gate"), noLocation());
    EXPECT_EQ(bare->mapActors()->actors().count(), 0u);
    std::vector<std::string> calls = recorded(map.get());
    // The same map gives five calls in a game that spawns its objects; here only onInitialize and
    // onEntrance remain.
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[1], "onEntrance userdata gate");
    bare->release();
    // Makes the fixture's game the current one again, after the second controller has been
    // released.
    RunningGame::setCurrent(mGame->faces());
}

TEST_F(GameViewControllerOpeningTest, TheMapsMusicPlaysUnlessLocked) {
    AudioEngine* audio = AudioEngine::sharedEngine();
    Owned<Map> opening(newMap("Opening"));
    mGame->opening()->openMap(opening.get());
    EXPECT_TRUE(endsWith(text(audio->currentMusic()), "/OpeningTune.wav")) << text(audio->currentMusic());
    // The lock is tested by opening the same second map twice. Locked, OpeningTune keeps playing;
    // after unlocking, a new opening brings in OtherTune, which shows that the lock and not the
    // map held the music back.
    mGame->scriptBridge()->setBackgroundMusicLocked(true);
    Owned<Map> other(newMap("Other"));
    mGame->opening()->openMap(other.get());
    EXPECT_TRUE(endsWith(text(audio->currentMusic()), "/OpeningTune.wav")) << text(audio->currentMusic());
    mGame->scriptBridge()->setBackgroundMusicLocked(false);
    mGame->opening()->openMap(other.get());
    EXPECT_TRUE(endsWith(text(audio->currentMusic()), "/OtherTune.wav")) << text(audio->currentMusic());
}

TEST_F(GameViewControllerOpeningTest, TheWeatherIsTwoSecondsUnderWayBehindTheMapOrAboveIt) {
    Owned<Map> map(newMap("Opening"));
    mGame->opening()->openMap(map.get());
    SnowEffectViewController* snow = dynamic_cast<SnowEffectViewController*>(mGame->transitions()->effect());
    ASSERT_NE(snow, nullptr);
    // Owned takes over a reference without adding one, so the retain that follows supplies the one
    // it gives up at the end. This keeps the snow readable after another effect has replaced it.
    Owned<SnowEffectViewController> held(snow);
    snow->retain();
    // The flakes fade in over two seconds: they are fully there as the screen opens.
    EXPECT_FLOAT_EQ(snow->snow1View()->alpha(), 1.0f);
    EXPECT_FLOAT_EQ(snow->windsView()->alpha(), 1.0f);
    EXPECT_EQ(snow->size().width, mGame->view()->size().width);
    EXPECT_EQ(snow->size().height, mGame->view()->size().height);
    EXPECT_EQ(snow->superview(), mGame->transitions()->effectContainerView());

    EffectViewController* clouds = EffectViewController::effectNamed(KFString("clouds"));
    // The placement checked below applies to effects that are not overlays; the snow above sits in
    // the effect container instead.
    ASSERT_FALSE(clouds->isOverlayEffect());
    mGame->transitions()->setEffect(clouds);
    // Drops the test's own reference once the clouds have been handed over; the checks that follow
    // rely on the game still holding them.
    clouds->release();
    EXPECT_EQ(snow->superview(), nullptr);
    KUView* ground = mGame->layerTileMapView(0);
    ASSERT_EQ(clouds->superview(), ground->superview());
    // Subviews are drawn in list order, so an index exactly one lower puts the clouds directly
    // behind the lowest tile layer: with the ground at 3, the clouds must be at 2.
    EXPECT_EQ(ground->superview()->subviews().indexOfObject(clouds) + 1,
              ground->superview()->subviews().indexOfObject(ground));

    // Opening the next map removes the effect, and the test still asks the clouds for their
    // superview afterwards, so it needs a reference of its own.
    clouds->retain();
    Owned<Map> other(newMap("Other"));
    mGame->opening()->openMap(other.get());
    EXPECT_EQ(mGame->transitions()->effect(), nullptr);
    EXPECT_EQ(clouds->superview(), nullptr);
    clouds->release();
}

TEST_F(GameViewControllerOpeningTest, TheCountersAreResetAndTheOpeningIsSavedAtTheEntrance) {
    makeParty({"Harlo"});
    Owned<Map> map(newMap("Opening"));
    for (bool cheat : {false, true}) {
        KFSettings::sharedSettings()->setBoolForKey(cheat, KFString("cheatAutoBattle"));
        // The cheat stretches the distance between encounters tenfold: 8 to 19 steps become 80 to
        // 190, in multiples of ten. The remainder check therefore only says something when the
        // factor is 10. The poison counter stays at 5 either way.
        s32 factor = cheat ? 10 : 1;
        // Forty seeds sample the random range, and each failure prints its seed so that the draw
        // can be repeated.
        for (unsigned seed = 1; seed <= 40; seed++) {
            RandomSource::sharedSource()->setSeed(seed);
            mGame->opening()->openMap(map.get(), KFString("gate"), noLocation());
            EXPECT_GE(mGame->movement()->encounterSteps(), 8 * factor) << seed;
            EXPECT_LE(mGame->movement()->encounterSteps(), 19 * factor) << seed;
            EXPECT_EQ(mGame->movement()->encounterSteps() % factor, 0) << seed;
            EXPECT_EQ(mGame->movement()->poisonSteps(), 5);
        }
    }
    KFData* saved = SaveManager::sharedManager()->autosave();
    ASSERT_NE(saved, nullptr);
    // The length is passed explicitly, so the text does not depend on a terminating zero in the
    // saved data.
    std::string bytes(static_cast<const char*>(saved->bytes()), saved->length());
    EXPECT_NE(bytes.find("\"gate\""), std::string::npos) << bytes;
    EXPECT_NE(bytes.find("Opening"), std::string::npos) << bytes;
}

TEST_F(GameViewControllerOpeningTest, ANullMapLeavesAnEmptyViewAndStillResetsTheCounters) {
    makeParty({"Harlo", "Mira"});
    Owned<Map> map(newMap("Opening"));
    mGame->opening()->openMap(map.get());
    // Without actors from the first opening, the zero counts after the null map would prove
    // nothing.
    ASSERT_GT(mGame->mapActors()->actors().count(), 0u);
    // Clears what the first opening saved, so that an autosave found at the end could only come
    // from opening the null map.
    SaveManager::sharedManager()->setAutosave(nullptr);
    mGame->opening()->openMap(nullptr);
    EXPECT_EQ(mGame->mapActors()->map(), nullptr);
    EXPECT_EQ(mGame->mapActors()->actors().count(), 0u);
    EXPECT_EQ(mGame->mapActors()->companions().count(), 0u);
    EXPECT_EQ(mGame->mapActors()->playerActor(), nullptr);
    EXPECT_EQ(mGame->transitions()->effect(), nullptr);
    EXPECT_EQ(mGame->tileMap(), nullptr);
    EXPECT_EQ(mGame->movement()->poisonSteps(), 5);
    // No map: nothing to save.
    EXPECT_EQ(SaveManager::sharedManager()->autosave(), nullptr);
}

TEST_F(GameViewControllerOpeningTest, EnteringTwiceSpawnsEverythingAnewWithNewInlineCues) {
    Owned<Map> map(newMap("Opening"));
    mGame->opening()->openMap(map.get());
    Actor* first = static_cast<Actor*>(mGame->mapActors()->actorWithID(KFString("a")));
    ASSERT_NE(first, nullptr);
    // Keeps the first "a" alive through the second opening, both to read its map and to make the
    // pointer comparison reliable.
    first->retain();
    // The string is copied out of the cue record instead of being kept as a pointer, because the
    // second opening may discard that record.
    KFString firstCue = *static_cast<KFString*>(
        first->scriptHandler()->recordForCue(KFString("onSpawn"))->objectForKey("function"));
    mGame->opening()->openMap(map.get());
    Actor* second = mGame->mapActors()->actorWithID(KFString("a"));
    ASSERT_NE(second, nullptr);
    EXPECT_NE(second, first);
    EXPECT_EQ(first->map(), nullptr);
    EXPECT_EQ(actorIDs(), (std::vector<std::string>{"a", "b", "c"}));
    KFString secondCue = *static_cast<KFString*>(
        second->scriptHandler()->recordForCue(KFString("onSpawn"))->objectForKey("function"));
    // Each spawn registers its inline cue under a function string of its own, so the new "a" does
    // not share one with the actor it replaces.
    EXPECT_FALSE(secondCue.isEqualToString(firstCue)) << text(secondCue);
    first->release();
}

// A script that opens another map while this one opens: the later opening wins whole, and
// the earlier one neither fires cues on the new map's actors nor saves over it.
TEST_F(GameViewControllerOpeningTest, AnEntranceScriptThatOpensAnotherMapEndsTheFirstOpening) {
    makeParty({"Harlo"});
    Owned<Map> map(newMap("Opening"));
    // The temporary Owned gives up its reference at the end of this statement, so the transition
    // lives on through the game's hold on it.
    mGame->transitions()->setTransition(Owned<TransitionViewController>(transitionNamed(KFString("fade"))).get());
    // Replaces the map's onEntrance with one that asks for another map in the middle of the
    // opening, before any spawn cue of the first map is due.
    run(map.get(), "function onEntrance(map, entrance) record('leaving'); openMap('Other', 'east') end");
    mGame->opening()->openMap(map.get(), KFString("gate"), noLocation());
    // The script's change waits for the next step, behind the transition up.
    step();
    ASSERT_NE(mGame->mapActors()->map(), nullptr);
    EXPECT_TRUE(endsWith(text(mGame->mapActors()->map()->path()), "/Other.ktilemap"));
    EXPECT_EQ(actorIDs(), (std::vector<std::string>{"player", "d"}));
    EXPECT_EQ(mGame->mapActors()->playerActor()->location().x, 6.0f);
    std::vector<std::string> calls = recorded(mGame->mapActors()->map());
    // This is the new map's full record. A cue fired by the abandoned opening, such as one for a,
    // b or c, would make the lists differ.
    EXPECT_EQ(calls, (std::vector<std::string>{"onEntrance east", "onSpawn d true"}));
    KFData* saved = SaveManager::sharedManager()->autosave();
    ASSERT_NE(saved, nullptr);
    std::string bytes(static_cast<const char*>(saved->bytes()), saved->length());
    // Finding "east" shows that the autosave belongs to the later opening; the abandoned one would
    // have written "gate".
    EXPECT_NE(bytes.find("\"east\""), std::string::npos) << bytes;
}

TEST_F(GameViewControllerOpeningTest, ASpawnCueThatRemovesEveryActorLeavesTheWalkGoingOverItsCopy) {
    Owned<Map> map(newMap("Opening"));
    // Lua takes a plain function pointer, so the lambda can capture nothing and has to reach the
    // game through the shared controller. Returning 0 tells Lua that there are no results.
    lua_register(ScriptHandler::luaState(), "removeEveryActor", [](lua_State*) -> int {
        if (GameViewController* game = GameViewController::sharedController())
            game->mapActors()->removeAllActors();
        return 0;
    });
    // The first actor's cue empties the list; the others, held by the walk, still hear theirs.
    run(map.get(), "local plain = record\n"
                   "function record(...) plain(...); if select(2, ...) == 'a' then removeEveryActor() end end");
    // The shared controller is set just around the opening, since that is when the script calls
    // removeEveryActor. The script's wrapper records first and then compares the second argument,
    // so the removal happens right after "onSpawn a true" is noted.
    GameViewController::setSharedController(mGame);
    mGame->opening()->openMap(map.get());
    GameViewController::setSharedController(nullptr);
    std::vector<std::string> calls = recorded(map.get());
    // Skips the onInitialize and onEntrance entries to compare the spawn cues alone.
    EXPECT_EQ(std::vector<std::string>(calls.begin() + 2, calls.end()),
              (std::vector<std::string>{"onSpawn a true", "onSpawn b true", "onSpawn c true"}));
    EXPECT_EQ(mGame->mapActors()->actors().count(), 0u);
    EXPECT_TRUE(mSink.reports.empty()) << mSink.joined();
}

// The opened party's members tell the game of their hit points, which sets the text box's
// look; a game that has gone no longer listens to the members it placed.
TEST_F(GameViewControllerOpeningTest, ThePlacedMembersHitPointsSetTheTextBoxLookWhileTheGameLives) {
    gametest::CountingImageSet* images = new gametest::CountingImageSet();
    TextboxImageSet::setSharedImageSet(images);
    // The shared slot keeps the set alive from here on; the raw pointer stays usable until that
    // slot is cleared at the end of the test.
    images->release();
    makeParty({"Harlo"});
    Combatant* member = static_cast<Combatant*>(Party::sharedParty()->activeCombatants().firstObject());
    KFDictionary points;
    // Starting at 40 of 40 makes both later changes cross a rating: 1 of 40 is in danger, and 40
    // of 40 is normal again.
    points.setIntForKey(40, KFString("maximumHitPoints"));
    points.setIntForKey(40, KFString("hitPoints"));
    member->restoreState(&points);
    // A new game makes a party of its own: the members' party is put back.
    Owned<Party> party(Party::sharedParty());
    party->retain();
    GameViewController* earlier = new GameViewController(KFString("Game"), nullptr, true, false);
    Party::setSharedParty(party.get());
    earlier->view();
    Owned<Map> map(newMap("Opening"));
    // Places the member through a game that is then released, so a listener left behind by it
    // would show up below.
    earlier->opening()->openMap(map.get());
    earlier->release();
    RunningGame::setCurrent(mGame->faces());
    // Only the live game hears the change now.
    mGame->opening()->openMap(map.get());
    member->setHitPoints(1);
    // Exactly one entry is expected: a second listener would add another, and so would a look set
    // merely by opening the map.
    EXPECT_EQ(images->shown, std::vector<s32>{TextboxImageSet::RatingInDanger});
    member->setHitPoints(40);
    EXPECT_EQ(images->shown, (std::vector<s32>{TextboxImageSet::RatingInDanger, TextboxImageSet::RatingNormal}));
    // Cleared last, because the checks above still read the images through the raw pointer.
    TextboxImageSet::setSharedImageSet(nullptr);
}

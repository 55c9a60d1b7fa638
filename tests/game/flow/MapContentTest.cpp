/*
 * Plays the shipped maps, sprites and scripts in a real GameViewController, so that broken content
 * fails a test. A test calls startGame for a story and open for a map, sets something off by a
 * script, a touch or a held key, and calls settle until transitions and text boxes are gone; then
 * it looks at the map, the actors, the party's items and mSink, whose reports must stay empty.
 * Search paths, settings and game variables are shared by the whole process, so SetUp saves the
 * first two and TearDown puts them back and resets the variables.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "app/audio/AudioEngine.h"
#include "foundation/KFEnvironment.h"
#include "foundation/KFNumber.h"
#include "foundation/KFPropertyList.h"
#include "foundation/KFSettings.h"
#include "game/flow/GameSaveKeeper.h"
#include "game/flow/GameViewController.h"
#include "game/flow/MapActors.h"
#include "game/flow/MapTransitions.h"
#include "game/flow/PlayerMovement.h"
#include "game/flow/ScriptHandler.h"
#include "game/menus/TextboxOverlayViewController.h"
#include "game/menus/BattleViewController.h"
#include "game/rules/GameVariables.h"
#include "game/rules/Inventory.h"
#include "game/rules/ItemLibrary.h"
#include "game/rules/Party.h"
#include "game/world/Actor.h"
#include "game/world/Camera.h"
#include "game/world/Map.h"
#include "game/world/Sprite.h"
#include "game/world/TileMap.h"
#include "game/world/TileMapView.h"
#include "graphics/KGTexture.h"
#include "support/MapTestSupport.h"
#include "support/ScriptStateTestSupport.h"
#include "support/OverlayTestSupport.h"
#include "GameViewControllerTestSupport.h"
#include "support/ScriptTestSupport.h"
#include "ui/KUInputActions.h"

using namespace overlaytest;

namespace {

// The loops over maps take their files from here, but the music test and the drawing test keep
// tables of their own, so a new map has to be added in three places.
const char* const kMaps[] = {"WorldMap.ktilemap", "DerwentVillage.ktilemap", "LanternCavern.ktilemap"};
// Each name picks the starting save in DefaultSaves.plist and the entry under "story" in a map
// object.
const char* const kStories[] = {"Harlo1", "Pelkins1"};
const float kNone = MapTransitionsHost::kNoLocation;

std::string resourceFolder() {
    return std::string(KVX_SOURCE_DIR) + "/resources";
}

// Null for a null dictionary, a missing key or a value of another type, so calls can be nested
// without checks between them. The result is borrowed and is not to be released.
KFDictionary* dictionaryAt(KFDictionary* dictionary, const char* key) {
    KFObject* value = dictionary ? dictionary->objectForKey(key) : nullptr;
    return value && value->objectType() == KFObjectTypeDictionary ? static_cast<KFDictionary*>(value) : nullptr;
}

std::string stringAt(KFDictionary* dictionary, const char* key) {
    KFObject* value = dictionary ? dictionary->objectForKey(key) : nullptr;
    return value && value->objectType() == KFObjectTypeString ? text(value->description()) : std::string();
}

// What a map object is in the story being played: the story's entry's keys over its own.
struct PlacedObject {
    std::string sprite;
    // The game variable that must be true for the object to appear; empty when it appears
    // regardless.
    std::string prerequisite;
    float x;
    float y;
};

PlacedObject placedObject(KFDictionary* object, const char* story) {
    // Only the sprite is looked up in the story's entry first; the prerequisite and the position
    // are read from the object itself.
    KFDictionary* override = dictionaryAt(dictionaryAt(object, "story"), story);
    PlacedObject placed;
    placed.sprite = stringAt(override, "filename");
    if (placed.sprite.empty())
        placed.sprite = stringAt(object, "filename");
    placed.prerequisite = stringAt(object, "prerequisite");
    placed.x = object->floatForKey("x");
    placed.y = object->floatForKey("y");
    return placed;
}

// The entries are borrowed from the map's asset list, so the map must outlive the vector. Entries
// that are not dictionaries are passed over.
std::vector<KFDictionary*> mapObjects(Map* map) {
    std::vector<KFDictionary*> objects;
    KFObject* assets = map->assets();
    if (!assets || assets->objectType() != KFObjectTypeArray)
        return objects;
    KFArray* list = static_cast<KFArray*>(assets);
    for (u32 i = 0; i < list->count(); i++) {
        if (list->objectAtIndex(i)->objectType() == KFObjectTypeDictionary)
            objects.push_back(static_cast<KFDictionary*>(list->objectAtIndex(i)));
    }
    return objects;
}

// Positions are floats, so they match within a hundredth of a tile: 3.005 counts as 3, 3.02 does
// not. The height z is ignored.
bool sameTile(KFVector3 a, KFVector3 b) {
    return std::fabs(a.x - b.x) < 0.01f && std::fabs(a.y - b.y) < 0.01f;
}

// The sprite's description file and the texture it names both load, and it plays a look.
bool spriteResolves(Sprite* sprite, const std::string& name, std::string* why) {
    // The checks run from file to texture to the live sprite and stop at the first failure, so why
    // names the earliest broken link; on success it is left as it was.
    KFString path = KFEnvironment::sharedEnvironment()->pathForResource(KFString((name + ".ksprite").c_str()));
    if (path.isNull()) {
        *why = name + ": no sprite file";
        return false;
    }
    // The description may be null here: dictionaryAt and stringAt then give an empty texture name,
    // which the next check reports. The name is copied out before the dictionary is released.
    KFDictionary* description = dictionaryWithPropertyListFile(path, true);
    std::string texture = stringAt(dictionaryAt(description, "sprite"), "textureName");
    if (description)
        description->release();
    if (texture.empty() || !KGTexture::textureNamed(KFString(texture.c_str()))) {
        *why = name + ": texture \"" + texture + "\" does not load";
        return false;
    }
    if (!sprite || !sprite->animation()) {
        *why = name + ": plays no animation";
        return false;
    }
    return true;
}

// The codes of the tile scripts of a map, each once, with the first cell that carries it.
struct TileScript {
    std::string code;
    int x;
    int y;
};

std::vector<TileScript> tileScripts(Map* map) {
    std::vector<TileScript> found;
    // Keyed by the code alone: the same script on ten cells, or under both cues of one cell, gives
    // one entry. Rows are scanned from the top, so the cell kept is the one with the smallest y,
    // then the smallest x.
    std::set<std::string> seen;
    for (int y = 0; y < int(map->height()); y++) {
        for (int x = 0; x < int(map->width()); x++) {
            KFDictionary properties = map->tilePropertiesAt(x, y);
            KFDictionary* scripts = dictionaryAt(&properties, "scripts");
            for (const char* cue : {"onEnter", "onTouch"}) {
                std::string code = stringAt(scripts, cue);
                if (!code.empty() && seen.insert(code).second)
                    found.push_back({code, x, y});
            }
        }
    }
    return found;
}

} // namespace

// The real game's view over the shipped resources, with a party from the story's starting save.
class MapContentTest : public OverlayTest {
protected:
    void SetUp() override {
        OverlayTest::SetUp();
        // The shipped resources before every fixture folder.
        KFEnvironment* environment = KFEnvironment::sharedEnvironment();
        KFArray paths = environment->searchPaths();
        // Copied as text, since restoreSearchPaths empties the environment's list before filling
        // it again.
        for (u32 i = 0; i < paths.count(); i++)
            mSavedPaths.push_back(text(paths.objectAtIndex(i)->description()));
        restoreSearchPaths(resourceFolder());
        // Monsters walk the maps; the map is drawn in 16-bit graphics.
        for (const char* key : {"visibleMonstersEnabled", "16BitEnabled"}) {
            KFSettings* settings = KFSettings::sharedSettings();
            // A missing setting also reads as a plain bool, so its presence is noted separately;
            // TearDown then removes the key instead of leaving a value that was never there.
            mSavedSettings.push_back({key, settings->objectForKey(KFString(key)) != nullptr, settings->boolForKey(KFString(key))});
            settings->setBoolForKey(true, KFString(key));
        }
    }
    void TearDown() override {
        closeGame();
        for (const SavedSetting& saved : mSavedSettings) {
            if (saved.present)
                KFSettings::sharedSettings()->setBoolForKey(saved.value, KFString(saved.key));
            else
                KFSettings::sharedSettings()->removeObjectForKey(KFString(saved.key));
        }
        GameVariables::sharedGameVariables()->removeAllVariables();
        GameVariables::sharedGameVariables()->setStory(KFString("Harlo1"));
        OverlayTest::TearDown();
        restoreSearchPaths("");
    }
    // The saved search paths, after the given folder when there is one.
    void restoreSearchPaths(const std::string& first) {
        KFEnvironment* environment = KFEnvironment::sharedEnvironment();
        environment->removeAllSearchPaths();
        if (!first.empty())
            environment->addSearchPath(KFString(first.c_str()));
        for (const std::string& path : mSavedPaths)
            environment->addSearchPath(KFString(path.c_str()));
    }

    // A new game of the story: its starting save loaded (without the opening text), shown,
    // in the window unless drawn alone.
    void startGame(const char* story, bool windowed = true) {
        // Tests start several games in a row; the earlier game and second screen must go before
        // their pointers are overwritten.
        closeGame();
        GameVariables::sharedGameVariables()->removeAllVariables();
        GameVariables::sharedGameVariables()->setStory(KFString(story));
        KFString path = KFEnvironment::sharedEnvironment()->pathForResource(KFString("DefaultSaves.plist"));
        KFDictionary* saves = dictionaryWithPropertyListFile(path, false);
        ASSERT_TRUE(saves);
        // A deep copy, because saves is released next and the copy is changed by dropping its
        // opening text.
        KFDictionary* save = dictionaryAt(saves, story)->deepCopy();
        saves->release();
        save->removeObjectForKey("introText");
        // Its constructor makes it the current second screen, so it is created before the game
        // that will use it.
        mSecondScreen = new gametest::RecordingSecondScreen();
        mGame = new GameViewController(KFString("Game"), save, true, false);
        mSecondScreen->controller->game = mGame;
        // With a window, the window keeps the game alive and the test gives up its own reference.
        // Drawn alone, the test's reference is the one that closeGame must release.
        mOwnsGame = !windowed;
        if (windowed) {
            openWindow(mGame);
            mGame->release();
        }
        mGame->setPresentationView(mGame->view());
        mGame->saveKeeper()->loadSaveData(save, nullptr);
        save->release();
        mGame->viewWillAppear(false);
        makeFirstResponder(mGame);
        settle();
    }
    // Does nothing without a game, so startGame and TearDown call it without asking. Presented
    // screens, transition and map are cleared while the game still exists. A windowed game then
    // goes with its window, while one drawn alone is told it has disappeared and is released here.
    // The second screen is deleted last, after the game has been let go.
    void closeGame() {
        if (!mGame)
            return;
        mGame->dismissAllViewControllers(false);
        mGame->transitions()->setTransition(nullptr);
        mGame->opening()->openMap(nullptr);
        closeWindow();
        if (mOwnsGame) {
            makeFirstResponder(nullptr);
            mGame->viewDidDisappear(false);
            mGame->release();
        }
        GameViewController::setSharedController(nullptr);
        mGame = nullptr;
        delete mSecondScreen;
        mSecondScreen = nullptr;
    }
    // Passing kNone for x, y and z leaves the place to the named entrance. The new map is in place
    // on return, so tests read it without running a frame, but a transition may still cover it
    // until settle.
    void open(const char* file, const char* entrance) {
        Map* map = new Map(KFString(file));
        mGame->opening()->openMap(map, KFString(entrance), KFMakeVector3(kNone, kNone, kNone));
        map->release();
    }
    // One frame of the game, in its window or alone.
    void frame(int frames = 1) {
        for (int i = 0; i < frames; i++) {
            if (mWindow) {
                step();
            } else {
                // No window drives the game here, so the test updates the controller and then its
                // view itself.
                mGame->update(kStep);
                mGame->view()->update(kStep);
            }
        }
    }
    // Frames until no transition covers the map and no map change waits; text boxes are
    // closed as they come.
    void settle() {
        // The limit turns a map that keeps changing or keeps showing text into a failure instead
        // of an endless loop.
        for (int i = 0; i < 900; i++) {
            KUViewController* second = mSecondScreen->controller;
            // Text can be shown on either screen, so both are emptied. Closing a box may let a
            // script go on to a transition or another box, which is why the check comes afterwards
            // and the loop goes round again.
            if (mGame->topChildViewController() || second->topChildViewController()) {
                mGame->dismissAllViewControllers(false);
                second->dismissAllViewControllers(false);
            }
            if (!mGame->transitions()->transition() && !mGame->topChildViewController())
                return;
            frame();
        }
        ADD_FAILURE() << "the map never settled";
    }
    std::string mapName() const {
        Map* map = mGame->mapActors()->map();
        return map ? text(map->path().lastComponentSeparatedByString("/")) : std::string();
    }
    // Leaves out the player, who may stand on the same tile. An actor that has walked off its tile
    // since the map opened is not found at its old place.
    Actor* actorOn(float x, float y) {
        const KFArray& actors = mGame->mapActors()->actors();
        for (u32 i = 0; i < actors.count(); i++) {
            Actor* actor = static_cast<Actor*>(actors.objectAtIndex(i));
            if (actor != mGame->mapActors()->playerActor() &&
                sameTile(actor->location(), KFMakeVector3(x, y, 0)))
                return actor;
        }
        return nullptr;
    }
    // The people of the map: the hero and the companions, the villagers and traders the map
    // places and the villager the village's script sends strolling.
    std::set<Actor*> mapPeople() {
        // A set, so that a person reached by two of the routes below counts once and does not seem
        // to share a sprite with itself.
        std::set<Actor*> people = {mGame->mapActors()->playerActor()};
        for (u32 i = 0; i < mGame->mapActors()->companions().count(); i++)
            people.insert(static_cast<Actor*>(mGame->mapActors()->companions().objectAtIndex(i)));
        for (KFDictionary* object : mapObjects(mGame->mapActors()->map())) {
            std::string type = stringAt(dictionaryAt(object, "behavior"), "type");
            // actorOn gives null for a person who did not appear; the null goes into the set and
            // the caller's assertion stops on it.
            if (type == "npc" || type == "villager")
                people.insert(actorOn(object->floatForKey("x"), object->floatForKey("y")));
        }
        if (Actor* stroller = mGame->mapActors()->actorWithID(KFString("strollingVillager")))
            people.insert(stroller);
        return people;
    }
    // The first actor on the map drawn with the sprite, or null.
    Actor* actorWithSprite(const char* sprite) {
        const KFArray& actors = mGame->mapActors()->actors();
        for (u32 i = 0; i < actors.count(); i++) {
            Actor* actor = static_cast<Actor*>(actors.objectAtIndex(i));
            if (text(actor->spriteName()) == sprite)
                return actor;
        }
        return nullptr;
    }
    bool touch(Actor* actor) {
        return actor->scriptHandler()->callFunctionForCue(KFString("onTouch"), false, nullptr, false);
    }
    s32 partyCount(const char* item) {
        Item* entry = ItemLibrary::sharedLibrary()->itemForKey(KFString(item));
        // An unknown item or a missing party gives -1, so a check for 0 fails on a misspelled key
        // instead of passing.
        return entry && Party::sharedParty() ? Party::sharedParty()->inventory()->countOfItem(entry) : -1;
    }
    // The game's view alone, at one pixel a point.
    void drawGame() {
        clearFrame();
        mGame->view()->draw();
    }
    // Every other pixel of every other row of the game's 240 x 160 points.
    static std::vector<Rgba> frameSamples() {
        // 80 rows of 120 give 9600 samples in a fixed order, so the same index in two results is
        // the same pixel.
        std::vector<Rgba> samples;
        for (int y = 0; y < 160; y += 2)
            for (int x = 0; x < 240; x += 2)
                samples.push_back(readPixel(x, y));
        return samples;
    }
    // Holds the action's key on the second screen's pad for the given frames.
    void hold(const char* action, int frames) {
        // The pad must have the focus to hear the key, and it keeps the focus afterwards. Frames
        // are run with step, so this needs a game started with a window.
        makeFirstResponder(mSecondScreen->pad);
        u32 key = keyForAction(action, true, false);
        handleKeyDown(key, 0, 0);
        step(frames);
        handleKeyUp(key, 0);
    }

    // No test empties it, so a report made early on fails the later checks of the same test too.
    RecordingErrorSink mSink;
    GameViewController* mGame = nullptr;
    bool mOwnsGame = false;
    std::vector<std::string> mSavedPaths;
    struct SavedSetting {
        const char* key;
        bool present;
        bool value;
    };
    std::vector<SavedSetting> mSavedSettings;
    gametest::RecordingSecondScreen* mSecondScreen = nullptr;
};

TEST_F(MapContentTest, EveryMapOpensInEveryStoryWithItsObjectsOnTheirTilesAndNoReport) {
    for (const char* story : kStories) {
        startGame(story);
        for (const char* file : kMaps) {
            SCOPED_TRACE(std::string(story) + " " + file);
            open(file, "default");
            Map* map = mGame->mapActors()->map();
            ASSERT_TRUE(map);
            ASSERT_TRUE(mGame->mapActors()->playerActor());
            EXPECT_TRUE(sameTile(mGame->mapActors()->playerActor()->location(),
                                 map->locationForEntrance(KFString("default"))));
            std::string why;
            EXPECT_TRUE(spriteResolves(mGame->mapActors()->playerActor()->sprite(),
                                       text(mGame->mapActors()->playerActor()->spriteName()), &why))
                << why;
            std::vector<KFDictionary*> objects = mapObjects(map);
            EXPECT_FALSE(objects.empty());
            for (KFDictionary* object : objects) {
                PlacedObject placed = placedObject(object, story);
                SCOPED_TRACE(placed.sprite + " at " + std::to_string(int(placed.x)) + "," + std::to_string(int(placed.y)));
                KFObject* condition = placed.prerequisite.empty()
                                          ? nullptr
                                          : GameVariables::sharedGameVariables()->variableForKey(
                                                KFString(placed.prerequisite.c_str()));
                // A variable that was never set counts as unmet, and the check below works both
                // ways: the actor must be missing when its condition is unmet.
                bool spawns = placed.prerequisite.empty() || (condition && condition->boolValue());
                // Looked up before a frame has run, while the actors still stand where the map put
                // them.
                Actor* actor = actorOn(placed.x, placed.y);
                EXPECT_EQ(actor != nullptr, spawns);
                if (!actor)
                    continue;
                EXPECT_EQ(text(actor->spriteName()), placed.sprite);
                EXPECT_TRUE(spriteResolves(actor->sprite(), placed.sprite, &why)) << why;
            }
            step(120);
            EXPECT_TRUE(mSink.reports.empty()) << mSink.joined();
        }
    }
}

// Each person on a map, in both chapters, has the hero's walks and runs in the four facings and
// a sprite nobody else on the map wears.
TEST_F(MapContentTest, EveryPersonOnAMapWearsASpriteOfTheirOwnWithTheHerosAnimations) {
    for (const char* story : kStories) {
        startGame(story);
        bool strolled = false;
        for (const char* file : kMaps) {
            SCOPED_TRACE(std::string(story) + " " + file);
            open(file, "default");
            std::set<Actor*> people = mapPeople();
            strolled = strolled || people.count(mGame->mapActors()->actorWithID(KFString("strollingVillager")));
            std::set<std::string> worn;
            for (Actor* person : people) {
                ASSERT_TRUE(person && person->sprite());
                std::string sprite = text(person->spriteName());
                EXPECT_TRUE(worn.insert(sprite).second) << "two people wear \"" << sprite << "\"";
                for (const char* prefix : {"walk", "run"}) {
                    for (const char* facing : {"South", "North", "East", "West"}) {
                        std::string animation = std::string(prefix) + facing;
                        EXPECT_TRUE(person->sprite()->hasAnimationNamed(animation.c_str())) << sprite << " " << animation;
                    }
                }
            }
        }
        if (std::string(story) == "Harlo1") {
            EXPECT_TRUE(strolled) << "chapter 1's village sends a villager strolling";
            // The count is taken on the last map opened, the cavern, so the companion must be
            // present there too after the map changes.
            EXPECT_GT(mGame->mapActors()->companions().count(), 0u) << "chapter 1's companion follows the hero";
        }
    }
    EXPECT_TRUE(mSink.reports.empty()) << mSink.joined();
}

// The cavern's music is the battle's own piece under the name the battle screen keeps it by;
// the other maps hand their music over to each fight.
TEST_F(MapContentTest, OnlyTheCavernsMusicPlaysOnThroughItsFights) {
    const struct {
        const char* file;
        bool handsOver;
    } maps[] = {{"WorldMap.ktilemap", true}, {"DerwentVillage.ktilemap", true}, {"LanternCavern.ktilemap", false}};
    startGame("Harlo1");
    // One screen serves the three maps, so its answer has to follow the music playing now, not
    // what played when it was created.
    BattleViewController* screen = new BattleViewController();
    for (const auto& map : maps) {
        SCOPED_TRACE(map.file);
        open(map.file, "default");
        EXPECT_EQ(screen->needsBattleMusic(), map.handsOver);
    }
    screen->release();
}

TEST_F(MapContentTest, EveryExitScriptLeadsOntoAnEntranceOfAnotherMap) {
    startGame("Harlo1");
    for (const char* file : kMaps) {
        // A second copy of the map, used just to read its exits: the game's own map is replaced
        // while the scripts run.
        Map probe{KFString(file)};
        KFDictionary* exits = probe.tileMap()->exits();
        ASSERT_TRUE(exits) << file;
        KFArray names = exits->allKeys();
        for (u32 i = 0; i < names.count(); i++) {
            std::string name = text(names.objectAtIndex(i)->description());
            SCOPED_TRACE(std::string(file) + " exit " + name);
            open(file, "default");
            std::string script = stringAt(probe.exitNamed(KFString(name.c_str())), "script");
            ASSERT_FALSE(script.empty());
            // The exit's script is run directly on the map, so this checks where it leads and not
            // whether the exit can be walked to.
            EXPECT_TRUE(
                mGame->mapActors()->map()->scriptHandler()->runScript(KFString(script.c_str()), nullptr));
            settle();
            EXPECT_NE(mapName(), file) << script;
            ASSERT_TRUE(mGame->mapActors()->playerActor());
            KFDictionary* entrances = mGame->mapActors()->map()->tileMap()->entrances();
            ASSERT_TRUE(entrances);
            KFArray entranceNames = entrances->allKeys();
            bool onEntrance = false;
            // The script chooses the entrance, so landing on one of the new map's entrances is
            // enough; which one is not checked.
            for (u32 e = 0; e < entranceNames.count(); e++)
                onEntrance = onEntrance || sameTile(mGame->mapActors()->playerActor()->location(),
                                                    mGame->mapActors()->map()->locationForEntrance(
                                                        entranceNames.objectAtIndex(e)->description()));
            EXPECT_TRUE(onEntrance) << script;
            EXPECT_TRUE(mSink.reports.empty()) << mSink.joined();
        }
    }
}

TEST_F(MapContentTest, EveryTileScriptRunsWithoutAReportAndMapLinksArriveOnAnotherMap) {
    for (const char* story : kStories) {
        startGame(story);
        for (const char* file : kMaps) {
            Map probe{KFString(file)};
            for (const TileScript& script : tileScripts(&probe)) {
                SCOPED_TRACE(std::string(story) + " " + file + " " + script.code);
                open(file, "default");
                EXPECT_TRUE(mGame->mapActors()->map()->scriptHandler()->runScript(
                    KFString(script.code.c_str()), nullptr));
                // The expectation comes from the script's own text: one that calls openMap must
                // end on a different map, and one that does not must stay. The comparison below
                // fails in both directions.
                bool opensMap = script.code.find("openMap(") != std::string::npos;
                settle();
                EXPECT_EQ(mapName() != file, opensMap);
                EXPECT_TRUE(mSink.reports.empty()) << mSink.joined();
            }
        }
    }
}

TEST_F(MapContentTest, TouchingEveryObjectRunsItsInlineScriptWithoutAReport) {
    for (const char* story : kStories) {
        startGame(story);
        for (const char* file : kMaps) {
            open(file, "default");
            // The objects of the map as it opened (a second Map of a chapter's variant script
            // would start the script state anew).
            Map* opened = mGame->mapActors()->map();
            // The objects are borrowed from this map, and a touch may replace the game's map, so
            // the reference keeps them valid until the loop ends.
            opened->retain();
            for (KFDictionary* object : mapObjects(opened)) {
                PlacedObject placed = placedObject(object, story);
                SCOPED_TRACE(std::string(story) + " " + file + " " + placed.sprite);
                // An earlier touch may have led to another map; the remaining objects need this
                // one back.
                if (mapName() != file)
                    open(file, "default");
                Actor* actor = actorOn(placed.x, placed.y);
                // Objects that never appeared, walked off or were removed by an earlier touch have
                // nobody on their tile and are skipped.
                if (!actor)
                    continue;
                EXPECT_TRUE(touch(actor)) << "an \"onTouch\" cue that runs";
                settle();
                EXPECT_TRUE(mSink.reports.empty()) << mSink.joined();
            }
            opened->release();
        }
    }
}

TEST_F(MapContentTest, TheKeyFromTheCavernChestOpensTheBarredDoorOnce) {
    startGame("Harlo1");
    open("LanternCavern.ktilemap", "default");
    Actor* door = mGame->mapActors()->actorWithID(KFString("jailDoor"));
    ASSERT_TRUE(door);
    // Noted now, because the door is gone by the time the player's place is compared with it.
    KFVector3 doorAt = door->location();
    EXPECT_TRUE(touch(door));
    settle();
    EXPECT_EQ(mGame->mapActors()->actorWithID(KFString("jailDoor")), door) << "locked without the key";

    Actor* chest = actorWithSprite("Treasure");
    ASSERT_TRUE(chest);
    // Zero also proves the key is a known item, as partyCount gives -1 otherwise.
    EXPECT_EQ(partyCount("jailKey"), 0);
    EXPECT_TRUE(touch(chest));
    settle();
    EXPECT_EQ(partyCount("jailKey"), 1);
    // An opened chest may keep its touch or lose it; it gives nothing more either way.
    touch(chest);
    settle();
    EXPECT_EQ(partyCount("jailKey"), 1) << "a chest gives once";

    EXPECT_TRUE(touch(mGame->mapActors()->actorWithID(KFString("jailDoor"))));
    settle();
    EXPECT_EQ(mapName(), "LanternCavern.ktilemap");
    EXPECT_EQ(mGame->mapActors()->actorWithID(KFString("jailDoor")), nullptr) << "the doorway stands open";
    EXPECT_EQ(partyCount("jailKey"), 0) << "the lock keeps the key";
    ASSERT_TRUE(mGame->mapActors()->playerActor());
    // y grows southwards, so a door at y 5 leaves the player at y 6, just south of the open
    // doorway.
    EXPECT_TRUE(
        sameTile(mGame->mapActors()->playerActor()->location(), KFMakeVector3(doorAt.x, doorAt.y + 1, 0)));

    // Opening builds a new Map, so the missing door shows that the opening is remembered outside
    // the map object.
    open("LanternCavern.ktilemap", "default");
    EXPECT_EQ(mGame->mapActors()->actorWithID(KFString("jailDoor")), nullptr) << "and stays open";
    EXPECT_TRUE(mSink.reports.empty()) << mSink.joined();
}

// The cavern's chests and locked doors, opened in any order a player may meet them: once the
// party has found the Jail Key it still holds one for the barred door before the shade, which
// then opens. A key spent in another lock would leave the boss out of reach.
TEST_F(MapContentTest, InWhateverOrderTheCavernsChestsAndDoorsAreOpenedTheBarredDoorStillOpens) {
    struct Thing {
        float x, y;
        std::string sprite;
    };
    startGame("Harlo1");
    open("LanternCavern.ktilemap", "default");
    // Positions are kept instead of actors, because each route below starts a new game with new
    // actors.
    std::vector<Thing> things;
    const KFArray& actors = mGame->mapActors()->actors();
    for (u32 i = 0; i < actors.count(); i++) {
        Actor* actor = static_cast<Actor*>(actors.objectAtIndex(i));
        std::string sprite = text(actor->spriteName());
        // The length is tested first: with fewer than four letters, size() - 4 would wrap to a
        // huge position and compare would throw.
        bool door = sprite.size() >= 4 && sprite.compare(sprite.size() - 4, 4, "Door") == 0;
        if ((door || sprite == "Treasure") && text(actor->actorID()) != "jailDoor")
            things.push_back({actor->location().x, actor->location().y, sprite});
    }
    ASSERT_FALSE(things.empty());
    std::vector<size_t> order(things.size());
    // next_permutation visits the full set of orders only when it starts from the sorted one, 0,
    // 1, 2 and so on.
    for (size_t i = 0; i < order.size(); i++)
        order[i] = i;
    bool keyFound = false;
    do {
        // Each order is also cut short at each length, from opening nothing to opening everything.
        // Three things would give 6 orders of 4 lengths, 24 games in all, so a further chest or
        // door makes this test much longer.
        for (size_t opened = 0; opened <= order.size(); opened++) {
            startGame("Harlo1");
            open("LanternCavern.ktilemap", "default");
            std::string route;
            bool found = false;
            for (size_t i = 0; i < opened; i++) {
                const Thing& thing = things[order[i]];
                route += thing.sprite + "(" + std::to_string(int(thing.x)) + "," + std::to_string(int(thing.y)) + ") ";
                Actor* actor = actorOn(thing.x, thing.y);
                ASSERT_TRUE(actor) << route;
                touch(actor);
                settle();
                // Stays true once the key has been seen, so a later lock that uses it up is caught
                // by the count below.
                found = found || partyCount("jailKey") > 0;
            }
            SCOPED_TRACE("opened first: " + route);
            keyFound = keyFound || found;
            // Without the key there is nothing to test on this route; keyFound makes sure that not
            // every route ends here.
            if (!found)
                continue;
            EXPECT_GE(partyCount("jailKey"), 1) << "the key found is still in the bag";
            Actor* barred = mGame->mapActors()->actorWithID(KFString("jailDoor"));
            ASSERT_TRUE(barred);
            touch(barred);
            settle();
            EXPECT_EQ(mGame->mapActors()->actorWithID(KFString("jailDoor")), nullptr) << "the barred door opens";
            EXPECT_TRUE(mSink.reports.empty()) << mSink.joined();
        }
    } while (std::next_permutation(order.begin(), order.end()));
    EXPECT_TRUE(keyFound) << "the cavern holds the barred door's key";
}

TEST_F(MapContentTest, WalkingOffTheVillageAndTheCavernLeadsToTheWorldMapAndBack) {
    startGame("Harlo1");
    open("DerwentVillage.ktilemap", "south");
    hold("down", 90);
    settle();
    EXPECT_EQ(mapName(), "WorldMap.ktilemap");
    // The village lies one step north of where one arrives; the cave's mouth likewise.
    hold("up", 20);
    settle();
    EXPECT_EQ(mapName(), "DerwentVillage.ktilemap");

    open("WorldMap.ktilemap", "cave");
    hold("up", 20);
    settle();
    EXPECT_EQ(mapName(), "LanternCavern.ktilemap");
    // No map is opened by hand here: the walk back starts where entering the cave put the party.
    hold("down", 60);
    settle();
    EXPECT_EQ(mapName(), "WorldMap.ktilemap");
    EXPECT_TRUE(mSink.reports.empty()) << mSink.joined();
}

TEST_F(MapContentTest, ANewGameMeetsTheElderOneStepNorthOfIntroOnce) {
    startGame("Harlo1");
    open("DerwentVillage.ktilemap", "Intro");
    hold("up", 20);
    step(30);
    EXPECT_TRUE(mGame->topChildViewController()) << "the welcome";
    settle();
    // Steps off the tile and onto it again, which would show the welcome a second time if the game
    // had not remembered it.
    hold("down", 20);
    hold("up", 20);
    step(30);
    EXPECT_FALSE(mGame->topChildViewController()) << "once in a game";
    EXPECT_TRUE(mSink.reports.empty()) << mSink.joined();
}

TEST_F(MapContentTest, TheMapsAreDrawnWithTheirObjects) {
    startGame("Harlo1", false);
    KFNumber* heard = new KFNumber(true);
    // Set before the maps open, so that an object waiting for this variable is placed and drawn
    // too.
    GameVariables::sharedGameVariables()->setVariableForKey(heard, KFString("quest.cavern.heard"));
    heard->release();
    const struct {
        const char* file;
        const char* frame;
    } views[] = {
        {"WorldMap.ktilemap", "map_content_world"},
        {"DerwentVillage.ktilemap", "map_content_village"},
        {"LanternCavern.ktilemap", "map_content_cave"},
    };
    for (const auto& view : views) {
        SCOPED_TRACE(view.file);
        open(view.file, "default");
        std::vector<KFDictionary*> objects = mapObjects(mGame->mapActors()->map());
        ASSERT_FALSE(objects.empty());
        // The object nearest the entrance, where the camera already stands.
        ASSERT_TRUE(mGame->mapActors()->playerActor());
        KFVector3 entrance = mGame->mapActors()->playerActor()->location();
        Actor* first = nullptr;
        float nearest = INFINITY;
        for (KFDictionary* object : objects) {
            Actor* actor = actorOn(object->floatForKey("x"), object->floatForKey("y"));
            // Steps along x plus steps along y: an object at 5,7 is 5 away from an entrance at
            // 3,4.
            float distance = std::fabs(object->floatForKey("x") - entrance.x) + std::fabs(object->floatForKey("y") - entrance.y);
            if (actor && actor->sprite() && distance < nearest) {
                first = actor;
                nearest = distance;
            }
        }
        ASSERT_TRUE(first);
        // The camera follows the player, put beside the first object.
        ASSERT_TRUE(mGame->mapActors()->playerActor());
        // One tile to the south, so the player does not cover the sprite being tested.
        mGame->mapActors()->playerActor()->setLocation(first->location().x, first->location().y + 1, 0);
        frame(2);
        drawGame();
        writeFrame(view.frame);
        std::vector<Rgba> shown = frameSamples();
        // No frame runs between the two drawings, so hiding this sprite is the one thing that
        // differs between them.
        first->sprite()->setHidden(true);
        drawGame();
        std::vector<Rgba> hidden = frameSamples();
        first->sprite()->setHidden(false);
        int differ = 0;
        for (size_t i = 0; i < shown.size(); i++)
            differ += !(shown[i] == hidden[i]);
        EXPECT_GT(differ, 2) << "the object's sprite is drawn over the tiles";
    }
    EXPECT_TRUE(mSink.reports.empty()) << mSink.joined();
}

TEST_F(MapContentTest, TalkingAcrossTheVillageStallReachesWhoeverStandsBehindIt) {
    startGame("Harlo1");
    open("DerwentVillage.ktilemap", "default");
    // The stall's counter runs along the street's south side; a keeper stands behind it.
    Map* village = mGame->mapActors()->map();
    int counterX = -1;
    for (int x = 0; x < int(village->width()) && counterX < 0; x++) {
        KFDictionary properties = village->tilePropertiesAt(x, 11);
        // Stops at the first tile of row 11 whose repeatAction is true; a tile where it is false
        // leaves counterX at -1 and the search goes on.
        if (KFObject* repeat = properties.objectForKey("repeatAction"))
            counterX = repeat->boolValue() ? x : -1;
    }
    ASSERT_GE(counterX, 0);
    ASSERT_NE(village->collisionFlagsAt(counterX, 11), 0u) << "nobody walks over the counter";
    Actor* keeper = new Actor(KFString("Merchant"));
    mGame->mapActors()->addActor(keeper);
    // The keeper is on row 12 and the player on row 10 facing south, so the action has to pass
    // over the counter on row 11.
    keeper->setLocation(float(counterX), 12, 0);
    keeper->release();
    // served lives in the script state and counts the calls; a final 1 shows the action reached
    // the keeper once and not twice.
    ASSERT_TRUE(mGame->mapActors()->map()->scriptHandler()->runScript(
        KFString("served = 0 function serve() served = served + 1 end"), nullptr));
    keeper->scriptHandler()->setFunctionForCue(KFString("serve"), KFString("onTouch"), nullptr);
    Actor* player = mGame->mapActors()->playerActor();
    ASSERT_TRUE(player);
    player->setLocation(float(counterX), 10, 0);
    player->setDirection(0, 1, 0);
    EXPECT_TRUE(mGame->movement()->positiveAction(nullptr));
    EXPECT_EQ(maptest::luaNumber("served"), 1.0);
    EXPECT_TRUE(mSink.reports.empty()) << mSink.joined();
}

// The party once walked up onto the shop's roof from the street, and the roof faded to let it
// through. Pressing towards any roof from the open ground beside it leaves the party where it
// stood, under a roof still drawn whole.
TEST_F(MapContentTest, PressingIntoAVillageRoofFromOutsideLeavesThePartyOutside) {
    startGame("Harlo1");
    open("DerwentVillage.ktilemap", "default");
    TileMap* tiles = mGame->mapActors()->map()->tileMap();
    u32 roofLayer = tiles->layerIndexNamed(KFString("Roof"));
    // Reading the name back makes sure the index belongs to the roof layer before the whole test
    // relies on it.
    ASSERT_EQ(text(tiles->layerAtIndex(roofLayer)->name()), "Roof");
    Actor* player = mGame->mapActors()->playerActor();
    ASSERT_TRUE(player);
    const struct {
        const char* action;
        int dx, dy;
    } sides[] = {{"down", 0, 1}, {"up", 0, -1}, {"left", -1, 0}, {"right", 1, 0}};
    int tried = 0;
    for (int y = 0; y < int(tiles->height()); y++) {
        for (int x = 0; x < int(tiles->width()); x++) {
            if (tiles->tileAt(x, y, roofLayer) != 0)
                continue;
            for (const auto& side : sides) {
                int rx = x + side.dx, ry = y + side.dy;
                bool roofAhead = rx >= 0 && ry >= 0 && rx < int(tiles->width()) && ry < int(tiles->height()) &&
                                 tiles->tileAt(rx, ry, roofLayer) != 0;
                // The party must be able to stand on the starting cell, so blocked and occupied
                // cells are left out.
                if (!roofAhead || mGame->mapActors()->map()->collisionFlagsAt(x, y) != 0 ||
                    actorOn(float(x), float(y)))
                    continue;
                SCOPED_TRACE(testing::Message() << "from " << x << ", " << y << " " << side.action);
                player->setLocation(float(x), float(y), 0);
                frame();
                hold(side.action, 20);
                settle();
                EXPECT_TRUE(sameTile(player->location(), KFMakeVector3(float(x), float(y), 0)));
                EXPECT_EQ(mGame->layerTileMapView(4)->foregroundColor().a, 1.0f) << "the roof stays whole";
                tried++;
            }
        }
    }
    // The shop's roof, south of the stall, among them.
    EXPECT_NE(tiles->tileAt(23, 13, roofLayer), 0);
    // Guards the loops: if the layer or the filter matched nothing, the checks above would never
    // run and the test would pass.
    EXPECT_GT(tried, 20);
    EXPECT_TRUE(mSink.reports.empty()) << mSink.joined();
}

// A monster cries out, and once its cry has been read the party fights the enemies its map
// object names; beaten, it is gone from the map for good. Beating the shade ends the chapter.
TEST_F(MapContentTest, AMonsterFightsOnceItsCryIsReadAndStaysGoneWhenBeaten) {
    startGame("Harlo1");
    open("LanternCavern.ktilemap", "default");
    Actor* slime = actorWithSprite("Slime");
    ASSERT_TRUE(slime);
    // Copied while the slime exists; after its defeat the identifier is used to look for it and
    // the pointer is not.
    KFString slimeID = slime->actorID();
    std::string music = text(AudioEngine::sharedEngine()->currentMusic());
    EXPECT_NE(music.find("/Battle.ogg"), std::string::npos) << "the cavern plays the battle piece: " << music;
    EXPECT_TRUE(touch(slime));
    TextboxOverlayViewController* cry = dynamic_cast<TextboxOverlayViewController*>(mGame->topChildViewController());
    ASSERT_TRUE(cry) << "the cry comes first";
    // Only the cry is dismissed, as a reader would do; settle would also close the battle that
    // follows.
    mGame->dismissViewController(cry, false);
    frame(2);
    BattleViewController* battle = BattleViewController::sharedController();
    ASSERT_TRUE(battle);
    EXPECT_TRUE(battle->parentViewController() != nullptr) << "the battle screen is shown";
    EXPECT_EQ(text(AudioEngine::sharedEngine()->currentMusic()), music) << "the cavern's music plays on";
    EXPECT_TRUE(mSink.reports.empty()) << mSink.joined();

    // The battle's success cue: the slime leaves, and the map remembers it.
    ScriptHandler scripts(nullptr);
    // No battle is fought: the test calls the global script function that a victory would call.
    EXPECT_TRUE(scripts.callFunction(KFString("foeDefeated"), nullptr, nullptr, false));
    frame(2);
    EXPECT_EQ(mGame->mapActors()->actorWithID(slimeID), nullptr);
    mGame->dismissAllViewControllers(false);
    settle();
    open("LanternCavern.ktilemap", "default");
    EXPECT_EQ(mGame->mapActors()->actorWithID(slimeID), nullptr) << "a beaten monster stays beaten";
    EXPECT_TRUE(mSink.reports.empty()) << mSink.joined();
}

TEST_F(MapContentTest, BeatingTheShadeCompletesTheChapterAndRollsTheCredits) {
    startGame("Harlo1");
    KFNumber* heard = new KFNumber(true);
    // Set before the cavern opens, as the shade is placed for a party that has heard of it.
    GameVariables::sharedGameVariables()->setVariableForKey(heard, KFString("quest.cavern.heard"));
    heard->release();
    open("LanternCavern.ktilemap", "default");
    Actor* shade = actorWithSprite("LanternWraith");
    ASSERT_TRUE(shade) << "the shade waits for those who heard of it";
    EXPECT_TRUE(touch(shade));
    // Closes what the touch showed, so that the script can go on to the battle in the next frames.
    mGame->dismissAllViewControllers(false);
    frame(2);
    ASSERT_TRUE(BattleViewController::sharedController());
    ScriptHandler scripts(nullptr);
    EXPECT_TRUE(scripts.callFunction(KFString("foeDefeated"), nullptr, nullptr, false));
    frame(2);
    KUViewController* top = mGame->topChildViewController();
    ASSERT_TRUE(top);
    EXPECT_EQ(text(top->className()), "ScrollingTextViewController") << "the credits roll";
    EXPECT_TRUE(mSink.reports.empty()) << mSink.joined();
    mGame->dismissAllViewControllers(false);
    settle();
}

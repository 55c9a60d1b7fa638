#pragma once
// Helpers for the game view controller's tests: a second screen of our own (a plain
// controller with the mini-map views and a real pad, recording what the game asked of it), an
// actor that counts its updates, a responder that notes the keys it hears, an application that
// counts its bundle mountings, and maps written for a test from layers of tile ids over the
// colour fixture set.
#include <functional>
#include <string>
#include <vector>

#include "app/KolvexApplication.h"
#include "foundation/KFData.h"
#include "foundation/KFDictionary.h"
#include "foundation/KFNumber.h"
#include "game/flow/GameViewController.h"
#include "game/flow/MapActors.h"
#include "game/flow/MapTransitions.h"
#include "game/flow/ScriptGame.h"
#include "game/flow/SecondScreen.h"
#include "game/rules/GameVariables.h"
#include "game/rules/TextboxImageSet.h"
#include "game/world/Actor.h"
#include "game/world/ControlView.h"
#include "game/world/Map.h"
#include "support/FileTestSupport.h"
#include "support/WorldTestSupport.h"
#include "ui/KUInputActions.h"
#include "ui/KUResponder.h"
#include "ui/KUView.h"
#include "ui/KUViewController.h"

namespace gametest {

// The text box's looks a running game shows, counted instead of loaded.
class CountingImageSet : public TextboxImageSet {
public:
    bool isGameRunning() const override { return true; }
    void showRating(s32 rating) override { shown.push_back(rating); }
    std::vector<s32> shown;
};

// Passes its presentation hooks on to the game, as the second-screen controller does.
class ForwardingController : public KUViewController {
public:
    void willPresentViewController(KUViewController* child, bool animated) override {
        KUViewController::willPresentViewController(child, animated);
        if (game)
            game->willPresentViewController(child, animated);
    }
    void willDismissViewController(KUViewController* child, bool animated) override {
        KUViewController::willDismissViewController(child, animated);
        if (game)
            game->willDismissViewController(child, animated);
    }
    void didDismissViewController(KUViewController* child, bool animated) override {
        KUViewController::didDismissViewController(child, animated);
        if (game)
            game->didDismissViewController(child, animated);
    }
    KUViewController* game = nullptr;
};

class RecordingSecondScreen : public SecondScreen {
public:
    RecordingSecondScreen() : controller(new ForwardingController()), pad(new ControlView()) {
        KUView* root = new KUView(0, 0, 240, 160);
        root->setName(KFString("secondaryView"));
        KUView* miniMap = new KUView(20, 20, 120, 80);
        miniMap->setName(KFString("miniMapView"));
        KUView* dot = new KUView(0, 0, 4, 4);
        dot->setName(KFString("miniMapDotView"));
        miniMap->addSubview(dot);
        dot->release();
        root->addSubview(miniMap);
        miniMap->release();
        controller->setView(root);
        root->release();
        SecondScreen::setCurrent(this);
    }
    RecordingSecondScreen(const RecordingSecondScreen&) = delete;
    RecordingSecondScreen& operator=(const RecordingSecondScreen&) = delete;
    ~RecordingSecondScreen() override {
        SecondScreen::setCurrent(nullptr);
        controller->release();
        pad->release();
    }

    KUViewController* secondScreenViewController() override { return controller; }
    ControlView* controlView() override { return pad; }
    void setMiniMapImageName(const KFString& name) override {
        imageName = name.cString() ? std::string(name.cString(), name.byteLength()) : "";
    }
    void showBlinder(bool) override { blindersShown++; }
    void hideBlinder(bool) override { blindersHidden++; }
    void reset() override {
        resets++;
        controller->dismissAllViewControllers(false);
    }

    ForwardingController* controller;
    ControlView* pad;
    std::string imageName = "<unset>";
    int blindersShown = 0;
    int blindersHidden = 0;
    int resets = 0;
};

// Counts its updates; a hook may run inside one (as a cue would).
class CountingActor : public Actor {
public:
    CountingActor() : Actor(KFString("Harlo")) {}
    void update(float dt) override {
        updates++;
        if (duringUpdate)
            duringUpdate();
        Actor::update(dt);
    }
    int updates = 0;
    std::function<void()> duringUpdate;
};

// Notes every key press it hears while it holds the focus.
class KeyRecorder : public KUResponder {
public:
    KeyRecorder() { setAcceptsFirstResponder(true); }
    void keyDown(u32 keyCode, u32) override { presses.push_back(keyCode); }
    void keyUp(u32 keyCode, u32) override { releases.push_back(keyCode); }
    std::vector<u32> presses;
    std::vector<u32> releases;
};

// The process's application while the game tests run: it mounts nothing and counts.
class CountingApplication : public KolvexApplication {
public:
    void windowCreated() override {}
    void mountBundles() override { mountings++; }
    int mountings = 0;
};

// The shared application, made a counting one when nothing made it before.
inline CountingApplication* countingApplication() {
    setApplicationFactory([]() -> KolvexApplication* { return new CountingApplication(); });
    KolvexApplication* shared = KolvexApplication::sharedApplication();
    if (CountingApplication* counting = dynamic_cast<CountingApplication*>(shared))
        return counting;
    // A test that ran earlier made the process's application before this factory was set; a
    // counting one stands in for this test, and the state keeper puts the earlier one back.
    CountingApplication* standIn = new CountingApplication();
    KolvexApplication* replaced = KolvexApplication::replaceSharedApplication(standIn);
    standIn->release();
    if (replaced)
        replaced->release();
    return standIn;
}

struct Layer {
    const char* name;
    std::vector<u8> cells;
};

// A ".ktilemap" of 16-point tiles over "colours128x64.png" (gid g is colour tile g − 1), with
// the given map properties (may be null); false when it could not be written.
inline bool writeColourMap(const std::string& path, u32 width, u32 height, const std::vector<Layer>& layers,
                           KFDictionary* properties = nullptr) {
    KFArray* layerEntries = new KFArray();
    for (const Layer& each : layers) {
        KFDictionary* entry = new KFDictionary();
        entry->setStringForKey(KFString(each.name), KFString("name"));
        entry->setIntForKey(int(width), KFString("width"));
        entry->setIntForKey(int(height), KFString("height"));
        KFData* data = new KFData(each.cells.data(), u32(each.cells.size()));
        entry->setObjectForKey(data, KFString("data"));
        data->release();
        layerEntries->addObject(entry);
        entry->release();
    }
    KFDictionary* image = new KFDictionary();
    image->setStringForKey(KFString("colours128x64.png"), KFString("source"));
    image->setIntForKey(128, KFString("width"));
    image->setIntForKey(64, KFString("height"));
    KFDictionary* set = new KFDictionary();
    set->setStringForKey(KFString("Colours"), KFString("name"));
    set->setIntForKey(1, KFString("firstGID"));
    set->setIntForKey(16, KFString("tileWidth"));
    set->setIntForKey(16, KFString("tileHeight"));
    set->setObjectForKey(image, KFString("image"));
    image->release();
    KFArray* sets = new KFArray();
    sets->addObject(set);
    set->release();

    KFDictionary* tileMap = new KFDictionary();
    tileMap->setIntForKey(int(width), KFString("mapWidth"));
    tileMap->setIntForKey(int(height), KFString("mapHeight"));
    tileMap->setIntForKey(16, KFString("tileWidth"));
    tileMap->setIntForKey(16, KFString("tileHeight"));
    tileMap->setObjectForKey(sets, KFString("tileSets"));
    tileMap->setObjectForKey(layerEntries, KFString("tileLayers"));
    sets->release();
    layerEntries->release();
    KFDictionary description;
    description.setObjectForKey(tileMap, KFString("tileMap"));
    tileMap->release();
    KFDictionary* map = properties ? properties : new KFDictionary();
    description.setObjectForKey(map, KFString("map"));
    if (!properties)
        map->release();
    return description.writeToFile(KFString(path.c_str()), 2);
}

// Every cell one gid.
inline std::vector<u8> filled(u32 width, u32 height, u8 gid) {
    return std::vector<u8>(width * height, gid);
}

constexpr float kStep = 1.0f / 60;

inline KFDictionary* newSave() {
    KFDictionary* save = new KFDictionary();
    save->setStringForKey(KFString("village"), KFString("entrance"));
    KFDictionary* party = new KFDictionary();
    KFArray* members = new KFArray();
    members->addObject(KFString("Harlo"));
    party->setObjectForKey(members, KFString("members"));
    members->release();
    save->setObjectForKey(party, KFString("party"));
    party->release();
    return save;
}

// A game of the real interface with a small save, a recording second screen and a folder for
// maps; its frames step by sixtieths of a second.
class GameTest : public worldtest::WorldTest {
protected:
    void SetUp() override {
        WorldTest::SetUp();
        resetInputState();
        mSecondScreen = new RecordingSecondScreen();
        worldtest::Owned<KFDictionary> save(newSave());
        mGame = new GameViewController(KFString("Game"), save.get(), true, false);
        mGame->view();
        mSecondScreen->controller->game = mGame;
    }
    void TearDown() override {
        makeFirstResponder(nullptr);
        mGame->release();
        EXPECT_EQ(GameViewController::sharedController(), nullptr);
        EXPECT_EQ(ScriptGame::currentGame(), nullptr);
        delete mSecondScreen;
        GameVariables::sharedGameVariables()->removeAllVariables();
        GameVariables::sharedGameVariables()->setStory(KFString("Harlo1"));
        resetInputState();
    }

    // Shown, with the opening shutter gone.
    void show() {
        mGame->viewWillAppear(false);
        for (int i = 0; i < 600 && mGame->transitions()->transition(); i++)
            step();
        ASSERT_EQ(mGame->transitions()->transition(), nullptr);
    }
    void step(int frames = 1) {
        for (int i = 0; i < frames; i++) {
            mGame->update(kStep);
            mGame->view()->update(kStep);
        }
    }
    Map* openMapFile(const std::string& name, u32 width, u32 height, const std::vector<Layer>& layers) {
        std::string path = mFolder.file(name);
        if (!writeColourMap(path, width, height, layers))
            return nullptr;
        Map* map = new Map(KFString(path.c_str()));
        mGame->opening()->openMap(map);
        map->release();
        return map;
    }
    Actor* addPlayerAt(float x, float y) {
        Actor* player = new Actor(KFString("Harlo"));
        mGame->mapActors()->addActor(player);
        player->setLocation(x, y, 0);
        mGame->mapActors()->setPlayerActor(player, true);
        player->release();
        return player;
    }

    TemporaryFolder mFolder;
    RecordingSecondScreen* mSecondScreen = nullptr;
    GameViewController* mGame = nullptr;
};

} // namespace gametest

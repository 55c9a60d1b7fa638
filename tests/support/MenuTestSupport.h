#pragma once
// Helpers for the menu tests: the menus' sound names played on the real audio engine (each
// name aliased to a fixture sound of its own, so the mixer's voices tell which names
// played), a game controller plugged in for the scope of a test (the controller interface),
// and a script recorder that writes down the cues a menu fires.
#include <algorithm>
#include <string>
#include <vector>

#include "app/audio/AudioEngine.h"
#include "app/input/Controller.h"
#include "foundation/KFString.h"
#include "game/flow/ScriptHandler.h"

namespace menutest {

inline KFString menuFixture(const char* name) {
    return KFString((std::string(KVX_FIXTURE_DIR) + "/game/menus/" + name).c_str());
}

// While it lives the menu sounds are real files; `played` answers the names heard since the
// last `clear`, sorted, once per voice.
class SoundCheck {
public:
    SoundCheck() {
        for (const auto& entry : kSounds) {
            aliases()->setStringForKey(menuFixture(entry.second), KFString(entry.first));
        }
        clear();
    }
    ~SoundCheck() {
        clear();
        for (const auto& entry : kSounds) {
            aliases()->removeObjectForKey(KFString(entry.first));
        }
    }
    void clear() { AudioEngine::sharedEngine()->stopAllSounds(); }
    std::vector<std::string> played() {
        std::vector<std::string> names;
        AudioEngine* audio = AudioEngine::sharedEngine();
        for (const auto& entry : kSounds) {
            u32 before = audio->mixer()->activeVoiceCount();
            audio->stopSound(KFString(entry.first));
            u32 after = audio->mixer()->activeVoiceCount();
            names.insert(names.end(), before - after, entry.first);
        }
        std::sort(names.begin(), names.end());
        return names;
    }

private:
    static KFDictionary* aliases() { return AudioEngine::sharedEngine()->aliases(); }
    static constexpr std::pair<const char*, const char*> kSounds[] = {
        {"sfxMenuSelect", "Select.wav"}, {"sfxMenuInvalid", "Invalid.wav"}, {"sfx_btn_click.wav", "Click.wav"}};
};

// A pad on player 0 for the scope: the menus take the controller interface.
class ScopedController {
public:
    ScopedController() : mPad(new Controller(7047, 0)) { addController(mPad, 0); }
    ~ScopedController() {
        removeController(mPad);
        mPad->release();
    }
    ScopedController(const ScopedController&) = delete;
    ScopedController& operator=(const ScopedController&) = delete;

private:
    Controller* mPad;
};

// Script functions "record" appends each call's arguments after the owner to the global
// "log" ("cue:arg,arg;"), and `log` reads it.
inline void defineRecorder(ScriptCaller* handler) {
    handler->runScript(KFString("log = ''\n"
                                "function record(owner, ...)\n"
                                "  local parts = {}\n"
                                "  for i = 1, select('#', ...) do parts[#parts + 1] = tostring(select(i, ...)) end\n"
                                "  log = log .. table.concat(parts, ',') .. ';'\n"
                                "end\n"
                                "function readLog() return log end\n"),
                       nullptr);
}

inline std::string log(ScriptCaller* handler) {
    KFObject* result = nullptr;
    handler->callFunction(KFString("readLog"), nullptr, &result, false);
    std::string text = result ? std::string(result->description().cString()) : std::string("");
    if (result) {
        result->release();
    }
    return text;
}

} // namespace menutest

#include "game/flow/GameViewController.h"
#include "game/flow/SecondScreen.h"
#include "game/menus/TextboxOverlayViewController.h"
#include "support/FileTestSupport.h"
#include "support/MapTestSupport.h"
#include "support/OverlayTestSupport.h"

namespace menutest {

// Stands in for a second screen without a controller, so that the game itself is the overlay
// host whatever second screen an earlier test of the program made.
class NoSecondScreen : public SecondScreen {
public:
    KUViewController* secondScreenViewController() override { return nullptr; }
    ControlView* controlView() override { return nullptr; }
    void setMiniMapImageName(const KFString&) override {}
    void showBlinder(bool) override {}
    void hideBlinder(bool) override {}
    void reset() override {}
};

// A running game view controller as the window's root and the overlay host, with the script
// state of an empty "Common.lua": the menus' refusals and cues reach the real game.
class GameHostTest : public overlaytest::OverlayTest {
protected:
    void SetUp() override {
        OverlayTest::SetUp();
        addSearchPathIfMissing(worldtest::fixtureFolder());
        mSearchPath = new maptest::ScopedSearchPath(mFolder.path());
        mFolder.write("Common.lua", "");
        ScriptHandler::loadScript("Common.lua");
        mGame = new GameViewController(KFString("Game"), nullptr, true, false);
        openWindow(mGame);
        mGame->release();
        mGame->setPresentationView(mGame->view());
        mGame->viewWillAppear(false);
        makeFirstResponder(mGame);
        SecondScreen::setCurrent(&mNoSecondScreen);
    }
    void TearDown() override {
        SecondScreen::setCurrent(nullptr);
        mGame->dismissAllViewControllers(false);
        GameViewController::setSharedController(nullptr);
        OverlayTest::TearDown();
        delete mSearchPath;
    }
    // The text of the text box on top of the game, or "<none>".
    std::string topTextbox() const {
        auto* box = dynamic_cast<TextboxOverlayViewController*>(mGame->topChildViewController());
        return box ? overlaytest::text(box->currentText()) : std::string("<none>");
    }
    // The size of the top text box's "container".
    KFSize topTextboxSize() const {
        auto* box = dynamic_cast<TextboxOverlayViewController*>(mGame->topChildViewController());
        KUView* container = box ? box->view()->viewWithObjectID("container") : nullptr;
        return container ? container->size() : KFMakeSize(0, 0);
    }
    bool isPresented(KUViewController* overlay) const { return mGame->childViewControllers()->containsObject(overlay); }

    TemporaryFolder mFolder;
    maptest::ScopedSearchPath* mSearchPath = nullptr;
    GameViewController* mGame = nullptr;
    NoSecondScreen mNoSecondScreen;
    SoundCheck mSounds;
};

} // namespace menutest

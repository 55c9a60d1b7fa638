// The keepers of the game's process-wide state above the menus, registered in the programs of
// flow and the content (the world's, the rules' and the menus' own are in WorldStateKeepers.cpp,
// RulesStateKeepers.cpp and MenusStateKeepers.cpp): the script state, the second screen and the
// map read-ahead a process starts once.
#include "game/flow/MapReadAheadTask.h"
#include "game/flow/ScriptHandler.h"
#include "game/flow/SecondScreen.h"
#include "game/flow/SecondaryViewController.h"
#include "graphics/KGDecodedImageCache.h"
#include "support/TestStateKeeper.h"

namespace game_state_keepers {

// A script state the test opened is closed, so the next test's scripts start from a fresh one.
class ScriptStateKeeper : public TestStateKeeper {
public:
    void take() override { mTaken = ScriptHandler::luaState(); }
    void restore() override {
        if (ScriptHandler::luaState() != mTaken)
            ScriptHandler::closeLuaState();
    }

private:
    lua_State* mTaken = nullptr;
};

KeepState keepScriptState(new ScriptStateKeeper());

// The shared second-screen controller a game's application made during the test (it makes one as
// it starts, and nothing else ends it) is dropped, and with it its claim to be the current second
// screen: the next test's overlays would open on it, laid out in a window that is gone.
class SecondScreenKeeper : public TestStateKeeper {
public:
    void take() override {
        mTaken = SecondaryViewController::sharedController(false);
        if (mTaken)
            mTaken->retain();
    }
    void restore() override {
        SecondaryViewController* made = SecondaryViewController::sharedController(false);
        if (made != mTaken) {
            if (made)
                made->retain();
            SecondaryViewController::setSharedController(mTaken);
            if (made && SecondScreen::current() == static_cast<SecondScreen*>(made))
                SecondScreen::setCurrent(nullptr);
            if (made)
                made->release();
        }
        if (mTaken)
            mTaken->release();
        mTaken = nullptr;
    }

private:
    SecondaryViewController* mTaken = nullptr;
};

KeepState keepSecondScreen(new SecondScreenKeeper());

// The first title of a process starts the map read-ahead, once: a test's would stand for the next
// test's title, which would start none from its own saves and find what the other test's read
// (its tile sets, its figures' pictures). Finished and let go, and the pictures it decoded with
// it: the decoded pictures' own keeper is in another file, put back in no set order with this.
KeepState keepMapReadAhead(new ActionKeeper(nullptr, [] {
    MapReadAheadTask::forgetShared();
    KGDecodedImageCache::sharedCache()->forgetAll();
}));

} // namespace game_state_keepers

// The keepers of the game's process-wide state above the menus, registered in the programs of
// flow and the content (the world's, the rules' and the menus' own are in WorldStateKeepers.cpp,
// RulesStateKeepers.cpp and MenusStateKeepers.cpp): the script state and the second screen.
#include "game/flow/ScriptHandler.h"
#include "game/flow/SecondScreen.h"
#include "game/flow/SecondaryViewController.h"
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

} // namespace game_state_keepers

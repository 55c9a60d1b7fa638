// The keepers of the game's process-wide state above the menus, registered in the programs of
// flow and the content (the world's, the rules' and the menus' own are in WorldStateKeepers.cpp,
// RulesStateKeepers.cpp and MenusStateKeepers.cpp): the script state.
#include "game/flow/ScriptHandler.h"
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

} // namespace game_state_keepers

// The keepers of the game's process-wide state above the menus, registered in the programs of
// flow and the content (the rules' own are in RulesStateKeepers.cpp, the menus' in
// MenusStateKeepers.cpp): the script state, and the registered world scripts and exit and warp spells. The running game
// (the game screen, the scripts' game) is the rules' keepers'.
#include "game/flow/ScriptHandler.h"
#include "game/rules/ExitAndWarpSpells.h"
#include "game/world/WorldScripts.h"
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
KeepState keepWorldScripts(new SharedObjectKeeper<WorldScripts>(WorldScripts::shared, WorldScripts::setShared));
KeepState keepExitAndWarpSpells(new SharedObjectKeeper<ExitAndWarpSpells>(ExitAndWarpSpells::shared,
                                                                         ExitAndWarpSpells::setShared));

} // namespace game_state_keepers

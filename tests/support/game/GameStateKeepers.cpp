// The keepers of the game's process-wide state above the rules, registered in the programs of
// flow, menus and the content (the world's and the rules' own are in WorldStateKeepers.cpp and
// RulesStateKeepers.cpp): the script state and the battle screen.
#include "game/flow/ScriptHandler.h"
#include "game/menus/BattleViewController.h"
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

// A battle screen made during a test was laid out in that test's window, over its bundles.
BattleViewController* existingBattleScreen() {
    return BattleViewController::existingSharedController();
}

KeepState keepBattleScreen(new SharedObjectKeeper<BattleViewController>(existingBattleScreen,
                                                                       BattleViewController::setSharedController));
KeepState keepScriptState(new ScriptStateKeeper());

} // namespace game_state_keepers

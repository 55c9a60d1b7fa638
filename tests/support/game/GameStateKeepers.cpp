// The keepers of the game's process-wide state, registered only in the game's test programs
// (the engine's are in EngineStateKeepers.cpp): the shared party, the game variables, the random
// source, the script state and the running script game.
#include <string>

#include "game/flow/GameViewController.h"
#include "game/flow/ScriptGame.h"
#include "game/flow/ScriptHandler.h"
#include "game/menus/BattleViewController.h"
#include "game/rules/GameVariables.h"
#include "game/rules/Party.h"
#include "game/rules/RandomSource.h"
#include "support/TestStateKeeper.h"

namespace game_state_keepers {

// A retained shared object, set back through its setter (which retains it again).
template <typename Shared> class SharedObjectKeeper : public TestStateKeeper {
public:
    SharedObjectKeeper(Shared* (*read)(), void (*write)(Shared*)) : mRead(read), mWrite(write) {}
    void take() override {
        mTaken = mRead();
        if (mTaken)
            mTaken->retain();
    }
    void restore() override {
        if (mRead() != mTaken)
            mWrite(mTaken);
        if (mTaken)
            mTaken->release();
        mTaken = nullptr;
    }

private:
    Shared* (*mRead)();
    void (*mWrite)(Shared*);
    Shared* mTaken = nullptr;
};

// The variables live for the process once made; their values and story are put back. Not made
// here: made before a test's set-up, they would read their default saves from no resources.
// The story is kept as plain text: a string sharing the variables' own would outlive the
// test's change of story and count as an object the test left alive.
class GameVariablesKeeper : public TestStateKeeper {
public:
    void take() override {
        GameVariables* variables = GameVariables::existingGameVariables();
        mMade = variables != nullptr;
        mTaken = KFDictionary();
        if (!mMade)
            return;
        mTakenStory = variables->story().cString();
        // Only the variables: the saved form adds the story under its own key.
        mTaken = variables->stateDictionary();
        mTaken.removeObjectForKey(KFString("story"));
        if (KFObject* storyVariable = variables->variableForKey(KFString("story")))
            mTaken.setObjectForKey(storyVariable, KFString("story"));
    }
    void restore() override {
        GameVariables* variables = GameVariables::existingGameVariables();
        if (variables && mMade) {
            variables->restoreState(&mTaken);
            variables->setStory(KFString(mTakenStory.c_str()));
        } else if (variables) {
            // Made during the test: back to what a fresh one holds (no defaults file read).
            GameVariables fresh{KFString("")};
            variables->removeAllVariables();
            variables->setStory(fresh.story());
        }
        mTaken = KFDictionary();
    }

private:
    bool mMade = false;
    KFDictionary mTaken;
    std::string mTakenStory;
};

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

Party* sharedPartyOrNull() {
    return Party::sharedParty();
}

KeepState keepParty(new SharedObjectKeeper<Party>(sharedPartyOrNull, Party::setSharedParty));
KeepState keepRandomSource(new SharedObjectKeeper<RandomSource>(RandomSource::sharedSource,
                                                                RandomSource::setSharedSource));
KeepState keepBattleScreen(new SharedObjectKeeper<BattleViewController>(existingBattleScreen,
                                                                       BattleViewController::setSharedController));
KeepState keepGameVariables(new GameVariablesKeeper());
KeepState keepScriptState(new ScriptStateKeeper());
// Not retained by the game either: a test's controller, gone with the test, must not stay named.
KeepState keepGameController(new ValueKeeper<GameViewController*>(GameViewController::sharedController,
                                                                  GameViewController::setSharedController));
KeepState keepScriptGame(new ValueKeeper<ScriptGame*>(ScriptGame::currentGame, ScriptGame::setCurrentGame));

} // namespace game_state_keepers

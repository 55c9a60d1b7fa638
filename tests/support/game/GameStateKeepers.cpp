// The keepers of the game's process-wide state, registered only in the game's test programs
// (the engine's are in EngineStateKeepers.cpp): the shared party, the game variables, the random
// source, the script state and the running script game.
#include "game/flow/GameViewController.h"
#include "game/flow/ScriptGame.h"
#include "game/flow/ScriptHandler.h"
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
class GameVariablesKeeper : public TestStateKeeper {
public:
    void take() override {
        GameVariables* variables = GameVariables::existingGameVariables();
        mMade = variables != nullptr;
        mTaken = mMade ? variables->stateDictionary() : KFDictionary();
    }
    void restore() override {
        GameVariables* variables = GameVariables::existingGameVariables();
        if (variables && mMade) {
            variables->removeAllVariables();
            variables->restoreState(&mTaken);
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

Party* sharedPartyOrNull() {
    return Party::sharedParty();
}

KeepState keepParty(new SharedObjectKeeper<Party>(sharedPartyOrNull, Party::setSharedParty));
KeepState keepRandomSource(new SharedObjectKeeper<RandomSource>(RandomSource::sharedSource,
                                                                RandomSource::setSharedSource));
KeepState keepGameVariables(new GameVariablesKeeper());
KeepState keepScriptState(new ScriptStateKeeper());
// Not retained by the game either: a test's controller, gone with the test, must not stay named.
KeepState keepGameController(new ValueKeeper<GameViewController*>(GameViewController::sharedController,
                                                                  GameViewController::setSharedController));
KeepState keepScriptGame(new ValueKeeper<ScriptGame*>(ScriptGame::currentGame, ScriptGame::setCurrentGame));

} // namespace game_state_keepers

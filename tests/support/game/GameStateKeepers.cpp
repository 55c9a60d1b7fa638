// The keepers of the game's process-wide state, registered only in the game's test programs
// (the engine's are in the other *StateKeepers.cpp): the shared party, the game variables, the
// item, spell and crafting libraries, the random source, the battle screen, the script state,
// the game screen and the running script game.
#include <string>

#include "game/flow/GameViewController.h"
#include "game/flow/ScriptGame.h"
#include "game/flow/ScriptHandler.h"
#include "game/rules/BattleViewController.h"
#include "game/rules/CraftingLibrary.h"
#include "game/rules/GameVariables.h"
#include "game/rules/ItemLibrary.h"
#include "game/rules/Party.h"
#include "game/rules/RandomSource.h"
#include "game/rules/SpellLibrary.h"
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

// Variables that were there before the test get their values and story back. Not made here:
// made before a test's set-up, they would read their default saves from no resources. Those
// made during the test are dropped: they read the default saves the test's resources held, and
// the next test makes its own from its own. The story is kept as plain text: a string sharing
// the variables' own would outlive the test's change of story and count as an object the test
// left alive.
class GameVariablesKeeper : public TestStateKeeper {
public:
    void take() override {
        mTaken = GameVariables::existingGameVariables();
        mTakenState = KFDictionary();
        if (!mTaken)
            return;
        mTaken->retain();
        mTakenStory = mTaken->story().cString();
        // Only the variables: the saved form adds the story under its own key.
        mTakenState = mTaken->stateDictionary();
        mTakenState.removeObjectForKey(KFString("story"));
        if (KFObject* storyVariable = mTaken->variableForKey(KFString("story")))
            mTakenState.setObjectForKey(storyVariable, KFString("story"));
    }
    void restore() override {
        if (GameVariables::existingGameVariables() != mTaken)
            GameVariables::setSharedGameVariables(mTaken);
        if (mTaken) {
            mTaken->restoreState(&mTakenState);
            mTaken->setStory(KFString(mTakenStory.c_str()));
            mTaken->release();
        }
        mTaken = nullptr;
        mTakenState = KFDictionary();
    }

private:
    GameVariables* mTaken = nullptr;
    KFDictionary mTakenState;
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
KeepState
    keepBattleScreen(new SharedObjectKeeper<BattleViewController>(existingBattleScreen,
                                                                  BattleViewController::setSharedController));
KeepState keepGameVariables(new GameVariablesKeeper());
// A library first made during a test read that test's resources; dropped, the next use reads anew.
KeepState keepItemLibrary(new SharedObjectKeeper<ItemLibrary>(ItemLibrary::existingSharedLibrary,
                                                              ItemLibrary::setSharedLibrary));
KeepState keepSpellLibrary(new SharedObjectKeeper<SpellLibrary>(SpellLibrary::existingSharedLibrary,
                                                                SpellLibrary::setSharedLibrary));
KeepState keepCraftingLibrary(new SharedObjectKeeper<CraftingLibrary>(CraftingLibrary::existingSharedLibrary,
                                                                      CraftingLibrary::setSharedLibrary));
KeepState keepScriptState(new ScriptStateKeeper());
// Not retained by the game either: a test's controller, gone with the test, must not stay named.
KeepState keepGameController(new ValueKeeper<GameViewController*>(GameViewController::sharedController,
                                                                  GameViewController::setSharedController));
KeepState keepScriptGame(new ValueKeeper<ScriptGame*>(ScriptGame::currentGame, ScriptGame::setCurrentGame));

} // namespace game_state_keepers

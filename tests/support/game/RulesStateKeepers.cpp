// The keepers of the rules' process-wide state, registered in the programs of the rules and
// above (those of the layers above are in GameStateKeepers.cpp): the shared party, the game
// variables, the random source and the running game the rules see.
#include <string>

#include "game/rules/GameVariables.h"
#include "game/rules/Party.h"
#include "game/rules/RandomSource.h"
#include "game/rules/RulesGame.h"
#include "support/TestStateKeeper.h"

namespace rules_state_keepers {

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

Party* sharedPartyOrNull() {
    return Party::sharedParty();
}

KeepState keepParty(new SharedObjectKeeper<Party>(sharedPartyOrNull, Party::setSharedParty));
KeepState keepRandomSource(new SharedObjectKeeper<RandomSource>(RandomSource::sharedSource,
                                                                RandomSource::setSharedSource));
KeepState keepGameVariables(new GameVariablesKeeper());
// Not retained by the game either: a test's game, gone with the test, must not stay named.
KeepState keepRulesGame(new ValueKeeper<RulesGame*>(RulesGame::currentGame, RulesGame::setCurrentGame));

} // namespace rules_state_keepers

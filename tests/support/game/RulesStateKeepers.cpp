// The keepers of the rules' process-wide state, registered in the programs of the rules and
// above (those of the layers above are in GameStateKeepers.cpp): the shared party, the game
// variables, the item, spell and crafting libraries, the random source and the running game
// the rules see.
#include <string>

#include "game/rules/CraftingLibrary.h"
#include "game/rules/ExitAndWarpSpells.h"
#include "game/rules/GameVariables.h"
#include "game/rules/ItemLibrary.h"
#include "game/rules/Party.h"
#include "game/rules/RandomSource.h"
#include "game/rules/SpellLibrary.h"
#include "support/TestStateKeeper.h"

namespace rules_state_keepers {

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

Party* sharedPartyOrNull() {
    return Party::sharedParty();
}

KeepState keepParty(new SharedObjectKeeper<Party>(sharedPartyOrNull, Party::setSharedParty));
KeepState keepRandomSource(new SharedObjectKeeper<RandomSource>(RandomSource::sharedSource,
                                                                RandomSource::setSharedSource));
KeepState keepGameVariables(new GameVariablesKeeper());
// A library first made during a test read that test's resources; dropped, the next use reads anew.
KeepState keepItemLibrary(new SharedObjectKeeper<ItemLibrary>(ItemLibrary::existingSharedLibrary,
                                                              ItemLibrary::setSharedLibrary));
KeepState keepSpellLibrary(new SharedObjectKeeper<SpellLibrary>(SpellLibrary::existingSharedLibrary,
                                                                SpellLibrary::setSharedLibrary));
KeepState keepCraftingLibrary(new SharedObjectKeeper<CraftingLibrary>(CraftingLibrary::existingSharedLibrary,
                                                                      CraftingLibrary::setSharedLibrary));
KeepState keepExitAndWarpSpells(new SharedObjectKeeper<ExitAndWarpSpells>(ExitAndWarpSpells::shared,
                                                                          ExitAndWarpSpells::setShared));

} // namespace rules_state_keepers

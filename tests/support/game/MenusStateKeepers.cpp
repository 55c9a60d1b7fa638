// The keepers of the menus' process-wide state, registered in the programs of menus, flow and
// the content: the battle screen and the text boxes waiting their turn.
#include "game/menus/BattleViewController.h"
#include "game/menus/TextboxQueue.h"
#include "support/TestStateKeeper.h"

namespace menus_state_keepers {

// A battle screen made during a test was laid out in that test's window, over its bundles.
BattleViewController* existingBattleScreen() {
    return BattleViewController::existingSharedController();
}

KeepState keepBattleScreen(new SharedObjectKeeper<BattleViewController>(existingBattleScreen,
                                                                       BattleViewController::setSharedController));

// Text boxes a test's scripts left waiting would come up over the next test's map once its first
// box is read, and the box up is a screen of that test's window.
KeepState keepTextboxQueue(new ActionKeeper(nullptr, [] { TextboxQueue::sharedQueue()->clear(); }));

} // namespace menus_state_keepers

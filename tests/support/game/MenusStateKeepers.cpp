// The keepers of the menus' process-wide state, registered in the programs of menus, flow and
// the content: the battle screen.
#include "game/menus/BattleViewController.h"
#include "support/TestStateKeeper.h"

namespace menus_state_keepers {

// A battle screen made during a test was laid out in that test's window, over its bundles.
BattleViewController* existingBattleScreen() {
    return BattleViewController::existingSharedController();
}

KeepState keepBattleScreen(new SharedObjectKeeper<BattleViewController>(existingBattleScreen,
                                                                       BattleViewController::setSharedController));

} // namespace menus_state_keepers

// The keepers of the world's process-wide state, registered in the programs of the world and
// above (the rules' are in RulesStateKeepers.cpp): the paths' generator, the running game and the
// world's scripts.
#include "game/world/MovableObject.h"
#include "game/world/RunningGame.h"
#include "game/world/WorldScripts.h"
#include "support/TestStateKeeper.h"

namespace world_state_keepers {

// Where the paths' sequence stood: a test that walks a character with a random step or pause
// moves it on, and the next test's walkers would draw other ways.
KeepState keepPathsGenerator(new ValueKeeper<u64>([] { return MovableObject::randomGenerator()->state(); },
                                                  [](const u64& state) {
                                                      MovableObject::randomGenerator()->setState(state);
                                                  }));
// Not retained by the game either: a test's game, gone with the test, must not stay named. The
// one running game is every face of it: the rules', the world's host, the menus' and the scripts'.
KeepState keepRunningGame(new ValueKeeper<RunningGame*>(RunningGame::current, RunningGame::setCurrent));
KeepState keepWorldScripts(new SharedObjectKeeper<WorldScripts>(WorldScripts::shared, WorldScripts::setShared));

} // namespace world_state_keepers

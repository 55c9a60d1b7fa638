// A new game started from the title with the keys alone, as the game runs: while the player
// chooses "New Game" and a chapter, the continue screen prepares the chapter's start a piece a
// frame, and the game started then opens its map from the tiles read meanwhile.
#include <memory>

#include "game/flow/ContinueGameViewController.h"
#include "game/flow/GameStartPreparation.h"
#include "game/flow/GameViewController.h"
#include "game/flow/MapReadAheadTask.h"
#include "game/world/Map.h"
#include "game/world/TileMap.h"
#include "support/HandTestSupport.h"
#include "support/game/PlayedGameTestSupport.h"

namespace {

using handtest::Hand;
using handtest::Press;

class NewGameStartKeysTest : public PlayedGameTest {
protected:
    ContinueGameViewController* continueScreen() const {
        return dynamic_cast<ContinueGameViewController*>(topController());
    }
};

// The preparation stands until the game starts, then goes with the screen.
TEST_F(NewGameStartKeysTest, TheGameOpensTheTilesReadWhileItsChapterWasChosen) {
    std::unique_ptr<Hand> hand(handtest::newHand(false));
    ASSERT_TRUE(startAtTitleScreen([&] { hand->press(Press::Down); }));
    MapReadAheadTask::finishShared();
    hand->press(Press::Confirm);
    ASSERT_TRUE(framesUntil([&] { return continueScreen() && !navigation()->isTransitioning(); }));
    ContinueGameViewController* screen = continueScreen();
    screen->retain();
    ASSERT_TRUE(framesUntil(
        [&] { return screen->newGamePreparation() && screen->newGamePreparation()->isFinished(); }, 60));
    TileMap* tiles = screen->newGamePreparation()->tiles();
    ASSERT_NE(tiles, nullptr);
    tiles->retain();

    // "New Game", then the chapter list's first chapter.
    hand->press(Press::Confirm);
    frames(80);
    hand->press(Press::Confirm);
    ASSERT_TRUE(framesUntil([&] { return game() && game()->mapActors()->map(); }, 60));
    EXPECT_EQ(game()->mapActors()->map()->tileMap(), tiles);
    ASSERT_TRUE(framesUntil([&] { return !screen->isViewLoaded(); }, 120));
    EXPECT_EQ(screen->newGamePreparation(), nullptr);
    tiles->release();
    screen->release();
}

} // namespace

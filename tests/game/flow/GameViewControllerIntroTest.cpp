/*
 * Checks how a game begins with and without intro lines in its save. With lines, a monologue is
 * presented first while actors and camera stand still, and the opening transition starts once it
 * has gone; without them the transition starts at once. The tests call viewWillAppear themselves
 * and then step frames, so the state can be read at each stage.
 */
#include <gtest/gtest.h>

#include "game/flow/GameSaveKeeper.h"
#include "game/flow/GameViewController.h"
#include "game/flow/MapTransitions.h"
#include "game/menus/MonologueViewController.h"
#include "game/world/Camera.h"
#include "game/world/TransitionViewController.h"
#include "GameViewControllerTestSupport.h"

using namespace gametest;

namespace {

class GameViewControllerIntroTest : public GameTest {
protected:
    // A game whose save holds the lines (a string, a number, a string).
    void makeGameWithIntro() {
        // The base fixture has already made a game, which is given up here for one built on the
        // new save.
        mGame->release();
        worldtest::Owned<KFDictionary> save(newSave());
        KFArray* lines = new KFArray();
        lines->addObject(KFString("Long ago..."));
        // A value that is no string sits between the two lines to show that it takes no screen
        // time.
        KFNumber* number = new KFNumber(5);
        lines->addObject(number);
        number->release();
        lines->addObject(KFString("...a lantern went dark."));
        save->setObjectForKey(lines, KFString("introText"));
        lines->release();
        mGame = new GameViewController(KFString("Game"), save.get(), true, false);
        mGame->view();
        // The second screen still points at the released game until it is given the new one.
        mSecondScreen->controller->game = mGame;
    }
    MonologueViewController* monologue() const {
        // Null when nothing is presented or something else is on top, so the tests also use it to
        // ask whether the intro is still running.
        return dynamic_cast<MonologueViewController*>(mGame->topChildViewController());
    }
};

} // namespace

TEST_F(GameViewControllerIntroTest, TheSavesIntroPlaysOverAStillMapAndThenTheShutterOpens) {
    makeGameWithIntro();
    mGame->viewWillAppear(false);
    ASSERT_TRUE(monologue());
    EXPECT_EQ(mGame->transitions()->transition(), nullptr) << "no shutter under the intro";
    EXPECT_EQ(mSecondScreen->blindersShown, 1);
    EXPECT_EQ(mGame->saveKeeper()->saveData()->objectForKey("introText"), nullptr) << "taken from the save";

    CountingActor* actor = new CountingActor();
    mGame->mapActors()->addActor(actor);
    actor->release();
    mGame->camera()->setPosition(40, 40, 0);
    mGame->camera()->moveToPosition(200, 120, 0, 1.0f, true);
    // Read after the camera move was requested, so a single frame of that move during the intro
    // would show as a difference.
    KFVector3 before = mGame->camera()->position();
    step(120);
    EXPECT_EQ(actor->updates, 0) << "actors stand still";
    EXPECT_EQ(mGame->camera()->position().x, before.x) << "the camera too";
    EXPECT_EQ(monologue()->level(), MonologueViewController::kTopLevel) << "while the first line shows";

    // Two lines of about 5 s each, the number passed over.
    int frames = 0;
    // The limit of 20 seconds of frames turns an intro that never ends into a failure instead of a
    // hang.
    while (monologue() && frames < 60 * 20) {
        step();
        frames++;
    }
    EXPECT_FALSE(monologue());
    // The 120 frames stepped above already used 2 of the 10 seconds, which leaves about 8. A third
    // line of 5 seconds for the number would give about 13, outside the tolerance of 1.5.
    EXPECT_NEAR(frames / 60.0, 2 * 5.0 - 2.0, 1.5);
    ASSERT_NE(mGame->transitions()->transition(), nullptr) << "the shutter opens the map";
    for (int i = 0; i < 600 && mGame->transitions()->transition(); i++)
        step();
    EXPECT_EQ(mGame->transitions()->transition(), nullptr);
    EXPECT_GT(actor->updates, 0);
}

TEST_F(GameViewControllerIntroTest, WithoutLinesTheShutterOpensAtOnce) {
    mGame->viewWillAppear(false);
    EXPECT_EQ(mGame->topChildViewController(), nullptr);
    EXPECT_NE(mGame->transitions()->transition(), nullptr);
}

TEST_F(GameViewControllerIntroTest, AGameEndingDuringItsIntroIsNotToldOfTheIntrosEnd) {
    makeGameWithIntro();
    mGame->viewWillAppear(false);
    ASSERT_TRUE(monologue());
    step(30);
    // The game is left while the monologue is still its child, so the intro is cut off with its
    // end still to come.
    mGame->viewDidDisappear(false);
    // The fixture releases the game with the intro still presented; the sanitizers watch.
}

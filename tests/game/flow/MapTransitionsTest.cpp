#include <gtest/gtest.h>

#include <string>

#include "game/flow/GameScreenPartsTestSupport.h"
#include "game/flow/MapActors.h"
#include "game/flow/MapTransitions.h"
#include "game/world/Map.h"
#include "game/world/TransitionViewController.h"
#include "support/MapTestSupport.h"
#include "ui/KUView.h"


// The transitions over a plain map view with its actors' map, no game view controller.
class MapTransitionsTest : public partstest::PartsTest {
protected:
    void SetUp() override {
        PartsTest::SetUp();
        openFixtureMap("MovementTown.ktilemap");
        mTransitions = new MapTransitions(mScreen, mScreen, mActors, mScreen);
        mTransitions->addContainerViews(mScreen->view());
    }
    void TearDown() override {
        mTransitions->setTransition(nullptr);
        mTransitions->forgetContainerViews();
        mTransitions->release();
        PartsTest::TearDown();
    }

    MapTransitions* mTransitions = nullptr;
};

// The last change asked before the screen is covered wins; without an entrance the party
// arrives from the map it left.
TEST_F(MapTransitionsTest, AMapChangeWaitsBehindItsTransitionAndTheLastNamesWin) {
    mTransitions->openMapNamed(KFString("First"), KFString("door"), KFString("shutter"), false);
    TransitionViewController* transition = mTransitions->transition();
    ASSERT_NE(transition, nullptr);
    EXPECT_EQ(transition->delegate(), mScreen);
    EXPECT_EQ(transition->view()->superview(), mTransitions->transitionContainerView());
    mTransitions->openMapNamed(KFString("Second"), KFString(""), KFString("fade"), false);
    EXPECT_EQ(mTransitions->transition(), transition) << "one transition";
    EXPECT_TRUE(mScreen->opened.empty()) << "not before the screen is covered";

    mTransitions->transitionDidPresent(transition);
    ASSERT_EQ(mScreen->opened.size(), 1u);
    EXPECT_EQ(worldtest::text(mScreen->opened[0].map->path().lastComponentSeparatedByString("/")),
              "Second.ktilemap");
    EXPECT_EQ(mScreen->opened[0].entrance, "MovementTown");
    EXPECT_EQ(mScreen->opened[0].location.x, MapTransitionsHost::kNoLocation);
}

// Behind a transition already on screen the map opens at the next step, once.
TEST_F(MapTransitionsTest, BehindATransitionAlreadyUpTheMapOpensAtTheNextStep) {
    mTransitions->presentTransitionNamed(KFString("shutter"));
    ASSERT_NE(mTransitions->transition(), nullptr);
    mTransitions->openMapNamed(KFString("First.ktilemap"), KFString("door"), KFString("fade"), true);
    EXPECT_TRUE(mScreen->opened.empty());
    mTransitions->openDueMap();
    ASSERT_EQ(mScreen->opened.size(), 1u);
    EXPECT_EQ(mScreen->opened[0].entrance, "door");
    mTransitions->openDueMap();
    EXPECT_EQ(mScreen->opened.size(), 1u);
}

#include <gtest/gtest.h>

#include <string>

#include "game/flow/GameSaveKeeper.h"
#include "game/flow/GameScreenPartsTestSupport.h"
#include "game/flow/MapActors.h"
#include "game/flow/MapTransitions.h"
#include "game/flow/QuestLog.h"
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
        mTransitions = new MapTransitions(mScreen, mScreen, mActors);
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

// The last change asked before the screen is covered (an animated transition is, once it has
// played) wins; without an entrance the party arrives from the map it left.
TEST_F(MapTransitionsTest, AMapChangeWaitsBehindItsTransitionAndTheLastNamesWin) {
    mTransitions->openMapNamed(KFString("First"), KFString("door"), KFString("shutter"), true);
    TransitionViewController* transition = mTransitions->transition();
    ASSERT_NE(transition, nullptr);
    EXPECT_EQ(transition->delegate(), mTransitions) << "every transition's delegate";
    EXPECT_EQ(transition->view()->superview(), mTransitions->transitionContainerView());
    mTransitions->openMapNamed(KFString("Second"), KFString(""), KFString("fade"), false);
    EXPECT_EQ(mTransitions->transition(), transition) << "one transition";
    EXPECT_TRUE(mScreen->opened.empty()) << "not before the screen is covered";

    mTransitions->transitionDidPresent(transition, false);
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

// As every transition's delegate the keeper hears it uncover the screen: the transition on
// screen is dropped (another one stays), and a death's fade, whichever transition it was,
// finishes the death.
TEST_F(MapTransitionsTest, UncoveringDropsTheTransitionOnScreenAndFinishesADeathsFade) {
    worldtest::Owned<QuestLog> quests(new QuestLog());
    worldtest::Owned<GameSaveKeeper> saves(new GameSaveKeeper(mScreen, mScreen, mActors, mTransitions, quests.get(), nullptr));
    mTransitions->setSaveKeeper(saves.get());
    struct Case {
        const char* name;
        bool onScreen;
        bool died;
    };
    const Case cases[] = {
        {"the one on screen", true, false},
        {"another one", false, false},
        {"after a death", true, true},
        {"another after a death", false, true},
    };
    for (const Case& c : cases) {
        worldtest::Owned<TransitionViewController> uncovered(transitionNamed(KFString("fade")));
        worldtest::Owned<TransitionViewController> other(transitionNamed(KFString("fade")));
        mTransitions->setTransition(c.onScreen ? uncovered.get() : other.get());
        if (c.died)
            saves->playerDied();
        ASSERT_EQ(saves->isRespawning(), c.died) << c.name;
        mTransitions->transitionDidDismiss(uncovered.get(), false);
        EXPECT_EQ(mTransitions->transition(), c.onScreen ? nullptr : other.get()) << c.name;
        EXPECT_FALSE(saves->isRespawning()) << c.name;
        mTransitions->setTransition(nullptr);
    }
    mTransitions->setSaveKeeper(nullptr);
}

// The world's state keepers, through the listener every test program installs: each test of a
// pair finds the paths' generator where the suite left it, no game screen named as the host and
// the world's scripts as registered, then moves the generator on and names a host and scripts of
// its own. The programs run shuffled, so either may run second; it would draw other ways and
// find the other's host and scripts had the listener not put them back.
#include <gtest/gtest.h>

#include "game/world/MovableObject.h"
#include "game/world/WorldHost.h"
#include "game/world/WorldScripts.h"

namespace {

const u32 kSuiteSeed = 4049;

class StandInHost : public WorldHost {
public:
    bool hostTakesInput() override { return false; }
    KUAnimator* hostAnimator() override { return nullptr; }
    Camera* hostCamera() override { return nullptr; }
    KFSize hostViewSize() override { return KFMakeSize(0, 0); }
};

class StandInScripts : public WorldScripts {
public:
    ScriptCaller* newScriptCaller(KFObject*) override { return nullptr; }
    void loadMapScript(const KFString&) override {}
    KFString story() const override { return KFString(""); }
};

StandInHost gLeftHost;

class WorldStateKeepersTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        MovableObject::setRandomSeed(kSuiteSeed);
        sSuiteScripts = WorldScripts::shared();
    }

    // What a test that walked characters and stood in for the game leaves behind.
    void findTheSuitesStateAndLeaveYourOwn() {
        KFRandomGenerator fromTheSeed;
        fromTheSeed.setSeed(kSuiteSeed);
        EXPECT_EQ(MovableObject::nextRandomValue(), fromTheSeed.nextValue()) << "the paths drew on";
        EXPECT_EQ(WorldHost::currentHost(), nullptr) << "the other test's host";
        EXPECT_EQ(WorldScripts::shared(), sSuiteScripts) << "the other test's scripts";
        for (int i = 0; i < 10; i++)
            MovableObject::nextRandomValue();
        WorldHost::setCurrentHost(&gLeftHost);
        StandInScripts* scripts = new StandInScripts();
        WorldScripts::setShared(scripts);
        scripts->release();
    }

    static WorldScripts* sSuiteScripts;
};

WorldScripts* WorldStateKeepersTest::sSuiteScripts = nullptr;

} // namespace

TEST_F(WorldStateKeepersTest, OneTestOfThePairWalksAndStandsInForTheGame) {
    findTheSuitesStateAndLeaveYourOwn();
}

TEST_F(WorldStateKeepersTest, TheOtherFindsNoneOfTheFirsts) {
    findTheSuitesStateAndLeaveYourOwn();
}

#include "support/TestStateListener.h"

#include <cstdio>
#include <string>
#include <vector>

#include "support/TestStateKeeper.h"

namespace {
// Made on first use: keepers register from static objects of other files, in no set order.
std::vector<TestStateKeeper*>& stateKeepers() {
    static std::vector<TestStateKeeper*>* keepers = new std::vector<TestStateKeeper*>();
    return *keepers;
}
} // namespace

void registerTestStateKeeper(TestStateKeeper* keeper) {
    stateKeepers().push_back(keeper);
}

unsigned registeredTestStateKeeperCount() {
    return unsigned(stateKeepers().size());
}

void TestStateListener::OnTestIterationStart(const ::testing::UnitTest& unit, int) {
    mSeed = unit.random_seed();
}

void TestStateListener::OnTestStart(const ::testing::TestInfo&) {
    for (TestStateKeeper* keeper : stateKeepers())
        keeper->take();
}

// Backwards, so a keeper registered over another (a layer's on the engine's) is undone first.
void TestStateListener::OnTestEnd(const ::testing::TestInfo&) {
    std::vector<TestStateKeeper*>& keepers = stateKeepers();
    for (auto keeper = keepers.rbegin(); keeper != keepers.rend(); ++keeper)
        (*keeper)->restore();
}

std::string replayLine(int seed) {
    return "replay with --gtest_shuffle --gtest_random_seed=" + std::to_string(seed);
}

void TestStateListener::OnTestProgramEnd(const ::testing::UnitTest& unit) {
    if (unit.Failed() && GTEST_FLAG_GET(shuffle))
        std::printf("%s\n", replayLine(mSeed).c_str());
    std::fflush(stdout);
}

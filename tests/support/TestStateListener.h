#pragma once
// The listener every test program installs (TestMain.cpp): it has the registered keepers take
// the process-wide state at each test's start and put it back at its end, and, when a shuffled
// run failed, names the seed that replays its order.
#include <gtest/gtest.h>

class TestStateListener : public ::testing::EmptyTestEventListener {
public:
    void OnTestIterationStart(const ::testing::UnitTest& unit, int iteration) override;
    void OnTestStart(const ::testing::TestInfo& test) override;
    void OnTestEnd(const ::testing::TestInfo& test) override;
    void OnTestProgramEnd(const ::testing::UnitTest& unit) override;

private:
    // The seed this run shuffled with: by the program's end GoogleTest has moved on to the next
    // repetition's.
    int mSeed = 0;
};

// The line a failed shuffled run ends with: the flags that run its tests in the same order.
std::string replayLine(int seed);

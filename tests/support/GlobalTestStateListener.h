#pragma once
// GlobalTestStateListener: hears every test of a program start and end, and puts the
// program's captured state back after each, whichever fixture the test used (plain TEST
// bodies included). Registered once per program by the shared test main.
#include <gtest/gtest.h>

class GlobalTestStateListener : public ::testing::EmptyTestEventListener {
public:
    void OnTestStart(const ::testing::TestInfo& test) override;
    // Runs after the fixture's TearDown and destructor, so nothing of the test is left to
    // reach what is put back.
    void OnTestEnd(const ::testing::TestInfo& test) override;
};

#pragma once
// GlobalTestStateEnvironment: the program-wide part of test isolation. Before the first test
// it makes the shared instances every program needs (so the live-object baselines that
// tests take never count them) and captures the state that every test starts from; it
// installs the listener that puts that state back after each test. `install` registers both
// once; the shared test main calls it.
#include <gtest/gtest.h>

class GlobalTestStateEnvironment : public ::testing::Environment {
public:
    // Registers the environment and the listener with GoogleTest; a second call does nothing.
    static void install();

    void SetUp() override;
    void TearDown() override;
};

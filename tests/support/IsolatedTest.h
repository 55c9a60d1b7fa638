#pragma once
// IsolatedTest: the base fixture of the test programs. Each test starts from the random
// sequence of a fresh process and, after the fixture's own TearDown, gets the program's
// captured state back (see GlobalTestState): a fixture that checks what its test left alive
// calls IsolatedTest::TearDown after its check. The listener does the same after every test
// that does not use this fixture.
#include <gtest/gtest.h>

class IsolatedTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
};

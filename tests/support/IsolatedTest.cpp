/*
 * Reseeds rand() and restores captured state, nested inside the listener's own two calls.
 */
#include "support/IsolatedTest.h"

#include "support/GlobalTestState.h"

void IsolatedTest::SetUp() {
    GlobalTestState::startTest();
}

void IsolatedTest::TearDown() {
    GlobalTestState::programStart().restore();
}

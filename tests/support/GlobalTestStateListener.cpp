/*
 * Reseeds rand() as each test starts and restores the captured state afterwards, once capture()
 * has run.
 */
#include "support/GlobalTestStateListener.h"

#include "support/GlobalTestState.h"

void GlobalTestStateListener::OnTestStart(const ::testing::TestInfo&) {
    GlobalTestState::startTest();
}

void GlobalTestStateListener::OnTestEnd(const ::testing::TestInfo&) {
    GlobalTestState::programStart().restore();
}

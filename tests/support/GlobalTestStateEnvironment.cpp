#include "support/GlobalTestStateEnvironment.h"

#include "support/GlobalTestState.h"
#include "support/GlobalTestStateListener.h"

void GlobalTestStateEnvironment::install() {
    static bool installed = false;
    if (installed) {
        return;
    }
    installed = true;
    // GoogleTest owns both from here.
    ::testing::AddGlobalTestEnvironment(new GlobalTestStateEnvironment());
    ::testing::UnitTest::GetInstance()->listeners().Append(new GlobalTestStateListener());
}

void GlobalTestStateEnvironment::SetUp() {
    GlobalTestState::programStart().capture();
}

// The program ends in the state it started from: the shared instances tests made go before
// the leak check.
void GlobalTestStateEnvironment::TearDown() {
    GlobalTestState::programStart().restore();
}

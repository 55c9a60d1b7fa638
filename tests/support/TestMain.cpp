// The one main of every test program. Shared singletons are made before any test runs,
// so the live-object baselines that the tests take never count them.
#include <gtest/gtest.h>

#include "foundation/KFNull.h"

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    KFNull::null();
    return RUN_ALL_TESTS();
}

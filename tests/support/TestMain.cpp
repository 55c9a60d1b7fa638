// The one main of every test program. Shared singletons are made before any test runs,
// so the live-object baselines that the tests take never count them.
#include <gtest/gtest.h>

#include "foundation/KFEnvironment.h"
#include "foundation/KFFileSystem.h"
#include "foundation/KFNull.h"
#include "foundation/platform/KFPlatform.h"

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    KFNull::null();
    KFPlatform::sharedPlatform();
    KFEnvironment::sharedEnvironment();
    KFFileSystem::sharedFileSystem();
    return RUN_ALL_TESTS();
}

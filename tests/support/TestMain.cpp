// The one main of every test program. Shared singletons are made before any test runs,
// so the live-object baselines that the tests take never count them; the state listener puts
// back after each test whatever process-wide state it changed (see TestStateKeeper.h).
#include <gtest/gtest.h>

#include "foundation/KFEnvironment.h"
#include "foundation/KFFileSystem.h"
#include "foundation/KFNull.h"
#include "foundation/platform/KFPlatform.h"
#include "support/TestStateListener.h"

// The sanitizer runtime of this compiler treats any dynamic TLS block that happens to sit 16 bytes
// into a page as an old glibc's, reads two unrelated words before it as a range, and its leak
// checker then faults while scanning that range at exit (after every test has passed). Which
// program hits it depends only on where the loader put things, so it is turned off for every test
// program; the test script sets the same for the fuzzers. ASAN_OPTIONS still overrides this.
extern "C" const char* __asan_default_options() {
    return "intercept_tls_get_addr=0";
}

namespace {
class SharedStateEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        KFNull::null();
        KFPlatform::sharedPlatform();
        KFEnvironment::sharedEnvironment();
        KFFileSystem::sharedFileSystem();
    }
};
} // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::AddGlobalTestEnvironment(new SharedStateEnvironment());
    ::testing::UnitTest::GetInstance()->listeners().Append(new TestStateListener());
    return RUN_ALL_TESTS();
}

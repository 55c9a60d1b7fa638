#pragma once
// GlobalTestState: everything a test can leave behind in the process, captured once and put
// back after every test, so that a test program passes in any order (--gtest_shuffle). It
// covers the shared instances of every layer (settings, search paths and their cache, file
// system extensions, locale, input and screens, the shared application and its factory, the
// party, the game, the script state, the libraries), the C library's random sequence and the
// secondary window's toggle pace. GlobalTestStateEnvironment captures it before the first
// test; GlobalTestStateListener and IsolatedTest put it back.
#include <string>
#include <vector>

#include "app/KolvexApplication.h"
#include "foundation/KFArray.h"
#include "foundation/KFDictionary.h"
#include "foundation/KFString.h"

class KFSettings;

class GlobalTestState {
public:
    // The state as the program stands now; the shared instances a test program needs from
    // its start (null object, platform, environment, file system, settings) are made first.
    void capture();
    // Back to the captured state. Safe to call more than once in a row.
    void restore();
    // The start of every test: the random sequence the C library gives a fresh process.
    static void startTest();

    // The one state of the program, captured by the environment before the first test.
    static GlobalTestState& programStart();

private:
    void restoreFoundation();
    void restoreInterface();
    void restoreApplication();
    void restoreGame();
    static void endBackgroundWork();
    static void setSearchPaths(const KFArray& paths);

    bool mCaptured = false;
    KFArray mSearchPaths;
    KFArray mExtensions;
    KFDictionary mSettings;
    bool mSettingsAutoSave = false;
    KFString mLanguage;
    bool mTextureFiltering = true;
    u32 mTextureMemoryLimit = 0;
    float mAnimatorSpeed = 1.0f;
    bool mHighlightsFocusedControls = false;
    bool mScoreKeyInput = true;
    bool mServiceVariant = false;
    KolvexApplicationFactory mApplicationFactory = nullptr;
    double mLastToggleTime = 0.0;
};

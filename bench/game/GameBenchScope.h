#pragma once
// What a game benchmark leaves in the process, taken away when it ends: the shared second
// screen and party, the screens and the focus, the script state, the bundles an application
// mounted, the search paths, the settings (never written to the player's file) and the
// drawing switches an application turns as they were, the music, and
// every texture (so the next benchmark uploads its own in its warm-up and counts the same
// draws, uploads and allocations alone as after any other). Made first in a benchmark, it
// also starts it from that state: the context made, nothing cached, a 480 × 320 render size.
#include "foundation/KFArray.h"
#include "foundation/KFDictionary.h"

class GameBenchScope {
public:
    GameBenchScope();
    GameBenchScope(const GameBenchScope&) = delete;
    GameBenchScope& operator=(const GameBenchScope&) = delete;
    ~GameBenchScope();

    // Whether the offscreen context could be made; without it the benchmark skips.
    bool hasContext() const { return mContext; }

private:
    static void clearSharedState();
    static void unmountBundles();

    KFArray mSearchPaths;
    u32 mTextureMemoryLimit;
    bool mTextureFiltering;
    bool mSpriteReflections;
    bool mFocusHighlights;
    KFDictionary mSettings;
    bool mContext;
};

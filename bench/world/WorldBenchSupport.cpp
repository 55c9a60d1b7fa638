#include "world/WorldBenchSupport.h"

#include "support/GLBenchSupport.h"

u64 benchAllocationCount() {
    return sAllocations.load();
}

bool makeWorldBenchContext(int width, int height) {
    static bool made = makeBenchContext(width, height);
    return made;
}

void setWorldBenchScreenProjection(float width, float height) {
    setBenchScreenProjection(width, height);
}

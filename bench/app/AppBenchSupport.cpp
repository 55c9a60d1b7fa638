// The one file of the application benchmarks that includes the allocation counting.
#include "AppBenchSupport.h"

#include "support/GLBenchSupport.h"

u64 allocationCount() {
    return sAllocations.load();
}

u64 engineAllocationCount() {
    return sEngineAllocations.load();
}

bool prepareAppBenchScreen(int width, int height) {
    if (!makeBenchContext(width, height)) {
        return false;
    }
    setRenderWidth(width);
    setRenderHeight(height);
    setBenchScreenProjection(float(width), float(height));
    return true;
}

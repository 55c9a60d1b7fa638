// The one file of the user-interface benchmarks that includes the allocation counting.
#include "UIBenchSupport.h"

#include "support/GLBenchSupport.h"

u64 engineAllocationCount() {
    return sEngineAllocations.load();
}

bool makeUIBenchContext(int width, int height) {
    return makeBenchContext(width, height);
}

void setUIBenchScreenProjection(float width, float height) {
    setBenchScreenProjection(width, height);
}

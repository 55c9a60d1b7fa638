#pragma once
// The engine's heap allocations so far, for the source files of a benchmark program other
// than the one that includes AllocationCounting.h (which counts them).
#include "foundation/KFTypes.h"

u64 benchEngineAllocationCount();
// Those made on the calling thread: all of them, and the engine's.
u64 benchThreadAllocationCount();
u64 benchThreadEngineAllocationCount();

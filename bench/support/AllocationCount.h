#pragma once
// The engine's heap allocations so far on the calling thread, for the source files of a
// benchmark program other than the one that includes AllocationCounting.h (which counts them).
#include "foundation/KFTypes.h"

u64 benchEngineAllocationCount();
// The same thread's: all of them (the libraries' too), and the engine's.
u64 benchThreadAllocationCount();
u64 benchThreadEngineAllocationCount();

// The route-search benchmark program: its own, since each program counts allocations in
// exactly one file.
#include <benchmark/benchmark.h>

BENCHMARK_MAIN();

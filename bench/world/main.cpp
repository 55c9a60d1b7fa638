// The world's benchmark program: route search, sprites and map drawing; its allocations are
// counted in WorldBenchSupport.cpp alone.
#include <benchmark/benchmark.h>

BENCHMARK_MAIN();

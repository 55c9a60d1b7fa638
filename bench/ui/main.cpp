// The user-interface benchmark program: every bench/ui file adds its cases.
#include <benchmark/benchmark.h>

BENCHMARK_MAIN();

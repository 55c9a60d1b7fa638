// The game benchmark program: every bench/game file adds its cases.
#include <benchmark/benchmark.h>

BENCHMARK_MAIN();

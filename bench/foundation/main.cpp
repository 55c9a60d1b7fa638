// The foundation benchmark program: every bench/foundation file adds its cases.
#include <benchmark/benchmark.h>

BENCHMARK_MAIN();

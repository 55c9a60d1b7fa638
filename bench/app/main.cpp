// The application benchmark program: every bench/app file adds its cases.
#include <benchmark/benchmark.h>

BENCHMARK_MAIN();

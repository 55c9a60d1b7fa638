#pragma once
// The first start of a game in a fresh process, as a player meets it: nothing the start reads
// (scripts, sprite sheets, glyphs, data tables, interface files) is cached yet. A benchmark
// that measures one starts this program again for each iteration with "--first-start=NAME",
// which runs that start once in the new process and prints its figures on one line; the
// benchmark reports them as the iteration's time and as counters.
#include <benchmark/benchmark.h>

#include "foundation/KFTypes.h"

struct FirstStartFigures {
    double wallSeconds = 0;
    // The main thread's CPU time.
    double cpuSeconds = 0;
    // The main thread's heap allocations, all of them and the engine's.
    u64 allocations = 0;
    u64 engineAllocations = 0;
    // Names the main thread looked up in the file system (tests, listings, opens).
    u64 fileLookups = 0;
};

// Takes the figures of what runs on this thread from its making to `finish`.
class FirstStartMeter {
public:
    FirstStartMeter();
    FirstStartFigures finish() const;

private:
    FirstStartFigures mStart;
};

// The starts a child process runs, each once, in a process of its own; false when it did not
// come (the reason on standard error).
bool firstNewGameInThisProcess(FirstStartFigures* figures);
bool firstDemonstrationInThisProcess(FirstStartFigures* figures);
bool firstContinueScreenInThisProcess(FirstStartFigures* figures);
// The new game and the demonstration with the worker that reads ahead for them held throughout.
bool firstNewGameWithTheReadAheadLate(FirstStartFigures* figures);
bool firstDemonstrationWithTheReadAheadLate(FirstStartFigures* figures);

// The child's side: when the arguments ask for a first start, runs it and gives the process's
// exit status (0 with the figures printed); -1 when they do not.
int runFirstStartChild(int argc, char** argv, const char* program);

// The benchmark's side: each iteration starts a child for the named start and takes its figures.
void measureFirstStarts(benchmark::State& state, const char* name);

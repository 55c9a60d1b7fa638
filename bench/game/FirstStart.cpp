/*
 * Runs a named game start in a new process and turns the figures it prints into benchmark results.
 * The same program plays both sides: runFirstStartChild handles the child's argument and also
 * stores the program path, so it must run before measureFirstStarts, whose runChild builds its
 * command from that path. The child's one printed line is the only channel for the figures, so the
 * printf and sscanf formats must change together.
 */
#include "game/FirstStart.h"

#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

#include "foundation/platform/KFPlatform.h"
#include "support/AllocationCount.h"

namespace {

// An array, not a pointer, so that sizeof less one gives the prefix length, 14, without the
// closing null.
const char kArgument[] = "--first-start=";

// The program's own file, started again for each first start.
std::string sProgram;

double clockSeconds(clockid_t clock) {
    timespec now{};
    clock_gettime(clock, &now);
    return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

// All but the wall time are counted for the calling thread, so both readings of a meter must come
// from the same thread.
FirstStartFigures now() {
    FirstStartFigures figures;
    figures.wallSeconds = clockSeconds(CLOCK_MONOTONIC);
    figures.cpuSeconds = clockSeconds(CLOCK_THREAD_CPUTIME_ID);
    figures.allocations = benchThreadAllocationCount();
    figures.engineAllocations = benchThreadEngineAllocationCount();
    figures.fileLookups = KFPlatform::fileLookupCount();
    return figures;
}

struct FirstStart {
    const char* name;
    bool (*run)(FirstStartFigures*);
};

// A name missing here makes the child exit with 2, which the parent reports as a failed start.
const FirstStart kStarts[] = {
    {"new-game", firstNewGameInThisProcess},
    {"demonstration", firstDemonstrationInThisProcess},
    {"continue-screen", firstContinueScreenInThisProcess},
    {"new-game-late", firstNewGameWithTheReadAheadLate},
    {"demonstration-late", firstDemonstrationWithTheReadAheadLate},
};

// One child: its figures from the line it printed; false, with the reason, when it failed.
bool runChild(const char* name, FirstStartFigures* figures, std::string* failure) {
    std::string command = "'" + sProgram + "' " + kArgument + name;
    FILE* child = popen(command.c_str(), "r");
    if (!child) {
        *failure = "the first start's process could not be made";
        return false;
    }
    char line[256] = {0};
    bool read = false;
    // Reads to the end and passes over other output; only a line with all five figures counts, and
    // the last such line wins.
    while (fgets(line, sizeof line, child)) {
        unsigned long long allocations = 0, engine = 0, lookups = 0;
        if (sscanf(line, "first-start %lf %lf %llu %llu %llu", &figures->wallSeconds, &figures->cpuSeconds,
                   &allocations, &engine, &lookups) == 5) {
            figures->allocations = allocations;
            figures->engineAllocations = engine;
            figures->fileLookups = lookups;
            read = true;
        }
    }
    // Waits for the child to end. Figures already printed are still refused if it then crashed or
    // exited with anything but 0.
    int status = pclose(child);
    if (!read || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        *failure = std::string("the first start \"") + name + "\" failed in its process";
        return false;
    }
    return true;
}

} // namespace

FirstStartMeter::FirstStartMeter() : mStart(now()) {}

FirstStartFigures FirstStartMeter::finish() const {
    FirstStartFigures end = now();
    end.wallSeconds -= mStart.wallSeconds;
    end.cpuSeconds -= mStart.cpuSeconds;
    end.allocations -= mStart.allocations;
    end.engineAllocations -= mStart.engineAllocations;
    end.fileLookups -= mStart.fileLookups;
    return end;
}

int runFirstStartChild(int argc, char** argv, const char* program) {
    // Set before the arguments are checked, because the benchmark's side, which gets -1 here,
    // needs it too.
    sProgram = program;
    if (argc != 2 || strncmp(argv[1], kArgument, sizeof kArgument - 1) != 0) {
        return -1;
    }
    // "--first-start=new-game" leaves "new-game".
    const char* name = argv[1] + sizeof kArgument - 1;
    for (const FirstStart& start : kStarts) {
        if (strcmp(start.name, name) != 0) {
            continue;
        }
        FirstStartFigures figures;
        if (!start.run(&figures)) {
            return 1;
        }
        printf("first-start %.9f %.9f %llu %llu %llu\n", figures.wallSeconds, figures.cpuSeconds,
               (unsigned long long)figures.allocations, (unsigned long long)figures.engineAllocations,
               (unsigned long long)figures.fileLookups);
        return 0;
    }
    fprintf(stderr, "no first start named \"%s\"\n", name);
    return 2;
}

// The wall time reaches the results through SetIterationTime, so the benchmark must be registered
// with UseManualTime.
void measureFirstStarts(benchmark::State& state, const char* name) {
    FirstStartFigures last;
    double cpu = 0;
    u64 starts = 0;
    for (auto _ : state) {
        std::string failure;
        if (!runChild(name, &last, &failure)) {
            state.SkipWithError(failure.c_str());
            return;
        }
        state.SetIterationTime(last.wallSeconds);
        cpu += last.cpuSeconds;
        starts++;
    }
    // Each start's counts are the same in every process; the last one's stand for all. The CPU
    // time goes into the label: counters are compared between runs, and it follows the load.
    state.counters["allocations"] = double(last.engineAllocations);
    state.counters["file_lookups"] = double(last.fileLookups);
    char label[64];
    // The mean in milliseconds: 0.03 s over 3 starts prints 10.00.
    snprintf(label, sizeof label, "main thread CPU %.2f ms", starts ? cpu / double(starts) * 1e3 : 0.0);
    state.SetLabel(label);
}

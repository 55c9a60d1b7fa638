/*
 * Measures a drawn pass with two clocks, wall time and the calling thread's CPU time, and writes
 * both to a file. passBegan stores the starts that frameDrawn subtracts, so it must run first in
 * the pass and on the same thread.
 */
#include "app/FrameTimeLog.h"

#include <cstdlib>
#include <ctime>

#include "foundation/KFString.h"

namespace {
double clockMilliseconds(clockid_t clock) {
    timespec now{};
    clock_gettime(clock, &now);
    // Two seconds and 500000 nanoseconds give 2000 + 0.5 = 2000.5 milliseconds.
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) * 1e-6;
}
} // namespace

FrameTimeLog* FrameTimeLog::sharedLog() {
    static FrameTimeLog* log = new FrameTimeLog();
    return log;
}

FrameTimeLog::FrameTimeLog() : mFile(nullptr), mWallStart(0), mCPUStart(0) {
    const char* path = std::getenv("KVX_FRAME_TIMES");
    // An unset or empty variable, or a failed open, leaves mFile null, which turns the other
    // methods into no-ops.
    if (path && *path) {
        mFile = std::fopen(path, "w");
    }
}

KFString FrameTimeLog::className() const {
    return "FrameTimeLog";
}

void FrameTimeLog::passBegan() {
    if (mFile) {
        mWallStart = clockMilliseconds(CLOCK_MONOTONIC);
        mCPUStart = clockMilliseconds(CLOCK_THREAD_CPUTIME_ID);
    }
}

// Flushed each line, so a run ended by its measurer keeps what it drew.
void FrameTimeLog::frameDrawn(unsigned pass) {
    if (mFile) {
        std::fprintf(mFile, "%u %.3f %.3f\n", pass, clockMilliseconds(CLOCK_MONOTONIC) - mWallStart,
                     clockMilliseconds(CLOCK_THREAD_CPUTIME_ID) - mCPUStart);
        std::fflush(mFile);
    }
}

FrameTimeLog::~FrameTimeLog() {
    if (mFile) {
        std::fclose(mFile);
    }
}

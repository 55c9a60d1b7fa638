/*
 * Appends named start-up times to the file given in the environment. mark writes at once, while
 * markAtNextFrame queues a name until frameShown stamps all queued names with one clock reading.
 * Names are kept as bare pointers, so callers must pass strings that stay valid, such as literals.
 */
#include "app/StartupMilestones.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "foundation/KFString.h"

namespace {
double steadySeconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// Read while the program is loaded, before main: the earliest moment the program itself sees.
const double kLoadedAt = steadySeconds();
} // namespace

StartupMilestones* StartupMilestones::sharedMilestones() {
    static StartupMilestones* milestones = new StartupMilestones();
    return milestones;
}

StartupMilestones::StartupMilestones() : mPath(nullptr), mWrittenCount(0), mPendingCount(0) {
    const char* path = std::getenv("KVX_MILESTONES");
    // An empty value counts as unset.
    if (path && *path) {
        mPath = path;
        write("processStart", kLoadedAt);
    }
}

KFString StartupMilestones::className() const {
    return "StartupMilestones";
}

void StartupMilestones::mark(const char* name) {
    if (isEnabled()) {
        write(name, steadySeconds());
    }
}

void StartupMilestones::markAtNextFrame(const char* name) {
    // Repeats are not filtered here; write drops them when the frame is shown.
    if (isEnabled() && mPendingCount < kMaximumMilestones) {
        mPending[mPendingCount++] = name;
    }
}

void StartupMilestones::frameShown() {
    if (mPendingCount == 0) {
        return;
    }
    double now = steadySeconds();
    for (int i = 0; i < mPendingCount; i++) {
        write(mPending[i], now);
    }
    mPendingCount = 0;
}

// Each name once; the file is opened per line, so a run killed by its measurer keeps its lines.
void StartupMilestones::write(const char* name, double seconds) {
    for (int i = 0; i < mWrittenCount; i++) {
        if (std::strcmp(mWritten[i], name) == 0) {
            return;
        }
    }
    // processStart takes one of the eight places, so seven other names fit and later ones are
    // dropped.
    if (mWrittenCount == kMaximumMilestones) {
        return;
    }
    // Recorded before the file is opened, so a failed open is not tried again.
    mWritten[mWrittenCount++] = name;
    if (FILE* file = std::fopen(mPath, "a")) {
        std::fprintf(file, "%s %.6f\n", name, seconds);
        std::fclose(file);
    }
}

StartupMilestones::~StartupMilestones() {}

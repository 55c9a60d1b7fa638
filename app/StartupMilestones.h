#pragma once
// StartupMilestones: a test hook for measuring start-up. With KVX_MILESTONES naming a file,
// the program appends one line a milestone, "<name> <seconds>", on the steady clock (the
// clock a measuring script reads as CLOCK_MONOTONIC), each name once: "processStart" as the
// program is loaded, "splashFirstFrame", "splashGone", "mainMenuFirstFrame". Unset, nothing is
// recorded and nothing is written. A frame milestone is stamped once the frame is shown.
#include "foundation/KFObject.h"

class StartupMilestones : public KFObject {
public:
    static StartupMilestones* sharedMilestones();
    StartupMilestones(const StartupMilestones&) = delete;
    StartupMilestones& operator=(const StartupMilestones&) = delete;

    bool isEnabled() const { return mPath != nullptr; }
    // Now.
    virtual void mark(const char* name);
    // When the next frame has been shown.
    virtual void markAtNextFrame(const char* name);
    // The main loop's word that a frame went to the screen.
    virtual void frameShown();

    KFString className() const override;

private:
    StartupMilestones();
    ~StartupMilestones() override;
    void write(const char* name, double seconds);

    const char* mPath;
    static const int kMaximumMilestones = 8;
    const char* mWritten[kMaximumMilestones];
    int mWrittenCount;
    const char* mPending[kMaximumMilestones];
    int mPendingCount;
};

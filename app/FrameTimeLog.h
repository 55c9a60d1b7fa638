#pragma once
// FrameTimeLog: a test hook for finding the longest frames of a played route. With
// KVX_FRAME_TIMES naming a file, the main loop writes one line a pass that drew,
// "<pass> <wall ms> <main thread CPU ms>", the time from the pass's start until its frame was
// drawn (before a replay's shots and the buffer swap, which waits for the display). Unset,
// nothing is measured.
#include <cstdio>

#include "foundation/KFObject.h"

class FrameTimeLog : public KFObject {
public:
    static FrameTimeLog* sharedLog();
    FrameTimeLog(const FrameTimeLog&) = delete;
    FrameTimeLog& operator=(const FrameTimeLog&) = delete;

    bool isEnabled() const { return mFile != nullptr; }
    virtual void passBegan();
    virtual void frameDrawn(unsigned pass);

    KFString className() const override;

private:
    FrameTimeLog();
    ~FrameTimeLog() override;

    FILE* mFile;
    double mWallStart;
    double mCPUStart;
};

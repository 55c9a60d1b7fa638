#pragma once
// MovieFrameLoadTask: loads one frame of a splash movie into the shared texture cache ahead of
// its showing, so that the splash finds the texture ready when the frame is due. It runs on a
// worker thread of its own unless told otherwise; a frame whose file is missing loads nothing.
#include "foundation/KFTask.h"

class MovieFrameLoadTask : public KFTask {
public:
    // The name is copied into storage of the task's own: string copies count their shared
    // buffer without locks, and the worker must not touch the caller's count.
    explicit MovieFrameLoadTask(const KFString& frameName);

    KFString className() const override;
    // Resolves the name among the resources and, when the file exists, asks the texture cache
    // for it (which loads it); the task succeeds when a texture was loaded.
    void run() override;

    const KFString& frameName() const { return mFrameName; }

    ~MovieFrameLoadTask() override;

private:
    KFString mFrameName;
};

#pragma once
// MovieFrameLoadTask: loads frames of a splash movie into the shared texture cache ahead of
// their showing, so that the splash finds the texture ready when a frame is due. It runs on a
// worker thread of its own unless told otherwise; a frame whose file is missing loads nothing.
// A movie keeps one task for its whole life: the frames it asks for later join the task's
// queue and load one after another on the same worker, which waits for them until the movie
// says there will be no more.
#include <condition_variable>
#include <deque>
#include <mutex>
#include <string>

#include "foundation/KFTask.h"

class MovieFrameLoadTask : public KFTask {
public:
    // The name is copied into storage of the task's own: string copies count their shared
    // buffer without locks, and the worker must not touch the caller's count.
    explicit MovieFrameLoadTask(const KFString& frameName);

    KFString className() const override;
    // Loads the frame it was made with, then every frame added, in order; the task succeeds
    // when every one of them was loaded.
    void run() override;

    // Set before the task starts: the worker then waits for more frames once the queue is
    // empty, until endFrames. Only for a task on a worker: the main thread must not wait.
    void setWaitsForFrames(bool waits);
    // A frame to load after those given before; any thread.
    void addFrame(const KFString& frameName);
    // No more frames: the work ends once those given are loaded. Any thread.
    void endFrames();

    const KFString& frameName() const { return mFrameName; }

    ~MovieFrameLoadTask() override;

private:
    // The next frame's name, waiting for one when the task waits for frames; false when
    // there is none to come.
    bool nextFrame(std::string& name);
    static bool loadFrame(const KFString& name);

    KFString mFrameName;
    std::mutex mQueueLock;
    std::condition_variable mQueueChanged;
    // Plain bytes: the names cross from the main thread to the worker.
    std::deque<std::string> mQueue;
    bool mWaitsForFrames;
    bool mEnded;
};

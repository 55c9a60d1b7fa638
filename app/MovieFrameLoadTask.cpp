/*
 * Loads a first named frame, then takes further names from a queue until none is to come, and
 * finishes with whether all of them loaded. Other threads add names or end the queue under
 * mQueueLock and then wake the worker. Loading happens outside that lock, so adding a name does
 * not wait for a picture.
 */
#include "app/MovieFrameLoadTask.h"

#include "foundation/KFEnvironment.h"
#include "foundation/KFFileSystem.h"
#include "foundation/KFStringCopy.h"
#include "graphics/KGTexture.h"

MovieFrameLoadTask::MovieFrameLoadTask(const KFString& frameName)
    : mFrameName(KFStringCopy::privateCopy(frameName)),
      mWaitsForFrames(false), mEnded(false) {
    setRunsInBackground(true);
}

KFString MovieFrameLoadTask::className() const {
    return "MovieFrameLoadTask";
}

void MovieFrameLoadTask::run() {
    bool loaded = loadFrame(mFrameName);
    std::string name;
    while (nextFrame(name)) {
        // loadFrame stands before the && so that it runs even after an earlier failure: one
        // missing frame makes the result false but does not stop the rest.
        loaded = loadFrame(KFString(name.c_str())) && loaded;
    }
    finish(loaded);
}

bool MovieFrameLoadTask::loadFrame(const KFString& name) {
    if (!KGTexture::hasPicture(name)) {
        return false;
    }
    // Not textureNamed: the pointer it answers is the cache's, and the main thread may empty
    // the cache (and free the texture) before this worker looks at it.
    return KGTexture::warmTextureNamed(name);
}

void MovieFrameLoadTask::setWaitsForFrames(bool waits) {
    std::lock_guard<std::mutex> hold(mQueueLock);
    mWaitsForFrames = waits;
}

void MovieFrameLoadTask::addFrame(const KFString& frameName) {
    const char* bytes = frameName.cString();
    {
        std::lock_guard<std::mutex> hold(mQueueLock);
        mQueue.push_back(bytes ? bytes : "");
    }
    mQueueChanged.notify_one();
}

void MovieFrameLoadTask::endFrames() {
    {
        std::lock_guard<std::mutex> hold(mQueueLock);
        mEnded = true;
    }
    mQueueChanged.notify_one();
}

bool MovieFrameLoadTask::nextFrame(std::string& name) {
    std::unique_lock<std::mutex> hold(mQueueLock);
    mQueueChanged.wait(hold, [this] { return !mQueue.empty() || mEnded || !mWaitsForFrames; });
    // Names still queued go out even after endFrames: with two left, two calls answer true and the
    // third false.
    if (mQueue.empty()) {
        return false;
    }
    name.swap(mQueue.front());
    mQueue.pop_front();
    return true;
}

MovieFrameLoadTask::~MovieFrameLoadTask() = default;

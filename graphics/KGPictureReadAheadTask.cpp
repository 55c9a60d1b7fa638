#include "graphics/KGPictureReadAheadTask.h"

#include "graphics/KGDecodedImageCache.h"
#include "graphics/KGTexture.h"
#include "graphics/KGTextureHold.h"

namespace {

// Kept for the process's life, as the worker's reference alone would not outlast its run.
KFRef<KGPictureReadAheadTask>& sharedTask() {
    static auto* shared = new KFRef<KGPictureReadAheadTask>();
    return *shared;
}

} // namespace

KGPictureReadAheadTask::KGPictureReadAheadTask(const std::vector<std::string>& names)
    : mNames(names), mHold(KFRef<KGTextureHold>::adopt(new KGTextureHold())), mReleased(false) {
    setRunsInBackground(true);
}

void KGPictureReadAheadTask::readAheadOnce(KGPictureReadAheadTask* task) {
    // The caller's reference comes here: kept as the shared task, or let go.
    auto offered = KFRef<KGPictureReadAheadTask>::adopt(task);
    KFRef<KGPictureReadAheadTask>& shared = sharedTask();
    if (shared || !offered) {
        return;
    }
    shared = std::move(offered);
    shared->start();
}

KGPictureReadAheadTask* KGPictureReadAheadTask::shared() {
    return sharedTask();
}

void KGPictureReadAheadTask::forgetShared() {
    KFRef<KGPictureReadAheadTask>& shared = sharedTask();
    if (!shared) {
        return;
    }
    if (!shared->isFinished()) {
        shared->waitUntilFinished();
    }
    shared->releaseTextures();
    shared.reset();
}

void KGPictureReadAheadTask::releaseSharedTextures() {
    if (KGPictureReadAheadTask* shared = sharedTask().get()) {
        shared->releaseTextures();
    }
}

bool KGPictureReadAheadTask::readAheadPicture(const KFString& name) {
    KFString path = KGTexture::pathOfPicture(name);
    KGDecodedImageCache* cache = KGDecodedImageCache::sharedCache();
    return !path.isNull() && (cache->decodeFileAtPath(path) || cache->holdsImage(path));
}

KFString KGPictureReadAheadTask::className() const {
    return "KGPictureReadAheadTask";
}

void KGPictureReadAheadTask::gatherNames(std::vector<std::string>*) {}

void KGPictureReadAheadTask::run() {
    gatherNames(&mNames);
    for (const std::string& name : mNames) {
        if (readAheadPicture(KFString(name.c_str()))) {
            mDecoded.push_back(name);
        }
    }
    finish(true);
}

// On the main thread, in a step of the screen that stands meanwhile: giving the driver a large
// picture takes it a good part of a frame, which that screen has to spare.
// Only pictures that decoded: one missing or broken would be looked for, or read, again here.
void KGPictureReadAheadTask::didSucceed() {
    KFTask::didSucceed();
    for (const std::string& name : mDecoded) {
        if (mReleased) {
            return;
        }
        KGTexture* texture = KGTexture::textureNamed(KFString(name.c_str()));
        if (texture && texture->isLoaded()) {
            mHold->hold(texture);
        }
    }
}

void KGPictureReadAheadTask::releaseTextures() {
    mReleased = true;
    mHold->releaseAll();
}

u32 KGPictureReadAheadTask::heldTextureCount() const {
    return mHold->textureCount();
}

KGPictureReadAheadTask::~KGPictureReadAheadTask() {
    releaseTextures();
}

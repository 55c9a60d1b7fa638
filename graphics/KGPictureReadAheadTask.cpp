#include "graphics/KGPictureReadAheadTask.h"

#include "foundation/KFEnvironment.h"
#include "graphics/KGDecodedImageCache.h"
#include "graphics/KGTexture.h"

namespace {

// Kept for the process's life, as the worker's reference alone would not outlast its run.
KGPictureReadAheadTask*& sharedTask() {
    static KGPictureReadAheadTask* shared = nullptr;
    return shared;
}

} // namespace

KGPictureReadAheadTask::KGPictureReadAheadTask(const std::vector<std::string>& names)
    : mNames(names), mReleased(false) {
    setRunsInBackground(true);
}

void KGPictureReadAheadTask::readAheadOnce(KGPictureReadAheadTask* task) {
    KGPictureReadAheadTask*& shared = sharedTask();
    if (shared || !task) {
        if (task) {
            task->release();
        }
        return;
    }
    shared = task;
    shared->start();
}

KGPictureReadAheadTask* KGPictureReadAheadTask::shared() {
    return sharedTask();
}

void KGPictureReadAheadTask::forgetShared() {
    KGPictureReadAheadTask*& shared = sharedTask();
    if (!shared) {
        return;
    }
    if (!shared->isFinished()) {
        shared->waitUntilFinished();
    }
    shared->releaseTextures();
    shared->release();
    shared = nullptr;
}

void KGPictureReadAheadTask::releaseSharedTextures() {
    if (KGPictureReadAheadTask* shared = sharedTask()) {
        shared->releaseTextures();
    }
}

KFString KGPictureReadAheadTask::pathOfPicture(const KFString& name) {
    if (name.isNull() || name.length() == 0) {
        return KFString();
    }
    return name.hasPrefix("/") ? name : KFEnvironment::sharedEnvironment()->pathForResource(name);
}

KFString KGPictureReadAheadTask::className() const {
    return "KGPictureReadAheadTask";
}

void KGPictureReadAheadTask::gatherNames(std::vector<std::string>*) {}

void KGPictureReadAheadTask::run() {
    gatherNames(&mNames);
    KGDecodedImageCache* cache = KGDecodedImageCache::sharedCache();
    for (const std::string& name : mNames) {
        KFString path = pathOfPicture(KFString(name.c_str()));
        if (!path.isNull() && (cache->decodeFileAtPath(path) || cache->holdsImage(path))) {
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
        if (texture && texture->isLoaded() && !mTextures.containsObject(texture)) {
            texture->holdLoaded();
            mTextures.addObject(texture);
        }
    }
}

void KGPictureReadAheadTask::releaseTextures() {
    mReleased = true;
    for (u32 i = 0; i < mTextures.count(); i++) {
        static_cast<KGTexture*>(mTextures.objectAtIndex(i))->releaseLoadedHold();
    }
    mTextures.removeAllObjects();
}

u32 KGPictureReadAheadTask::heldTextureCount() const {
    return mTextures.count();
}

KGPictureReadAheadTask::~KGPictureReadAheadTask() {
    releaseTextures();
}

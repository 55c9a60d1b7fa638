#include "graphics/KGPictureReadAheadTask.h"

#include "foundation/KFEnvironment.h"
#include "graphics/KGDecodedImageCache.h"

KGPictureReadAheadTask::KGPictureReadAheadTask(const std::vector<std::string>& names) : mNames(names) {
    setRunsInBackground(true);
}

// Kept for the process's life, as the worker's reference alone would not outlast its run.
void KGPictureReadAheadTask::readAheadOnce(std::initializer_list<const char*> names) {
    static KGPictureReadAheadTask* shared = nullptr;
    if (shared) {
        return;
    }
    shared = new KGPictureReadAheadTask(std::vector<std::string>(names.begin(), names.end()));
    shared->start();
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

void KGPictureReadAheadTask::run() {
    for (const std::string& name : mNames) {
        KFString path = pathOfPicture(KFString(name.c_str()));
        if (!path.isNull()) {
            KGDecodedImageCache::sharedCache()->decodeFileAtPath(path);
        }
    }
    finish(true);
}

KGPictureReadAheadTask::~KGPictureReadAheadTask() {}

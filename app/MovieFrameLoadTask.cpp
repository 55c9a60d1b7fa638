#include "app/MovieFrameLoadTask.h"

#include "foundation/KFEnvironment.h"
#include "foundation/KFFileSystem.h"
#include "graphics/KGTexture.h"

MovieFrameLoadTask::MovieFrameLoadTask(const KFString& frameName)
    : mFrameName(frameName.isNull() ? KFString()
                                    : KFString(frameName.cString(), frameName.byteLength(), frameName.encoding())) {
    setRunsInBackground(true);
}

KFString MovieFrameLoadTask::className() const {
    return "MovieFrameLoadTask";
}

void MovieFrameLoadTask::run() {
    KFString path = KFEnvironment::sharedEnvironment()->pathForResource(mFrameName);
    bool loaded = false;
    if (path.length() > 0 && KFFileSystem::sharedFileSystem()->fileExists(path, nullptr)) {
        KGTexture* texture = KGTexture::textureNamed(mFrameName);
        loaded = texture && texture->isLoaded();
    }
    finish(loaded);
}

MovieFrameLoadTask::~MovieFrameLoadTask() = default;

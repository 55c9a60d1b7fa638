#include "foundation/KFFileReadTask.h"

#include "foundation/KFData.h"
#include "foundation/KFFileSystem.h"
#include "foundation/KFStringCopy.h"

KFFileReadTask::KFFileReadTask(KFFileSystem* fileSystem, const KFString& path, KFFileSystemListener* listener)
    : mFileSystem(fileSystem), mPath(KFStringCopy::privateCopy(path)), mListener(listener),
      mErrorCode(KFFileSystemErrorNone) {
    setRunsInBackground(true);
}

void KFFileReadTask::run() {
    mData.resetAdopting(mFileSystem->performRead(mPath, &mErrorCode));
    finish(mData != nullptr);
}

void KFFileReadTask::didSucceed() {
    if (mListener) {
        mListener->fileSystemDidRead(mFileSystem, mPath, mData);
    }
}

void KFFileReadTask::didFail() {
    // On the main thread: the registered listeners hear a real failure here, once, and the
    // caller's listener hears every failure, a missing file included, so it is never left
    // waiting.
    mFileSystem->reportFailure(mPath, mErrorCode, false, 0, mListener, true);
}

KFString KFFileReadTask::className() const {
    return "KFFileReadTask";
}

KFFileReadTask::~KFFileReadTask() {}

#include "foundation/KFFileWriteTask.h"

#include "foundation/KFData.h"
#include "foundation/KFFileSystem.h"
#include "foundation/KFPropertyList.h"
#include "foundation/KFStringCopy.h"

KFFileWriteTask::KFFileWriteTask(KFFileSystem* fileSystem, const KFString& path, KFData* data,
                                 KFFileSystemListener* listener, u64 ticket)
    : mFileSystem(fileSystem), mPath(KFStringCopy::privateCopy(path)),
      // A copy: the caller may change or release its data while the worker writes.
      mData(KFRef<KFData>::adopt(data ? new KFData(data->bytes(), data->length()) : nullptr)), mFormat(0),
      mListener(listener), mTicket(ticket), mTicketFinished(false),
      mErrorCode(KFFileSystemErrorNone), mByteCount(data ? data->length() : 0) {
    setRunsInBackground(true);
}

KFFileWriteTask::KFFileWriteTask(KFFileSystem* fileSystem, const KFString& path, KFObject* privateTree,
                                 u32 format, KFFileSystemListener* listener, u64 ticket)
    : mFileSystem(fileSystem), mPath(KFStringCopy::privateCopy(path)), mTree(KFRef<KFObject>::adopt(privateTree)),
      mFormat(format), mListener(listener), mTicket(ticket), mTicketFinished(false),
      mErrorCode(KFFileSystemErrorNone), mByteCount(0) {
    setRunsInBackground(true);
}

void KFFileWriteTask::run() {
    if (mTree) {
        // The tree is the task's alone: printed and let go here, on the worker.
        mPrinted.resetAdopting(dataWithPropertyList(mTree, mFormat));
        mTree.reset();
        mByteCount = mPrinted ? mPrinted->length() : 0;
        if (!mPrinted) {
            mErrorCode = KFFileSystemErrorWriteFailed;
            mTicketFinished = true;
            KFFileSystem::WriteOrder::finishTicket(mPath, mTicket);
            finish(false);
            return;
        }
    }
    KFFileSystem::WriteOrder::waitForTurn(mPath, mTicket);
    bool written = mFileSystem->performWrite(mPrinted ? mPrinted.get() : mData.get(), mPath, &mErrorCode);
    // The task waits for the main thread to hear its outcome, a step later at the earliest;
    // the bytes, written, are let go now, so a burst of writes never holds every image.
    mData.reset();
    mTicketFinished = true;
    KFFileSystem::WriteOrder::finishTicket(mPath, mTicket);
    finish(written);
}

void KFFileWriteTask::didSucceed() {
    if (mListener) {
        mListener->fileSystemDidWrite(mFileSystem, mPath);
    }
}

void KFFileWriteTask::didFail() {
    mFileSystem->reportFailure(mPath, mErrorCode, true, mByteCount, mListener, true);
}

KFString KFFileWriteTask::className() const {
    return "KFFileWriteTask";
}

KFData* KFFileWriteTask::printedData() const {
    return isFinished() ? mPrinted : nullptr;
}

KFFileWriteTask::~KFFileWriteTask() {
    if (!mTicketFinished) {
        KFFileSystem::WriteOrder::finishTicket(mPath, mTicket);
    }
}

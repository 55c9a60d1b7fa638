#pragma once
// KFFileWriteTask: a whole-file write on a worker thread. It writes its own copy of the
// bytes as they were when the write was asked for (let go once written), waits for the earlier
// writes to the same path, and reports the outcome to the caller's listener on the main thread.
#include "foundation/KFTask.h"

class KFData;
class KFFileSystem;
class KFFileSystemListener;

class KFFileWriteTask : public KFTask {
public:
    // The path must already be resolved; the ticket is its place among the writes to it.
    KFFileWriteTask(KFFileSystem* fileSystem, const KFString& path, KFData* data,
                    KFFileSystemListener* listener, u64 ticket);

    void run() override;
    void didSucceed() override;
    void didFail() override;

    KFString className() const override;

    ~KFFileWriteTask() override;

private:
    KFFileSystem* mFileSystem;
    KFString mPath;
    KFData* mData;
    KFFileSystemListener* mListener;
    u64 mTicket;
    // Whether the ticket has been given back (by the worker after writing, or by the
    // destructor for a task that never ran).
    bool mTicketFinished;
    u32 mErrorCode;
    u32 mByteCount;
};

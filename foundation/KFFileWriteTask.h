#pragma once
// KFFileWriteTask: a whole-file write on a worker thread. It writes its own copy of the
// bytes as they were when the write was asked for (let go once written), or prints a tree of
// its own first, waits for the earlier writes to the same path, and reports the outcome to the
// caller's listener on the main thread.
#include "foundation/KFRef.h"
#include "foundation/KFTask.h"

class KFData;
class KFFileSystem;
class KFFileSystemListener;

class KFFileWriteTask : public KFTask {
public:
    // The path must already be resolved; the ticket is its place among the writes to it.
    KFFileWriteTask(KFFileSystem* fileSystem, const KFString& path, KFData* data,
                    KFFileSystemListener* listener, u64 ticket);
    // A write of a property-list tree, printed in the format on the worker: the tree is taken
    // over (the caller's reference passes to the task) and must share nothing with what the
    // main thread holds (KFPropertyListCopy).
    KFFileWriteTask(KFFileSystem* fileSystem, const KFString& path, KFObject* privateTree, u32 format,
                    KFFileSystemListener* listener, u64 ticket);

    void run() override;
    void didSucceed() override;
    void didFail() override;

    KFString className() const override;

    // For a tree's write, once the task has completed: the printed bytes (not retained), or null
    // when the tree had no form to print.
    KFData* printedData() const;

    ~KFFileWriteTask() override;

private:
    KFFileSystem* mFileSystem;
    KFString mPath;
    KFRef<KFData> mData;
    // A tree to print first, with its format; the printing is kept for printedData.
    KFRef<KFObject> mTree;
    u32 mFormat;
    KFRef<KFData> mPrinted;
    KFFileSystemListener* mListener;
    u64 mTicket;
    // Whether the ticket has been given back (by the worker after writing, or by the
    // destructor for a task that never ran).
    bool mTicketFinished;
    u32 mErrorCode;
    u32 mByteCount;
};

#pragma once
// KFFileReadTask: a whole-file read on a worker thread. The outcome — the data, or the
// failure with its code — reaches the caller's listener on the main thread.
#include "foundation/KFRef.h"
#include "foundation/KFTask.h"

class KFData;
class KFFileSystem;
class KFFileSystemListener;

class KFFileReadTask : public KFTask {
public:
    // The path must already be resolved by the file system.
    KFFileReadTask(KFFileSystem* fileSystem, const KFString& path, KFFileSystemListener* listener);

    void run() override;
    void didSucceed() override;
    void didFail() override;

    KFString className() const override;

    ~KFFileReadTask() override;

private:
    KFFileSystem* mFileSystem;
    KFString mPath;
    // The read result, owned; written by the worker, read on the main thread only after
    // the task's completion has been published.
    KFRef<KFData> mData;
    KFFileSystemListener* mListener;
    u32 mErrorCode;
};

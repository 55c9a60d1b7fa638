#pragma once
// KFPropertyListPrintTask: a property-list tree printed on a worker thread, so that a large tree
// never holds a step. The tree printed is a private copy made when the task starts (reference
// counts are plain integers, so the worker must share nothing with the main thread); the caller
// may change or release its own at once.
#include "foundation/KFRef.h"
#include "foundation/KFTask.h"

class KFData;

class KFPropertyListPrintTask : public KFTask {
public:
    // A started task printing a private copy of the root in the format (the caller owns it).
    static KFPropertyListPrintTask* startPrinting(const KFObject* root, u32 format);
    // The same task with its private copy made now, not yet started: its owner starts it when
    // it chooses (start), and one let go unstarted never takes a worker.
    static KFPropertyListPrintTask* preparePrinting(const KFObject* root, u32 format);
    // Print tasks alive now, started or not: each holds a copy of its tree or its printed bytes.
    static u32 liveCount();

    void run() override;
    KFString className() const override;

    // The printed bytes once the task has finished (not retained), or null when the tree had
    // no form to print or the task has not finished.
    KFData* printedData() const;
    // Waits for the printing first (started now when it was not).
    KFData* waitForPrintedData();

    ~KFPropertyListPrintTask() override;

private:
    KFPropertyListPrintTask(KFObject* privateTree, u32 format);

    KFRef<KFObject> mTree;
    u32 mFormat;
    KFRef<KFData> mPrinted;
};

/*
 * Turns a property-list tree into bytes on a background task. Preparing copies the tree on the
 * calling thread, run prints that copy and releases it, and printedData gives the bytes out once
 * the task has finished.
 */
#include "foundation/KFPropertyListPrintTask.h"

#include <atomic>

#include "foundation/KFData.h"
#include "foundation/KFPropertyList.h"
#include "foundation/KFPropertyListCopy.h"

namespace {

// Counted from any thread: a task may end on the worker that ran it.
std::atomic<u32> sLiveCount{0};

} // namespace

// Adopts the tree without retaining it, so the caller must pass a reference it owns. Null is
// accepted, and run then finishes with failure.
KFPropertyListPrintTask::KFPropertyListPrintTask(KFObject* privateTree, u32 format)
    : mTree(KFRef<KFObject>::adopt(privateTree)), mFormat(format) {
    setRunsInBackground(true);
    sLiveCount.fetch_add(1, std::memory_order_relaxed);
}

KFPropertyListPrintTask* KFPropertyListPrintTask::startPrinting(const KFObject* root, u32 format) {
    KFPropertyListPrintTask* task = preparePrinting(root, format);
    task->start();
    return task;
}

KFPropertyListPrintTask* KFPropertyListPrintTask::preparePrinting(const KFObject* root, u32 format) {
    return new KFPropertyListPrintTask(KFPropertyListCopy::privateCopy(root), format);
}

u32 KFPropertyListPrintTask::liveCount() {
    return sLiveCount.load(std::memory_order_relaxed);
}

void KFPropertyListPrintTask::run() {
    // The tree is the task's alone: printed and let go here, on the worker.
    mPrinted.resetAdopting(mTree ? dataWithPropertyList(mTree, mFormat) : nullptr);
    mTree.reset();
    // Must come last: printedData trusts isFinished, so mPrinted has to be in place before the
    // task reports its end.
    finish(mPrinted != nullptr);
}

KFString KFPropertyListPrintTask::className() const {
    return "KFPropertyListPrintTask";
}

KFData* KFPropertyListPrintTask::printedData() const {
    return isFinished() ? mPrinted : nullptr;
}

KFData* KFPropertyListPrintTask::waitForPrintedData() {
    // Without this, a task that was only prepared would be waited for without ever having been
    // started.
    start();
    waitUntilFinished();
    return printedData();
}

KFPropertyListPrintTask::~KFPropertyListPrintTask() {
    sLiveCount.fetch_sub(1, std::memory_order_relaxed);
}

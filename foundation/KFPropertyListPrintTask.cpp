#include "foundation/KFPropertyListPrintTask.h"

#include "foundation/KFData.h"
#include "foundation/KFPropertyList.h"
#include "foundation/KFPropertyListCopy.h"

KFPropertyListPrintTask::KFPropertyListPrintTask(KFObject* privateTree, u32 format)
    : mTree(privateTree), mFormat(format), mPrinted(nullptr) {
    setRunsInBackground(true);
}

KFPropertyListPrintTask* KFPropertyListPrintTask::startPrinting(const KFObject* root, u32 format) {
    KFPropertyListPrintTask* task = new KFPropertyListPrintTask(KFPropertyListCopy::privateCopy(root), format);
    task->start();
    return task;
}

void KFPropertyListPrintTask::run() {
    // The tree is the task's alone: printed and let go here, on the worker.
    mPrinted = mTree ? dataWithPropertyList(mTree, mFormat) : nullptr;
    if (mTree) {
        mTree->release();
        mTree = nullptr;
    }
    finish(mPrinted != nullptr);
}

KFString KFPropertyListPrintTask::className() const {
    return "KFPropertyListPrintTask";
}

KFData* KFPropertyListPrintTask::printedData() const {
    return isFinished() ? mPrinted : nullptr;
}

KFData* KFPropertyListPrintTask::waitForPrintedData() {
    waitUntilFinished();
    return printedData();
}

KFPropertyListPrintTask::~KFPropertyListPrintTask() {
    if (mTree) {
        mTree->release();
    }
    if (mPrinted) {
        mPrinted->release();
    }
}

#include "foundation/KFTask.h"

#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "foundation/KFArray.h"
#include "foundation/KFPointer.h"
#include "foundation/KFTaskListener.h"

namespace {

// Process-wide, main-thread state; never destroyed, so nothing here dies under a worker that
// is still running at exit.
KFSet& liveTasks() {
    static KFSet* tasks = new KFSet();
    return *tasks;
}

// Workers whose task reference has not been given back yet.
std::vector<KFRef<KFTask::KFTaskThread>>& workers() {
    static auto* list = new std::vector<KFRef<KFTask::KFTaskThread>>();
    return *list;
}

// The tasks of one update pass, kept between steps so a steady pass allocates nothing.
std::vector<KFRef<KFTask>>& passTasks() {
    static auto* list = new std::vector<KFRef<KFTask>>();
    return *list;
}

bool gUpdatingTasks = false;

// What workers report (work returned, a finish sent), counted, for a thread that waits on one:
// it sleeps until the count moves instead of asking again and again.
struct WorkerReports {
    std::mutex lock;
    std::condition_variable moved;
    u64 count = 0;
};

WorkerReports& workerReports() {
    static WorkerReports* reports = new WorkerReports();
    return *reports;
}

u64 workerReportCount() {
    WorkerReports& reports = workerReports();
    std::lock_guard<std::mutex> guard(reports.lock);
    return reports.count;
}

void announceWorkerReport() {
    WorkerReports& reports = workerReports();
    {
        std::lock_guard<std::mutex> guard(reports.lock);
        reports.count++;
    }
    reports.moved.notify_all();
}

// Returns at once when a report came after `seen` was read, so none is missed between the two.
void sleepUntilWorkerReportAfter(u64 seen) {
    WorkerReports& reports = workerReports();
    std::unique_lock<std::mutex> guard(reports.lock);
    reports.moved.wait(guard, [&reports, seen] { return reports.count != seen; });
}

} // namespace

// MARK: KFTask::KFTaskThread

KFTask::KFTaskThread::KFTaskThread(KFTask* task) : KFThread(), mTask(task), mRunReturned(false) {}

void KFTask::KFTaskThread::run() {
    KFTask* task = mTask;
    task->run();
    task->mDidRunPending.store(true, std::memory_order_release);
    task->mAtWorkOnWorker.store(false, std::memory_order_release);
    mRunReturned.store(true, std::memory_order_release);
    // Past the last touch of the task (the main thread may let it go once run has returned).
    announceWorkerReport();
}

void KFTask::KFTaskThread::releaseTask() {
    mTask.reset();
}

KFTask::KFTaskThread::~KFTaskThread() {
    releaseTask();
}

// MARK: KFTask

KFTask::KFTask()
    : mCompletion(CompletionNone), mDidRunPending(false), mAtWorkOnWorker(false), mTimeout(0.0f),
      mRunsInBackground(false), mStarted(false), mRunning(false), mFinished(false), mTimedOut(false),
      mLive(false) {}

KFString KFTask::className() const {
    return "KFTask";
}

void KFTask::run() {}

void KFTask::update(float) {}

void KFTask::prerequisiteDidFinish(KFTask*, bool success) {
    if (!success) {
        finish(false);
    }
}

void KFTask::willRun() {}

void KFTask::didRun() {}

void KFTask::didSucceed() {}

void KFTask::didTimeOut() {}

void KFTask::didFail() {}

void KFTask::setRunsInBackground(bool runsInBackground) {
    mRunsInBackground = runsInBackground;
}

bool KFTask::runsInBackground() const {
    return mRunsInBackground;
}

void KFTask::setTimeout(float seconds) {
    mTimeout = seconds;
}

float KFTask::timeout() const {
    return mTimeout;
}

void KFTask::addPrerequisite(KFTask* task) {
    // A task that waits on itself, directly or through others, would never run and would
    // keep the whole loop alive.
    if (!task || isFinished() || task->isInTree(this)) {
        return;
    }
    mPrerequisites.addObject(task);
    task->mDependents.addObject(this);
}

u32 KFTask::prerequisiteCount() const {
    return mPrerequisites.count();
}

u32 KFTask::dependentCount() const {
    return mDependents.count();
}

void KFTask::addListener(KFTaskListener* listener) {
    if (!listener) {
        return;
    }
    mListeners.addObject(KFRef<KFPointer>::adopt(new KFPointer(static_cast<void*>(listener), false)));
}

void KFTask::removeListener(KFTaskListener* listener) {
    KFPointer pointer(static_cast<void*>(listener), false);
    mListeners.removeObject(&pointer);
}

void KFTask::start() {
    if (mStarted) {
        return;
    }
    mStarted = true;
    runNextTask();
}

void KFTask::finish(bool success) {
    if (isFinished()) {
        return;
    }
    // A task that is not in the live set is never ticked, so a completion left pending for
    // it would never be seen: on the main thread such a task completes at once.
    if (isMainThread() && (!mRunsInBackground || !mLive)) {
        mFinished.store(true, std::memory_order_release);
        complete(success);
        return;
    }
    u8 expected = CompletionNone;
    mCompletion.compare_exchange_strong(
        expected, success ? CompletionPendingSuccess : CompletionPendingFailure, std::memory_order_acq_rel);
    if (!isMainThread()) {
        announceWorkerReport();
    }
}

void KFTask::waitUntilFinished() {
    // An owner told of the finish may let go of the task while this loop still reads it.
    KFRef<KFTask> self(this);
    while (!isFinished()) {
        // The task itself when it runs, else the task of its tree that is running now.
        KFTask* task = mRunning ? this : findRunnableTask(rootTask());
        if (!task || !task->mRunning) {
            break;
        }
        u64 seen = workerReportCount();
        task->tick(0.0f);
        if (isFinished()) {
            break;
        }
        // Work on a worker moves only when the worker reports: sleep until it does, using no
        // processor. Work on this thread (a foreground tree stepped by its updates) is stepped.
        if (task->mAtWorkOnWorker.load(std::memory_order_acquire) && !task->completionPending()) {
            sleepUntilWorkerReportAfter(seen);
        } else {
            std::this_thread::yield();
        }
    }
}

void KFTask::yield() {
    if (mRunsInBackground && mThread) {
        mThread->yield();
    }
}

bool KFTask::completionPending() const {
    return mCompletion.load(std::memory_order_acquire) != CompletionNone;
}

void KFTask::updateTasks(float seconds) {
    reapWorkers();
    // A step inside a step has no meaning; it would also reuse the pass list under its walk.
    if (gUpdatingTasks || liveTasks().count() == 0) {
        return;
    }
    gUpdatingTasks = true;
    // Taken before ticking: tasks that complete stay valid (retained) and tasks that join
    // during the pass wait for the next step.
    std::vector<KFRef<KFTask>>& pass = passTasks();
    KFSet& live = liveTasks();
    for (KFObject* object = live.enumerationFirstObject(); object; object = live.enumerationNextObject()) {
        pass.emplace_back(static_cast<KFTask*>(object));
    }
    for (KFTask* task : pass) {
        if (task->mRunning) {
            task->tick(seconds);
        }
    }
    pass.clear();
    gUpdatingTasks = false;
}

u32 KFTask::liveTaskCount() {
    return liveTasks().count();
}

u32 KFTask::workerCount() {
    return static_cast<u32>(workers().size());
}

void KFTask::runNextTask() {
    KFTask* task = findRunnableTask(this);
    // A task already picked is at work; picking it again would run its work twice (a sibling
    // finished from outside the tree asks for the next task while this one still runs).
    if (!task || task->mRunning) {
        return;
    }
    task->mStarted = true;
    task->mRunning = true;
    // Its own callbacks may finish it and let its owner go while this still reads it.
    KFRef<KFTask> held(task);
    task->willRun();
    if (!task->isFinished() && !task->completionPending()) {
        liveTasks().addObject(task);
        task->mLive = true;
        if (mRunsInBackground) {
            mThread.resetAdopting(new KFTaskThread(task));
            KFTaskThread* thread = mThread;
            task->mAtWorkOnWorker.store(true, std::memory_order_release);
            if (thread->start()) {
                workers().emplace_back(thread);
            } else {
                // No worker could be made: the work cannot run, so the task fails at the
                // next step like any other failed background task.
                task->mAtWorkOnWorker.store(false, std::memory_order_release);
                thread->releaseTask();
                task->finish(false);
            }
        } else {
            task->run();
        }
    }
}

KFTask* KFTask::findRunnableTask(KFTask* task) {
    if (task->isFinished()) {
        return nullptr;
    }
    if (task->mPrerequisites.count() == 0) {
        return task;
    }
    KFArray prerequisites = task->mPrerequisites.allObjects();
    u32 count = prerequisites.count();
    for (u32 i = 0; i < count; ++i) {
        KFTask* found = findRunnableTask(static_cast<KFTask*>(prerequisites.objectAtIndex(i)));
        if (found) {
            return found;
        }
    }
    return nullptr;
}

void KFTask::tick(float seconds) {
    update(seconds);
    if (mTimeout > 0.0f) {
        mTimeout -= seconds;
        if (mTimeout <= 0.0f) {
            expire();
        }
    }
    if (mDidRunPending.exchange(false, std::memory_order_acq_rel)) {
        didRun();
    }
    u8 completion = mCompletion.exchange(CompletionNone, std::memory_order_acq_rel);
    // A late report from a worker for a task already completed on the main thread is dropped.
    if (completion != CompletionNone && !isFinished()) {
        mFinished.store(true, std::memory_order_release);
        complete(completion == CompletionPendingSuccess);
    }
}

void KFTask::expire() {
    if (mTimedOut) {
        return;
    }
    mTimedOut = true;
    didTimeOut();
    finish(false);
}

void KFTask::complete(bool success) {
    // A listener or dependent told of the finish may let go of this task's last owner.
    KFRef<KFTask> self(this);
    KFTask* root = rootTask();

    KFArray dependents = mDependents.allObjects();
    u32 dependentTotal = dependents.count();
    for (u32 i = 0; i < dependentTotal; ++i) {
        KFTask* dependent = static_cast<KFTask*>(dependents.objectAtIndex(i));
        dependent->mPrerequisites.removeObject(this);
        dependent->prerequisiteDidFinish(this, success);
    }

    removeAllPrerequisites();

    if (mRunning) {
        mRunning = false;
        KFArray listeners = root->mListeners.allObjects();
        u32 listenerTotal = listeners.count();
        for (u32 i = 0; i < listenerTotal; ++i) {
            KFPointer* pointer = static_cast<KFPointer*>(listeners.objectAtIndex(i));
            static_cast<KFTaskListener*>(pointer->pointerValue())->taskDidFinish(this, success);
        }
        if (success) {
            didSucceed();
        } else {
            didFail();
            // One failed task fails its whole tree.
            if (root != this) {
                root->finish(false);
            }
        }
        if (mLive) {
            mLive = false;
            liveTasks().removeObject(this);
        }
    }

    if (success && root != this) {
        root->runNextTask();
    }
}

void KFTask::removeAllPrerequisites() {
    KFArray prerequisites = mPrerequisites.allObjects();
    u32 count = prerequisites.count();
    for (u32 i = 0; i < count; ++i) {
        static_cast<KFTask*>(prerequisites.objectAtIndex(i))->mDependents.removeObject(this);
    }
    mPrerequisites.removeAllObjects();
}

KFTask* KFTask::rootTask() {
    KFTask* task = this;
    while (task->mDependents.count() > 0) {
        task = static_cast<KFTask*>(task->mDependents.enumerationFirstObject());
    }
    return task;
}

bool KFTask::isInTree(const KFTask* task) {
    if (task == this) {
        return true;
    }
    KFArray prerequisites = mPrerequisites.allObjects();
    u32 count = prerequisites.count();
    for (u32 i = 0; i < count; ++i) {
        if (static_cast<KFTask*>(prerequisites.objectAtIndex(i))->isInTree(task)) {
            return true;
        }
    }
    return false;
}

void KFTask::reapWorkers() {
    std::vector<KFRef<KFTaskThread>>& list = workers();
    size_t kept = 0;
    for (size_t i = 0; i < list.size(); ++i) {
        if (list[i]->runReturned()) {
            // The worker has let go of the task: the reference it held comes back here, on
            // the main thread, where every reference count changes.
            list[i]->releaseTask();
            list[i].reset();
        } else {
            list[kept++] = std::move(list[i]);
        }
    }
    list.resize(kept);
}

KFTask::~KFTask() {
    mThread.reset();
}

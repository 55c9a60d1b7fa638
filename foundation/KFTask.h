#pragma once
// KFTask: a unit of work that may wait for prerequisite tasks, may run on a worker thread of
// its own and may time out, and that always completes on the main thread, driven by the
// per-step updateTasks. A tree of prerequisites runs one task at a time and completes through
// its root; whether the work runs on a worker is the root's choice. Subclasses override the
// work (run) and the hooks. File reads and writes and interface loading are tasks.
#include <atomic>

#include "foundation/KFRef.h"
#include "foundation/KFSet.h"
#include "foundation/KFThread.h"

class KFTaskListener;

class KFTask : public KFObject {
public:
    // The worker that runs one task's work. It holds a reference to the task from start until
    // the main thread has seen the work return, so an owner that lets go of a timed-out task
    // never leaves the worker with a freed task.
    class KFTaskThread : public KFThread {
    public:
        // Retains the task; call on the main thread.
        explicit KFTaskThread(KFTask* task);

        void run() override;

        KFTask* task() const { return mTask; }
        // True once the task's run has returned on the worker.
        bool runReturned() const { return mRunReturned.load(std::memory_order_acquire); }
        // On the main thread after runReturned: drops the reference to the task.
        void releaseTask();

        ~KFTaskThread() override;

    private:
        KFRef<KFTask> mTask;
        std::atomic<bool> mRunReturned;
    };

    KFTask();
    KFTask(const KFTask&) = delete;
    KFTask& operator=(const KFTask&) = delete;

    KFString className() const override;

    // The work: on the worker thread when the tree's root runs in the background, otherwise
    // on the main thread at once when the task is picked.
    virtual void run();
    // Every step while the task runs, on the main thread.
    virtual void update(float seconds);
    // Base: a failed prerequisite fails this task.
    virtual void prerequisiteDidFinish(KFTask* task, bool success);
    virtual void willRun();
    virtual void didRun();
    virtual void didSucceed();
    virtual void didTimeOut();
    virtual void didFail();

    void setRunsInBackground(bool runsInBackground);
    bool runsInBackground() const;
    // Seconds the task may run before it fails; 0 or less means never.
    void setTimeout(float seconds);
    float timeout() const;
    // Ignored once this task has finished.
    void addPrerequisite(KFTask* task);
    u32 prerequisiteCount() const;
    u32 dependentCount() const;
    // Listeners are not retained; they are told about every task of this task's tree when this
    // task is the tree's root.
    void addListener(KFTaskListener* listener);
    void removeListener(KFTaskListener* listener);

    // Runs the task (or the first runnable task of its tree) once; later calls do nothing.
    void start();
    // Reports the end of the work. On the main thread a foreground task completes at once;
    // a background task, or any call from a worker, completes at the next step. Only the
    // first report counts.
    void finish(bool success);
    // Steps this task's tree on the calling thread until the task has finished. Returns at
    // once for a task that was never started, and gives up when nothing in the tree is
    // running any more (so it never spins on work that cannot progress). While the work runs
    // on a worker the calling thread sleeps until the worker reports.
    void waitUntilFinished();
    // Lets other threads run; meant for long work on the worker.
    void yield();

    bool isStarted() const { return mStarted; }
    bool isRunning() const { return mRunning; }
    bool isFinished() const { return mFinished.load(std::memory_order_acquire); }
    bool isTimedOut() const { return mTimedOut; }
    bool completionPending() const;
    bool didRunPending() const { return mDidRunPending.load(std::memory_order_acquire); }

    // The per-step update: ticks every running task, on the main thread, before the timers.
    static void updateTasks(float seconds);
    // Tasks that were picked to run and have not completed.
    static u32 liveTaskCount();
    // Worker threads whose task reference is not yet given back (their work has not returned,
    // or returned after the last step).
    static u32 workerCount();

    ~KFTask() override;

protected:
    // The states of mCompletion: a finish report waiting for the main thread.
    enum Completion : u8 { CompletionNone = 0, CompletionPendingFailure = 1, CompletionPendingSuccess = 2 };

    void runNextTask();
    static KFTask* findRunnableTask(KFTask* task);
    void tick(float seconds);
    void expire();
    void complete(bool success);
    void removeAllPrerequisites();
    KFTask* rootTask();
    bool isInTree(const KFTask* task);
    static void reapWorkers();

    // Written by a worker, read by the main thread: the pending finish (with its success
    // value in one atomic, so the value is never seen without the flag), the work's return,
    // and the finished flag that a worker's late finish reads.
    std::atomic<u8> mCompletion;
    std::atomic<bool> mDidRunPending;
    // From the worker's start until its run has returned: a thread waiting on the task sleeps
    // until the worker reports.
    std::atomic<bool> mAtWorkOnWorker;
    KFRef<KFTaskThread> mThread;
    float mTimeout;
    KFSet mDependents;
    KFSet mPrerequisites;
    bool mRunsInBackground;
    bool mStarted;
    bool mRunning;
    std::atomic<bool> mFinished;
    bool mTimedOut;
    // In the live-task set, so the per-step update will tick it.
    bool mLive;
    KFSet mListeners;
};

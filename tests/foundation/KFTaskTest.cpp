/*
 * Checks the lifecycle of KFTask: starting, running in the foreground or on a worker,
 * prerequisites, timeouts, listeners and release. The tests play the part of the main loop: time
 * passes for a task only when a test calls updateTasks with a chosen delta, or when
 * waitUntilFinished drives the steps. Recording tasks and listeners append to one log per
 * scenario, and comparing that log checks both which hooks ran and in what order. For background
 * work the tests first wait for the worker to reach a known point and then step, which keeps the
 * expected logs fixed despite thread timing.
 */
#include "foundation/KFTask.h"

#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include "foundation/KFTaskListener.h"
#include "support/RuntimeTestSupport.h"

namespace {

class KFTaskTest : public RuntimeTest {};

// Entries read "<hook> <task name>", or "listener <task name> ok" and "listener <task name>
// failed" from the listener.
typedef std::vector<std::string> Log;

// Logs its hooks (all on the main thread); its work counts runs, notes the thread it ran on
// and then does what the test asks.
class RecordingTask : public KFTask {
public:
    // Without work, run() returns and leaves the task running, so a test can decide itself when to
    // call finish() or let a timeout strike.
    RecordingTask(const char* name, Log* log, std::function<void(RecordingTask*)> work = nullptr)
        : mName(name), mLog(log), mWork(std::move(work)) {}

    void run() override {
        mRuns.fetch_add(1);
        mRanOnMainThread = isMainThread();
        // The log is a plain vector without a lock, so a worker must not append to it while the
        // main thread may be doing so. That is why the expected logs of background tasks have no
        // "run" entry; mRuns and mRanOnMainThread record those runs instead.
        if (mRanOnMainThread) {
            note("run");
        }
        if (mWork) {
            mWork(this);
        }
    }
    void update(float) override {
        ++mUpdates;
        if (mOnUpdate) {
            mOnUpdate(this);
        }
    }
    void willRun() override { note("willRun"); }
    void didRun() override { note("didRun"); }
    void didSucceed() override {
        // Takes a copy at the moment of completion, so a test can tell that the worker's result
        // was already visible inside the hook and not just some time later.
        mResultSeenAtCompletion = mResult;
        note("didSucceed");
    }
    void didFail() override { note("didFail"); }
    void didTimeOut() override { note("didTimeOut"); }

    ~RecordingTask() override {
        // Lets a test see the destruction after it has given up its reference and may no longer
        // touch the task. The flag has to outlive the task.
        if (mDestroyed) {
            *mDestroyed = true;
        }
    }

    void note(const char* what) { mLog->push_back(std::string(what) + " " + mName); }

    std::string mName;
    // Not owned: the log must live until the last hook has run, so tests declare it before the
    // tasks that use it.
    Log* mLog;
    std::function<void(RecordingTask*)> mWork;
    std::function<void(RecordingTask*)> mOnUpdate;
    // Atomic because run() writes these two on a worker while the test reads them from the main
    // thread.
    std::atomic<int> mRuns{0};
    std::atomic<bool> mRanOnMainThread{false};
    int mUpdates = 0;
    // Written by the work on the worker, read by the completion on the main thread.
    int mResult = 0;
    int mResultSeenAtCompletion = 0;
    bool* mDestroyed = nullptr;
};

class RecordingListener : public KFTaskListener {
public:
    explicit RecordingListener(Log* log) : mLog(log) {}
    void taskDidFinish(KFTask* task, bool success) override {
        // The cast is unchecked, so this listener may be added to a RecordingTask only.
        mLog->push_back("listener " + static_cast<RecordingTask*>(task)->mName +
                        (success ? " ok" : " failed"));
    }

private:
    Log* mLog;
};

std::function<void(RecordingTask*)> finishing(bool success) {
    // Captures the flag by value, since the returned function is called long after this one has
    // returned.
    return [success](RecordingTask* task) { task->finish(success); };
}

// Waits for the task's work to return on its worker, then takes one step.
bool stepAfterWork(KFTask* task) {
    // Waiting comes first so that the single step below finds the work already returned; a step
    // taken too early would leave the task uncompleted. The step has a delta of zero and so adds
    // nothing towards a timeout. The result of the wait is handed back for the caller to assert
    // on.
    bool returned = waitUntil([&] { return task->didRunPending(); });
    KFTask::updateTasks(0.0f);
    return returned;
}

// Starts a background root "R" with one prerequisite "P"; both succeed in their work.
RecordingTask* startBackgroundTree(Log* log, RecordingTask** prerequisite) {
    RecordingTask* root = new RecordingTask("R", log, finishing(true));
    *prerequisite = new RecordingTask("P", log, finishing(true));
    // Only the root is marked as background; the prerequisite takes its place on a worker from the
    // root. The caller releases both tasks.
    root->setRunsInBackground(true);
    root->addPrerequisite(*prerequisite);
    root->start();
    return root;
}

// Steps until the task has finished (its worker may still be busy when the test asks).
bool stepUntilFinished(KFTask* task) {
    // Steps inside the polled condition, so the number of steps varies from run to run. It suits
    // tests that look at the end state, not those that count updates.
    return waitUntil([&] {
        KFTask::updateTasks(0.0f);
        return task->isFinished();
    });
}

TEST_F(KFTaskTest, ForegroundTaskFinishingInsideRunCompletesBeforeStartReturns) {
    Log log;
    RecordingListener listener(&log);
    RecordingTask* task = new RecordingTask("A", &log, finishing(true));
    task->addListener(&listener);
    task->start();
    EXPECT_TRUE(task->isFinished());
    EXPECT_FALSE(task->isRunning());
    EXPECT_TRUE(task->mRanOnMainThread);
    // The whole completion is nested in start(): the listener hears of it before the task's own
    // hook, and no didRun is logged on this path.
    EXPECT_EQ(log, (Log{"willRun A", "run A", "listener A ok", "didSucceed A"}));
    // A finished task no longer counts as live, even though the test still holds its reference.
    EXPECT_EQ(KFTask::liveTaskCount(), 0u);
    task->release();
}

TEST_F(KFTaskTest, BackgroundTaskFinishingInsideRunCompletesAtTheNextStep) {
    Log log;
    RecordingTask* task = new RecordingTask("B", &log, [](RecordingTask* t) {
        t->mResult = 12345;
        t->finish(true);
    });
    task->setRunsInBackground(true);
    task->start();
    // Waits without stepping, so that the state between the end of the work and its completion can
    // be examined.
    ASSERT_TRUE(waitUntil([&] { return task->didRunPending(); }));
    // The work is done, but completion waits for the main thread's step.
    EXPECT_FALSE(task->isFinished());
    EXPECT_TRUE(task->completionPending());
    EXPECT_EQ(log, (Log{"willRun B"}));
    KFTask::updateTasks(1.0f / 60);
    EXPECT_TRUE(task->isFinished());
    EXPECT_FALSE(task->mRanOnMainThread);
    EXPECT_EQ(log, (Log{"willRun B", "didRun B", "didSucceed B"}));
    EXPECT_EQ(task->mResultSeenAtCompletion, 12345);
    task->release();
}

TEST_F(KFTaskTest, TwoFinishCallsFromTheWorkerKeepTheFirstValue) {
    struct Row {
        bool first;
        bool second;
        const char* expected;
    };
    // The first call decides: {false, true} must end in didFail although the later call reports
    // success.
    const Row rows[] = {
        {false, true, "didFail W"}, {true, false, "didSucceed W"}, {true, true, "didSucceed W"}};
    for (const Row& row : rows) {
        Log log;
        RecordingTask* task = new RecordingTask("W", &log, [row](RecordingTask* t) {
            t->finish(row.first);
            t->finish(row.second);
        });
        task->setRunsInBackground(true);
        task->start();
        ASSERT_TRUE(stepAfterWork(task));
        EXPECT_TRUE(task->isFinished());
        EXPECT_EQ(log.back(), row.expected);
        // A second completion would show up here as a fourth entry.
        EXPECT_EQ(log.size(), 3u) << "willRun, didRun and one completion";
        task->release();
    }
}

TEST_F(KFTaskTest, TimeOutOfOneSecondSteppedBySixTenthsFailsAtTheSecondStep) {
    Log log;
    RecordingListener listener(&log);
    RecordingTask* task = new RecordingTask("T", &log);
    task->setTimeout(1.0f);
    task->addListener(&listener);
    task->start();
    // The elapsed time is 0.6 after this step, still below 1.0; the next step brings it to 1.2 and
    // the task times out.
    KFTask::updateTasks(0.6f);
    EXPECT_FALSE(task->isFinished());
    EXPECT_FALSE(task->isTimedOut());
    KFTask::updateTasks(0.6f);
    EXPECT_TRUE(task->isFinished());
    EXPECT_TRUE(task->isTimedOut());
    EXPECT_EQ(log, (Log{"willRun T", "run T", "didTimeOut T", "listener T failed", "didFail T"}));
    KFTask::updateTasks(0.6f);
    // The step that timed the task out still ticked it, the third one did not: a finished task
    // gets no more updates.
    EXPECT_EQ(task->mUpdates, 2);
    task->release();
}

TEST_F(KFTaskTest, BackgroundTaskTimingOutFailsInTheSameStep) {
    Log log;
    Gate gate;
    RecordingTask* task = new RecordingTask("S", &log, [&](RecordingTask* t) {
        // Holds the work on the worker, so the timeout is certain to come before finish(true).
        gate.pass();
        t->finish(true);
    });
    task->setRunsInBackground(true);
    task->setTimeout(0.5f);
    task->start();
    KFTask::updateTasks(0.25f);
    EXPECT_FALSE(task->isFinished());
    // 0.25 + 0.25 is exactly 0.5 in binary floating point, so this also checks that reaching the
    // limit is enough to time out.
    KFTask::updateTasks(0.25f);
    EXPECT_TRUE(task->isFinished());
    // There is no didRun here, because the work is still held at the gate when the task fails.
    EXPECT_EQ(log, (Log{"willRun S", "didTimeOut S", "didFail S"}));
    // The work's late success changes nothing.
    gate.open();
    // Keeps stepping until no worker is left, giving the late finish every chance to be processed.
    // The work also refers to the gate on this stack frame, so the test must not return before it
    // is done.
    ASSERT_TRUE(waitUntil([&] {
        KFTask::updateTasks(0.0f);
        return KFTask::workerCount() == 0;
    }));
    EXPECT_EQ(log.size(), 3u);
    task->release();
}

TEST_F(KFTaskTest, TimedOutTaskReleasedByItsOwnerLivesUntilItsWorkReturns) {
    Log log;
    Gate gate;
    bool destroyed = false;
    RecordingTask* task = new RecordingTask("L", &log, [&](RecordingTask* t) {
        gate.pass();
        // Touches the task after its owner has let go of it.
        t->mResult = 7;
        t->finish(true);
    });
    task->mDestroyed = &destroyed;
    task->setRunsInBackground(true);
    task->setTimeout(0.1f);
    task->start();
    // Makes sure the work has really begun on the worker; otherwise the timeout could strike
    // before there was anything to keep the task alive for.
    ASSERT_TRUE(waitUntil([&] { return gate.entered(); }));
    KFTask::updateTasks(0.2f);
    ASSERT_TRUE(task->isFinished());
    // From here on the test may use only the destroyed flag, not the task pointer.
    task->release();
    EXPECT_FALSE(destroyed) << "the worker still runs the task's work";
    EXPECT_EQ(KFTask::workerCount(), 1u);
    gate.open();
    ASSERT_TRUE(waitUntil([&] {
        KFTask::updateTasks(0.0f);
        return destroyed;
    }));
    EXPECT_EQ(KFTask::workerCount(), 0u);
}

TEST_F(KFTaskTest, RootWithTwoPrerequisitesRunsThemInTurnAndItselfLast) {
    Log log;
    RecordingListener listener(&log);
    RecordingTask* root = new RecordingTask("R", &log, finishing(true));
    // The prerequisites have no work of their own, so each stays running until the test finishes
    // it, and the state in between can be checked.
    RecordingTask* p = new RecordingTask("P", &log);
    RecordingTask* q = new RecordingTask("Q", &log);
    root->addPrerequisite(p);
    root->addPrerequisite(q);
    root->addListener(&listener);
    root->start();
    // One prerequisite runs; which one first follows the set's order.
    ASSERT_EQ(p->mRuns + q->mRuns, 1);
    // Takes the order from what actually ran, so the expected log below holds whichever
    // prerequisite was picked first.
    RecordingTask* first = p->mRuns ? p : q;
    RecordingTask* second = first == p ? q : p;
    EXPECT_EQ(root->mRuns, 0);
    first->finish(true);
    EXPECT_EQ(second->mRuns, 1);
    EXPECT_EQ(root->mRuns, 0);
    // Finishing the last prerequisite starts the root inside this call, and as the root finishes
    // in its own run, it is complete when the call returns.
    second->finish(true);
    EXPECT_EQ(root->mRuns, 1);
    EXPECT_TRUE(root->isFinished());
    const std::string a = first->mName, b = second->mName;
    EXPECT_EQ(log, (Log{"willRun " + a, "run " + a, "listener " + a + " ok", "didSucceed " + a,
                        "willRun " + b, "run " + b, "listener " + b + " ok", "didSucceed " + b, "willRun R",
                        "run R", "listener R ok", "didSucceed R"}));
    // Completion has cut the links, so the three tasks can be released in any order.
    EXPECT_EQ(root->prerequisiteCount(), 0u);
    for (RecordingTask* task : {root, p, q}) {
        EXPECT_EQ(task->mRuns, 1);
        task->release();
    }
}

TEST_F(KFTaskTest, FailedPrerequisiteStopsTheRestAndFailsTheRootWithoutRunningIt) {
    for (bool background : {false, true}) {
        Log log;
        RecordingTask* root = new RecordingTask("R", &log, finishing(true));
        // Both prerequisites are set to fail, so the outcome is the same whichever one is picked
        // first.
        RecordingTask* p = new RecordingTask("P", &log, finishing(false));
        RecordingTask* q = new RecordingTask("Q", &log, finishing(false));
        root->setRunsInBackground(background);
        root->addPrerequisite(p);
        root->addPrerequisite(q);
        root->start();
        if (background) {
            ASSERT_TRUE(stepUntilFinished(root));
        }
        SCOPED_TRACE(background ? "background root" : "foreground root");
        EXPECT_EQ(p->mRuns + q->mRuns, 1) << "the second prerequisite must not run";
        EXPECT_EQ(root->mRuns, 0);
        EXPECT_TRUE(root->isFinished());
        RecordingTask* failed = p->mRuns ? p : q;
        RecordingTask* skipped = failed == p ? q : p;
        EXPECT_FALSE(skipped->isStarted());
        // The root was never picked, so it completes without its failure hook.
        for (const std::string& line : log) {
            EXPECT_NE(line, "didFail R");
            EXPECT_NE(line, "willRun " + skipped->mName);
        }
        EXPECT_EQ(log.back(), "didFail " + failed->mName);
        EXPECT_EQ(KFTask::liveTaskCount(), 0u);
        for (RecordingTask* task : {root, p, q}) {
            task->release();
        }
    }
}

TEST_F(KFTaskTest, RootRunningInBackgroundRunsItsPrerequisitesOnWorkers) {
    Log log;
    RecordingTask* p = nullptr;
    RecordingTask* root = startBackgroundTree(&log, &p);
    ASSERT_TRUE(stepAfterWork(p));
    EXPECT_TRUE(p->isFinished());
    // This waits for the root's work before it steps, so it can succeed only if the step that
    // completed P also started R.
    ASSERT_TRUE(stepAfterWork(root));
    EXPECT_TRUE(root->isFinished());
    EXPECT_FALSE(p->mRanOnMainThread);
    EXPECT_FALSE(root->mRanOnMainThread);
    EXPECT_EQ(log, (Log{"willRun P", "didRun P", "didSucceed P", "willRun R", "didRun R", "didSucceed R"}));
    root->release();
    p->release();
}

TEST_F(KFTaskTest, SiblingFinishedFromOutsideDoesNotRunTheRunningPrerequisiteAgain) {
    Log log;
    RecordingTask* root = new RecordingTask("R", &log, finishing(true));
    RecordingTask* p = new RecordingTask("P", &log);
    RecordingTask* q = new RecordingTask("Q", &log);
    root->addPrerequisite(p);
    root->addPrerequisite(q);
    root->start();
    RecordingTask* running = p->mRuns ? p : q;
    RecordingTask* waiting = running == p ? q : p;
    // Finishes a prerequisite that was never started. The root must neither start the running one
    // again nor run itself while that one is still unfinished.
    waiting->finish(true);
    EXPECT_EQ(running->mRuns, 1);
    EXPECT_EQ(waiting->mRuns, 0);
    EXPECT_EQ(root->mRuns, 0);
    running->finish(true);
    EXPECT_EQ(root->mRuns, 1);
    EXPECT_TRUE(root->isFinished());
    for (RecordingTask* task : {root, p, q}) {
        task->release();
    }
}

TEST_F(KFTaskTest, StartingTwiceRunsOnce) {
    Log log;
    RecordingTask* task = new RecordingTask("A", &log);
    task->start();
    task->start();
    EXPECT_EQ(task->mRuns, 1);
    task->finish(true);
    // Starting is refused after completion too, not only while the task runs.
    task->start();
    EXPECT_EQ(task->mRuns, 1);
    task->release();
}

TEST_F(KFTaskTest, TaskStartedDuringTheUpdateIsFirstTickedAtTheNextStep) {
    Log log;
    RecordingTask* later = new RecordingTask("later", &log);
    RecordingTask* starter = new RecordingTask("starter", &log);
    // The hook fires in both steps below; the second call finds the task already started and
    // changes nothing.
    starter->mOnUpdate = [later](RecordingTask*) { later->start(); };
    starter->start();
    KFTask::updateTasks(0.1f);
    EXPECT_TRUE(later->isRunning());
    // The task joined while the step was under way, so it must not be charged with a delta that
    // passed before it started.
    EXPECT_EQ(later->mUpdates, 0);
    KFTask::updateTasks(0.1f);
    EXPECT_EQ(later->mUpdates, 1);
    EXPECT_EQ(starter->mUpdates, 2);
    starter->finish(true);
    later->finish(true);
    starter->release();
    later->release();
}

TEST_F(KFTaskTest, WaitUntilFinishedCompletesABackgroundTaskOnTheCallingThread) {
    Log log;
    RecordingTask* p = nullptr;
    RecordingTask* root = startBackgroundTree(&log, &p);
    // No step is taken: the wait drives the tree itself, prerequisite first.
    root->waitUntilFinished();
    EXPECT_TRUE(root->isFinished());
    EXPECT_TRUE(p->isFinished());
    EXPECT_EQ(log.back(), "didSucceed R");
    root->release();
    p->release();
}

// The scheduler's state of one thread of this process ('S' asleep, 'R' running or runnable).
char threadState(long threadID) {
    // The thread name stands in parentheses and may itself contain spaces or a ')', so the search
    // runs from the end. In "42 (my app) S 1" the last ')' is at index 10 and the state letter at
    // 12. A file that can't be read gives an empty line and so '?'.
    std::ifstream file("/proc/self/task/" + std::to_string(threadID) + "/stat");
    std::string line((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    size_t nameEnd = line.rfind(')');
    return nameEnd != std::string::npos && nameEnd + 2 < line.size() ? line[nameEnd + 2] : '?';
}

double threadCPUSeconds() {
    timespec time;
    // This clock advances only while the calling thread executes, so time spent asleep is not
    // counted, while a busy wait shows up in full.
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &time);
    return double(time.tv_sec) + double(time.tv_nsec) * 1e-9;
}

// The worker holds its work until it has seen the waiting thread asleep (it gives up after two
// seconds of looking, which only a waiter that never sleeps makes it do): a wait that asks again
// and again is never asleep, is stepped thousands of times and burns the whole hold.
TEST_F(KFTaskTest, WaitUntilFinishedSleepsWhileTheWorkerHoldsTheWork) {
    Log log;
    // Taken here because the same call inside the work would give the worker's own id.
    long waiter = syscall(SYS_gettid);
    std::atomic<bool> sawWaiterAsleep(false);
    RecordingTask* task = new RecordingTask("W", &log, [waiter, &sawWaiterAsleep](RecordingTask* self) {
        // 2000 looks with a pause of 1000 microseconds each make up the two seconds.
        for (int look = 0; look < 2000 && !sawWaiterAsleep; look++) {
            sawWaiterAsleep = threadState(waiter) == 'S';
            usleep(1000);
        }
        self->finish(true);
    });
    task->setRunsInBackground(true);
    task->start();
    double before = threadCPUSeconds();
    task->waitUntilFinished();
    double spent = threadCPUSeconds() - before;
    EXPECT_TRUE(task->isFinished());
    EXPECT_TRUE(sawWaiterAsleep);
    // One step before the sleep, one after the worker's report (and one for a spurious wake).
    EXPECT_LE(task->mUpdates, 3);
    EXPECT_LT(spent, 0.05);
    task->release();
}

TEST_F(KFTaskTest, WaitUntilFinishedReturnsForATaskThatNeverStarted) {
    Log log;
    RecordingTask* task = new RecordingTask("N", &log);
    // Nothing would ever finish this task, so a wait that did not return at once for an unstarted
    // task would hang the test.
    task->waitUntilFinished();
    EXPECT_FALSE(task->isStarted());
    EXPECT_FALSE(task->isFinished());
    EXPECT_TRUE(log.empty());
    task->release();
}

TEST_F(KFTaskTest, PrerequisitesThatWouldCloseALoopAreRefused) {
    Log log;
    RecordingTask* a = new RecordingTask("A", &log);
    RecordingTask* b = new RecordingTask("B", &log);
    RecordingTask* c = new RecordingTask("C", &log);
    a->addPrerequisite(b);
    b->addPrerequisite(c);
    // With A waiting for B and B for C, this link would make each wait for itself. The next line
    // tries the shortest loop, a task that is its own prerequisite.
    c->addPrerequisite(a);
    a->addPrerequisite(a);
    EXPECT_EQ(c->prerequisiteCount(), 0u);
    EXPECT_EQ(a->prerequisiteCount(), 1u);
    // B still has A as its one dependent: the refused calls left the accepted links alone.
    EXPECT_EQ(b->dependentCount(), 1u);
    // Tasks and their prerequisites hold each other until completion cuts the links.
    c->finish(true);
    b->finish(true);
    a->finish(true);
    for (RecordingTask* task : {a, b, c}) {
        task->release();
    }
}

TEST_F(KFTaskTest, FinishedTaskTakesNoNewPrerequisites) {
    Log log;
    RecordingTask* done = new RecordingTask("D", &log, finishing(true));
    RecordingTask* other = new RecordingTask("O", &log);
    done->start();
    // A link is recorded on both tasks, so a refusal must leave both counts at zero.
    done->addPrerequisite(other);
    EXPECT_EQ(done->prerequisiteCount(), 0u);
    EXPECT_EQ(other->dependentCount(), 0u);
    done->release();
    other->release();
}

TEST_F(KFTaskTest, RemovedListenerHearsNothing) {
    Log log;
    RecordingListener listener(&log);
    RecordingTask* task = new RecordingTask("A", &log, finishing(true));
    task->addListener(&listener);
    task->removeListener(&listener);
    task->start();
    // Had the listener stayed, its entry would stand between "run A" and "didSucceed A".
    EXPECT_EQ(log, (Log{"willRun A", "run A", "didSucceed A"}));
    task->release();
}

} // namespace

// The per-step cost of the foundation's runtime services: one step of the shared clock (tasks,
// timers, update loop) when nothing is scheduled, and when 100 timers, 10 running tasks and a
// message heard by 20 observers are. Each case reports the heap allocations one step makes;
// an idle step that allocates fails its case.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <new>
#include <vector>

#include "foundation/KFMessageDispatcher.h"
#include "foundation/KFStepClock.h"
#include "foundation/KFTask.h"
#include "foundation/KFTimer.h"
#include "foundation/KFTimerDelegate.h"
#include "foundation/KFUpdateLoop.h"

// Every allocation of this program's calling thread is counted: operator new always, and the C allocator too
// when no sanitizer owns it (a sanitizer replaces malloc itself, so there the C count stays 0).
// A sanitizer brings its own allocator; the C allocator is then left to it.
#include "bench/support/SanitizerBuild.h"

// The replaced operators below free what they allocate themselves; the compiler cannot see that.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

namespace {
// Those of the calling thread only: a running task's worker allocates as far as it got while the
// step ran, which the machine's load decides.
thread_local unsigned long gAllocations = 0;

// Counted once: by the replaced malloc where there is one, here otherwise.
void* allocate(std::size_t size) {
#if defined(KVX_SANITIZED_ALLOCATOR)
    ++gAllocations;
#endif
    return std::malloc(size ? size : 1);
}
} // namespace

void* operator new(std::size_t size) {
    if (void* p = allocate(size)) {
        return p;
    }
    throw std::bad_alloc();
}
void* operator new[](std::size_t size) {
    return operator new(size);
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    return allocate(size);
}
void* operator new[](std::size_t size, const std::nothrow_t& tag) noexcept {
    return operator new(size, tag);
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete[](void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept {
    std::free(p);
}

#if !defined(KVX_SANITIZED_ALLOCATOR)
extern "C" {
void* __libc_malloc(std::size_t);
void* __libc_calloc(std::size_t, std::size_t);
void* __libc_realloc(void*, std::size_t);

void* malloc(std::size_t size) {
    ++gAllocations;
    return __libc_malloc(size);
}
void* calloc(std::size_t count, std::size_t size) {
    ++gAllocations;
    return __libc_calloc(count, size);
}
void* realloc(void* p, std::size_t size) {
    ++gAllocations;
    return __libc_realloc(p, size);
}
}
#endif

namespace {

const float kStep = 1.0f / 60;

class CountingDelegate : public KFTimerDelegate {
public:
    void timerFired(KFTimer*) override { ++fired; }
    long fired = 0;
};

class SteppedTask : public KFTask {
public:
    void update(float) override { ++updates; }
    long updates = 0;
};

class Listener : public KFObject {
public:
    void handleMessage(s32, KFObject*, const KFString&) override { ++heard; }
    long heard = 0;
};

// Posts one message per step, from the update loop, as a game object would.
class Poster : public KFUpdatableObject {
public:
    Poster(KFMessageDispatcher* dispatcher, KFObject* sender) : mDispatcher(dispatcher), mSender(sender) {}
    void update(float) override { mDispatcher->postMessage(mName, mSender); }

private:
    KFMessageDispatcher* mDispatcher;
    KFObject* mSender;
    KFString mName = "KFMessageBenchStep";
};

void reportAllocations(benchmark::State& state, unsigned long allocations) {
    state.counters["allocationsPerStep"] =
        benchmark::Counter(double(allocations) / double(state.iterations() ? state.iterations() : 1));
}

void IdleStep(benchmark::State& state) {
    KFStepClock* clock = KFStepClock::sharedClock();
    // The first steps make the process-wide sets and lists; a steady step must not allocate.
    clock->step(kStep);
    unsigned long before = gAllocations;
    if (before == 0) {
        state.SkipWithError("allocations are not being counted");
        return;
    }
    for (auto _ : state) {
        clock->step(kStep);
    }
    unsigned long allocations = gAllocations - before;
    reportAllocations(state, allocations);
    if (allocations != 0) {
        state.SkipWithError("an idle step allocated");
    }
}
BENCHMARK(IdleStep);

void BusyStep(benchmark::State& state) {
    KFStepClock* clock = KFStepClock::sharedClock();
    CountingDelegate delegate;
    std::vector<KFTimer*> timers;
    for (int i = 0; i < 100; ++i) {
        // Intervals from one step to about a second, so some fire at every step.
        timers.push_back(KFTimer::scheduledTimer(true, &delegate, nullptr, kStep * float(1 + i % 60)));
    }
    std::vector<SteppedTask*> tasks;
    for (int i = 0; i < 10; ++i) {
        SteppedTask* task = new SteppedTask();
        task->start();
        tasks.push_back(task);
    }
    KFMessageDispatcher* dispatcher = KFMessageDispatcher::sharedDispatcher();
    Listener* sender = new Listener();
    std::vector<Listener*> listeners;
    for (int i = 0; i < 20; ++i) {
        Listener* listener = new Listener();
        // Half hear this sender only, half any sender.
        dispatcher->addObserver(listener, i, i % 2 ? sender : nullptr, "KFMessageBenchStep");
        listeners.push_back(listener);
    }
    Poster poster(dispatcher, sender);
    KFUpdateLoop::sharedUpdateLoop()->addUpdatableObject(&poster);

    clock->step(kStep);
    unsigned long before = gAllocations;
    for (auto _ : state) {
        clock->step(kStep);
    }
    reportAllocations(state, gAllocations - before);
    state.counters["timerFiringsPerStep"] =
        benchmark::Counter(double(delegate.fired) / double(state.iterations() + 1));

    KFUpdateLoop::sharedUpdateLoop()->removeUpdatableObject(&poster);
    for (Listener* listener : listeners) {
        dispatcher->removeObserver(listener);
        listener->release();
    }
    sender->release();
    for (SteppedTask* task : tasks) {
        task->finish(true);
        task->release();
    }
    for (KFTimer* timer : timers) {
        timer->invalidate();
        timer->release();
    }
}
BENCHMARK(BusyStep);

} // namespace

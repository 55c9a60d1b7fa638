// The allocation counter itself: a worker allocating while the measured thread waits for it. Its
// allocations must not count, or every figure taken while a loading worker, a service's task or
// the driver's threads run beside it would follow the machine's load and differ between a run
// alone and a run after others (CTest holds this one at none).
#include <benchmark/benchmark.h>

#include <atomic>
#include <thread>

#include "support/AllocationCount.h"

namespace {

const int kWorkerAllocations = 100;

// Started before the measurement; each round it makes its allocations and says so.
class AllocatingWorker {
public:
    AllocatingWorker() : mThread([this] { run(); }) {}
    AllocatingWorker(const AllocatingWorker&) = delete;
    AllocatingWorker& operator=(const AllocatingWorker&) = delete;
    ~AllocatingWorker() {
        mRound.store(-1);
        mThread.join();
    }

    // Asks for one round and spins until it is done: the waiting thread allocates nothing.
    void allocateOnce() {
        int round = mDone.load() + 1;
        mRound.store(round);
        while (mDone.load() != round)
            std::this_thread::yield();
    }

private:
    void run() {
        for (int done = 0;;) {
            int round = mRound.load();
            if (round < 0)
                return;
            if (round == done) {
                std::this_thread::yield();
                continue;
            }
            for (int i = 0; i < kWorkerAllocations; i++) {
                sSink = new int(i);
                delete sSink;
            }
            done = round;
            mDone.store(done);
        }
    }

    static int* volatile sSink;
    std::atomic<int> mRound{0};
    std::atomic<int> mDone{0};
    std::thread mThread;
};

int* volatile AllocatingWorker::sSink = nullptr;

} // namespace

static void AllocationsOfAnotherThread(benchmark::State& state) {
    AllocatingWorker worker;
    u64 before = benchEngineAllocationCount();
    for (auto _ : state)
        worker.allocateOnce();
    u64 rounds = state.iterations();
    state.counters["allocations"] = rounds ? double(benchEngineAllocationCount() - before) / double(rounds) : 0;
}
BENCHMARK(AllocationsOfAnotherThread);

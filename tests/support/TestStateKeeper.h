#pragma once
// Process-wide state that one test may change and the next must not see. Each layer's test
// support registers a keeper for each piece of its state; the listener that every test program
// installs (TestStateListener) has each keeper take its piece as a test starts, after the suite's
// own set-up ran, and put it back when the test has ended and its fixture is gone. A test is
// thus free to change any kept state, and every test sees the state its suite set up whatever
// ran before it.
#include <functional>
#include <utility>

class TestStateKeeper {
public:
    virtual ~TestStateKeeper() = default;
    // Notes the piece as the test finds it.
    virtual void take() = 0;
    // Puts back what take noted.
    virtual void restore() = 0;
};

// Adds a keeper for the rest of the process; later keepers are put back first.
void registerTestStateKeeper(TestStateKeeper* keeper);

// A keeper of one copyable value, read and written by two functions.
template <typename Value> class ValueKeeper : public TestStateKeeper {
public:
    ValueKeeper(std::function<Value()> read, std::function<void(const Value&)> write)
        : mRead(std::move(read)), mWrite(std::move(write)) {}
    void take() override { mTaken = mRead(); }
    void restore() override { mWrite(mTaken); }

private:
    std::function<Value()> mRead;
    std::function<void(const Value&)> mWrite;
    Value mTaken{};
};

// A retained shared object, set back through its setter (which retains it again).
template <typename Shared> class SharedObjectKeeper : public TestStateKeeper {
public:
    SharedObjectKeeper(Shared* (*read)(), void (*write)(Shared*)) : mRead(read), mWrite(write) {}
    void take() override {
        mTaken = mRead();
        if (mTaken)
            mTaken->retain();
    }
    void restore() override {
        if (mRead() != mTaken)
            mWrite(mTaken);
        if (mTaken)
            mTaken->release();
        mTaken = nullptr;
    }

private:
    Shared* (*mRead)();
    void (*mWrite)(Shared*);
    Shared* mTaken = nullptr;
};

// A keeper that does one thing at a test's start and another at its end (either may be empty):
// for state that is not read back but set to a known value (the C library's random seed).
class ActionKeeper : public TestStateKeeper {
public:
    ActionKeeper(std::function<void()> atStart, std::function<void()> atEnd)
        : mAtStart(std::move(atStart)), mAtEnd(std::move(atEnd)) {}
    void take() override {
        if (mAtStart)
            mAtStart();
    }
    void restore() override {
        if (mAtEnd)
            mAtEnd();
    }

private:
    std::function<void()> mAtStart;
    std::function<void()> mAtEnd;
};

// Registers a keeper made at static initialisation: `static KeepState keepX(new ValueKeeper...)`.
struct KeepState {
    explicit KeepState(TestStateKeeper* keeper) { registerTestStateKeeper(keeper); }
};

// How many keepers are registered; the listener's own test checks that each layer's arrived.
unsigned registeredTestStateKeeperCount();

#include "app/audio/mixer/CommandQueue.h"

namespace kmix {

CommandQueue::CommandQueue() : mWrite(0), mRead(0) {}

bool CommandQueue::push(const Command& command) {
    u64 write = mWrite.load(std::memory_order_relaxed);
    // Acquire: the reader is done with the slot it released before we overwrite it.
    if (write - mRead.load(std::memory_order_acquire) >= CAPACITY) {
        return false;
    }
    mSlots[write % CAPACITY] = command;
    mWrite.store(write + 1, std::memory_order_release);
    return true;
}

u64 CommandQueue::written() const {
    return mWrite.load(std::memory_order_relaxed);
}

bool CommandQueue::peek(Command& command) const {
    u64 read = mRead.load(std::memory_order_relaxed);
    if (read == mWrite.load(std::memory_order_acquire)) {
        return false;
    }
    command = mSlots[read % CAPACITY];
    return true;
}

void CommandQueue::advance() {
    // Release: what applying the command did (dropping an instance) is seen with the count.
    mRead.store(mRead.load(std::memory_order_relaxed) + 1, std::memory_order_release);
}

u64 CommandQueue::applied() const {
    return mRead.load(std::memory_order_acquire);
}

CommandQueue::~CommandQueue() = default;

} // namespace kmix

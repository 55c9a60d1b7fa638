#pragma once
// kmix::CommandQueue: the main thread's changes to the voices on their way to the mixing
// thread, without a lock. One side writes (the main thread), one side reads (whoever mixes).
// The counters only grow, so the read counter also tells the writer how far the mixing side
// has got: memory that a change stopped reading may be freed once the counter passes it.
#include <atomic>

#include "foundation/KFObject.h"

namespace kmix {

class AudioSourceInstance;

class CommandQueue : public KFObject {
public:
    enum Type : u8 {
        Play,
        SetVolume,
        SetLooping,
        SetPause,
        SetPauseAll,
        Fade,
        ScheduleStop,
        Stop,
        SetGlobalVolume,
    };

    struct Command {
        Type type = Stop;
        u32 handle = 0;
        float value = 0.0f;
        u64 frames = 0;
        bool flag = false;
        bool looping = false;
        AudioSourceInstance* instance = nullptr;
    };

    // Enough for every voice to be started, faded and stopped several times within one block.
    static constexpr u32 CAPACITY = 4096;

    CommandQueue();
    CommandQueue(const CommandQueue&) = delete;
    CommandQueue& operator=(const CommandQueue&) = delete;

    // Writer side: false when the queue is full (nothing is written then).
    bool push(const Command& command);
    // Commands written so far.
    u64 written() const;

    // Reader side: the oldest unread command, left in place until `advance` marks it applied.
    bool peek(Command& command) const;
    void advance();
    // Commands the reader has applied so far; safe to ask from the writer's side.
    u64 applied() const;

    ~CommandQueue() override;

private:
    Command mSlots[CAPACITY];
    std::atomic<u64> mWrite;
    std::atomic<u64> mRead;
};

} // namespace kmix

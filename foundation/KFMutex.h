#pragma once
// KFMutex: the engine's named lock, plain or recursive. It guards the thread-safe containers,
// the thread registry and the file system's extension list. The name shows in its description
// so a lock seen in a debugger or a log says whose it is.
#include <type_traits>
#include <utility>

#include "foundation/KFRef.h"
#include "foundation/KFString.h"

class KFMutexCore;

class KFMutex : public KFObject {
public:
    KFMutex(const KFString& name, bool recursive);
    // A lock cannot be shared by value: each mutex owns exactly one platform lock.
    KFMutex(const KFMutex&) = delete;
    KFMutex& operator=(const KFMutex&) = delete;

    // "name(address)".
    KFString description() const override;
    KFString name() const override;

    virtual void lock();
    virtual void unlock();

    ~KFMutex() override;

private:
    KFRef<KFMutexCore> mCore;
    KFString mName;
};

// Runs the work with the mutex held and returns its result; a result returned by value is
// built under the lock and handed out after the unlock.
template <typename Work> auto withLock(KFMutex& mutex, Work&& work) -> decltype(work()) {
    mutex.lock();
    if constexpr (std::is_void_v<decltype(work())>) {
        std::forward<Work>(work)();
        mutex.unlock();
    } else {
        auto result = std::forward<Work>(work)();
        mutex.unlock();
        return result;
    }
}

#pragma once
// KFMutexCore_CPP11: the mutex core over the standard plain and recursive mutexes. Both exist
// in every core; the recursive flag, fixed at construction, picks the one every call uses.
#include <mutex>

#include "foundation/KFMutexCore.h"

class KFMutexCore_CPP11 : public KFMutexCore {
public:
    KFMutexCore_CPP11(KFMutex* owner, bool recursive);

    void lock() override;
    void unlock() override;

    bool isRecursive() const { return mRecursive; }

    ~KFMutexCore_CPP11() override;

private:
    std::mutex mPlainMutex;
    std::recursive_mutex mRecursiveMutex;
    bool mRecursive;
};

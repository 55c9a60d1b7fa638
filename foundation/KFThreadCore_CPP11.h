#pragma once
// KFThreadCore_CPP11: the thread core over the standard thread class. The new thread is
// detached at once, so its end is seen only through the running flag.
#include <thread>

#include "foundation/KFThreadCore.h"

class KFThreadCore_CPP11 : public KFThreadCore {
public:
    explicit KFThreadCore_CPP11(KFThread* thread);

    bool start() override;
    void yield() override;
    bool join() override;

    ~KFThreadCore_CPP11() override;

private:
    std::thread mStdThread;
};

#pragma once
// AllocationCounter: counts the heap allocations the calling thread makes while the counter
// lives, through the sanitizer runtime's allocation hooks (the tests run under
// AddressSanitizer, which owns the allocator). A program built without the runtime cannot
// count: isAvailable says so and the test skips.
#include <cstddef>

#include "foundation/KFTypes.h"

extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*mallocHook)(const volatile void*, size_t),
                                                         void (*freeHook)(const volatile void*))
    __attribute__((weak));

class AllocationCounter {
public:
    static bool isAvailable() { return installHooks(); }

    // Counting starts now, on this thread only (workers allocate on their own schedule).
    AllocationCounter() : mStart(sCount) {
        installHooks();
        sCounting++;
    }
    AllocationCounter(const AllocationCounter&) = delete;
    AllocationCounter& operator=(const AllocationCounter&) = delete;

    u64 count() const { return sCount - mStart; }

    ~AllocationCounter() { sCounting--; }

private:
    // Plain thread-local values: reading them inside the hook allocates nothing.
    static inline thread_local u64 sCount = 0;
    static inline thread_local u32 sCounting = 0;

    static void mallocHook(const volatile void*, size_t) {
        if (sCounting > 0) {
            sCount++;
        }
    }
    static void freeHook(const volatile void*) {}

    static bool installHooks() {
        static const bool installed = __sanitizer_install_malloc_and_free_hooks &&
                                      __sanitizer_install_malloc_and_free_hooks(mallocHook, freeHook) != 0;
        return installed;
    }

    u64 mStart;
};

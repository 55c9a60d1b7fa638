#pragma once
// HeapPeakMeter: the heap bytes the calling thread holds while the meter lives, now and at
// the most, through the sanitizer runtime's allocation hooks (the tests run under
// AddressSanitizer, which owns the allocator and knows each block's size). Bytes freed
// that were allocated before the meter started count against it, so a test measures work
// that frees only what it allocated. A program built without the runtime cannot measure:
// isAvailable says so and the test skips.
#include <cstddef>

#include "foundation/KFTypes.h"

extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*mallocHook)(const volatile void*, size_t),
                                                         void (*freeHook)(const volatile void*))
    __attribute__((weak));
extern "C" size_t __sanitizer_get_allocated_size(const volatile void* pointer) __attribute__((weak));

class HeapPeakMeter {
public:
    static bool isAvailable() { return installHooks(); }

    // Measuring starts now, on this thread only, from nothing held.
    HeapPeakMeter() {
        installHooks();
        sHeld = 0;
        sPeak = 0;
        sMeasuring++;
    }
    HeapPeakMeter(const HeapPeakMeter&) = delete;
    HeapPeakMeter& operator=(const HeapPeakMeter&) = delete;

    s64 held() const { return sHeld; }
    s64 peak() const { return sPeak; }

    ~HeapPeakMeter() { sMeasuring--; }

private:
    // Plain thread-local values: reading them inside the hooks allocates nothing.
    static inline thread_local s64 sHeld = 0;
    static inline thread_local s64 sPeak = 0;
    static inline thread_local u32 sMeasuring = 0;

    static void mallocHook(const volatile void*, size_t size) {
        if (sMeasuring > 0) {
            sHeld += s64(size);
            sPeak = sHeld > sPeak ? sHeld : sPeak;
        }
    }

    // Called before the block is released, while the allocator still knows its size.
    static void freeHook(const volatile void* pointer) {
        if (sMeasuring > 0 && pointer) {
            sHeld -= s64(__sanitizer_get_allocated_size(pointer));
        }
    }

    static bool installHooks() {
        static const bool installed = __sanitizer_install_malloc_and_free_hooks && __sanitizer_get_allocated_size &&
                                      __sanitizer_install_malloc_and_free_hooks(mallocHook, freeHook) != 0;
        return installed;
    }
};

#pragma once
// Heap allocations of a benchmark program, counted by replacing malloc, calloc, realloc and
// operator new, so exactly one source file of a benchmark program includes this header.
#include <cstdlib>
#include <new>

#include "bench/support/SanitizerBuild.h"
#include "foundation/KFTypes.h"

// Heap allocations, told apart by who asked: the engine (code linked into this program) or a
// shared library (Mesa's graphics driver, a decoder), which allocates inside some calls on its own.
// Under AddressSanitizer, which owns the allocator, its allocation hook counts them instead, so
// the sanitizer build that checks the counters counts the same allocations as a plain one.
// Only those made on the thread that asks are counted, and no process-wide count is kept: another
// thread's (a loading worker, a service's task, the sound mixer, the driver's rasterisers) depend
// on how far it got while the caller ran, which the machine's load decides, so a figure that
// took them in would differ between a benchmark run alone and one run after others.
static thread_local u64 tThreadAllocations = 0;
static thread_local u64 tThreadEngineAllocations = 0;

extern "C" char __executable_start;
extern "C" char etext;

static bool calledFromProgram(const void* caller) {
    return caller >= (const void*)&__executable_start && caller < (const void*)&etext;
}

#if defined(KVX_ADDRESS_SANITIZER)
#include <sanitizer/allocator_interface.h>
#include <sanitizer/asan_interface.h>

// The sanitizer's own allocator functions are linked into the program too, so the caller is
// read from the stack the sanitizer keeps for each block: its first frame is its malloc or
// operator new, its second whoever called that. A block with no such stack (stacks turned off)
// counts as the engine's, so that an allocation is never missed.
extern "C" void __sanitizer_malloc_hook(const volatile void* pointer, size_t) {
    tThreadAllocations++;
    void* frames[2] = {nullptr, nullptr};
    int thread = 0;
    size_t depth = __asan_get_alloc_stack(const_cast<void*>(pointer), frames, 2, &thread);
    if (depth < 2 || calledFromProgram(frames[1])) {
        tThreadEngineAllocations++;
    }
}
#elif !defined(KVX_SANITIZED_ALLOCATOR)
extern "C" void* __libc_malloc(size_t size);
extern "C" void* __libc_calloc(size_t count, size_t size);
extern "C" void* __libc_realloc(void* pointer, size_t size);
extern "C" void __libc_free(void* pointer);

static void countAllocation(void* caller) {
    tThreadAllocations++;
    if (calledFromProgram(caller)) {
        tThreadEngineAllocations++;
    }
}

extern "C" void* malloc(size_t size) {
    countAllocation(__builtin_return_address(0));
    return __libc_malloc(size);
}

extern "C" void* calloc(size_t count, size_t size) {
    countAllocation(__builtin_return_address(0));
    return __libc_calloc(count, size);
}

extern "C" void* realloc(void* pointer, size_t size) {
    countAllocation(__builtin_return_address(0));
    return __libc_realloc(pointer, size);
}

void* operator new(size_t size) {
    countAllocation(__builtin_return_address(0));
    void* pointer = __libc_malloc(size ? size : 1);
    if (!pointer) {
        throw std::bad_alloc();
    }
    return pointer;
}

void operator delete(void* pointer) noexcept {
    __libc_free(pointer);
}

void operator delete(void* pointer, size_t) noexcept {
    __libc_free(pointer);
}
#endif

// For the other source files of the program (bench/support/AllocationCount.h).
u64 benchEngineAllocationCount() {
    return tThreadEngineAllocations;
}

u64 benchThreadAllocationCount() {
    return tThreadAllocations;
}

u64 benchThreadEngineAllocationCount() {
    return tThreadEngineAllocations;
}

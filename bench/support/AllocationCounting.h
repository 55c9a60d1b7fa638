#pragma once
// Heap allocations of a benchmark program, counted by replacing malloc, calloc, realloc and
// operator new, so exactly one source file of a benchmark program includes this header.
#include <atomic>
#include <cstdlib>
#include <new>

#include "bench/support/SanitizerBuild.h"
#include "foundation/KFTypes.h"

// Heap allocations, told apart by who asked: the engine (code linked into this program) or a
// shared library (Mesa's graphics driver, a decoder), which allocates inside some calls on its own.
// Under AddressSanitizer, which owns the allocator, nothing is counted.
static std::atomic<u64> sAllocations{0};
static std::atomic<u64> sEngineAllocations{0};

#if !defined(KVX_SANITIZED_ALLOCATOR)
extern "C" char __executable_start;
extern "C" char etext;
extern "C" void* __libc_malloc(size_t size);
extern "C" void* __libc_calloc(size_t count, size_t size);
extern "C" void* __libc_realloc(void* pointer, size_t size);
extern "C" void __libc_free(void* pointer);

static void countAllocation(void* caller) {
    sAllocations.fetch_add(1, std::memory_order_relaxed);
    if (caller >= (void*)&__executable_start && caller < (void*)&etext) {
        sEngineAllocations.fetch_add(1, std::memory_order_relaxed);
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
    return sEngineAllocations.load();
}

#pragma once
// Whether this program is built with a sanitizer that owns the allocator: GCC says so through
// __SANITIZE_ADDRESS__ and __SANITIZE_THREAD__, clang through __has_feature. Code that replaces
// malloc or counts allocations asks these instead of either compiler's own name.
//   KVX_ADDRESS_SANITIZER     AddressSanitizer
//   KVX_SANITIZED_ALLOCATOR   Address, Thread or MemorySanitizer: the C allocator is theirs
#if defined(__SANITIZE_ADDRESS__)
#define KVX_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KVX_ADDRESS_SANITIZER 1
#endif
#endif

#if defined(KVX_ADDRESS_SANITIZER) || defined(__SANITIZE_THREAD__)
#define KVX_SANITIZED_ALLOCATOR 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer) || __has_feature(memory_sanitizer)
#define KVX_SANITIZED_ALLOCATOR 1
#endif
#endif

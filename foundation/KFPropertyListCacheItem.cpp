#include "foundation/KFPropertyListCacheItem.h"

#include <atomic>

#include "foundation/KFEnvironment.h"
#include "foundation/KFStringCopy.h"

namespace {

u64 nextAccessOrder() {
    static std::atomic<u64> counter(0);
    return ++counter;
}

} // namespace

// The path is a private copy: the item lives in a cache that worker threads reach, and a
// buffer shared with the caller's string would have its plain count changed from two threads.
KFPropertyListCacheItem::KFPropertyListCacheItem(const KFString& path, KFObject* object)
    : mPath(KFStringCopy::privateCopy(path)), mObject(object), mLastAccess(0), mAccessOrder(0) {
    touch();
}

void KFPropertyListCacheItem::touch() {
    mLastAccess.store(KFEnvironment::sharedEnvironment()->currentTime(), std::memory_order_relaxed);
    mAccessOrder.store(nextAccessOrder(), std::memory_order_relaxed);
}

KFPropertyListCacheItem::~KFPropertyListCacheItem() {}

#include "foundation/KFPropertyListCacheItem.h"

#include <atomic>

#include "foundation/KFEnvironment.h"

namespace {

u64 nextAccessOrder() {
    static std::atomic<u64> counter(0);
    return ++counter;
}

} // namespace

KFPropertyListCacheItem::KFPropertyListCacheItem(const KFString& path, KFObject* object)
    : mPath(path), mObject(object), mLastAccess(0), mAccessOrder(0) {
    if (mObject) {
        mObject->retain();
    }
    touch();
}

void KFPropertyListCacheItem::touch() {
    mLastAccess.store(KFEnvironment::sharedEnvironment()->currentTime(), std::memory_order_relaxed);
    mAccessOrder.store(nextAccessOrder(), std::memory_order_relaxed);
}

KFPropertyListCacheItem::~KFPropertyListCacheItem() {
    if (mObject) {
        mObject->release();
    }
}

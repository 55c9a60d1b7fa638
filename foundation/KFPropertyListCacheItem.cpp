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
    mLastAccess = KFEnvironment::sharedEnvironment()->currentTime();
    mAccessOrder = nextAccessOrder();
}

KFPropertyListCacheItem::~KFPropertyListCacheItem() {
    if (mObject) {
        mObject->release();
    }
}

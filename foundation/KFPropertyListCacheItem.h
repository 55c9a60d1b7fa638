#pragma once
// KFPropertyListCacheItem: one loaded property-list tree in the process-wide cache, with
// the time it was last handed out, which decides what a trim keeps.
#include <atomic>

#include "foundation/KFRef.h"
#include "foundation/KFString.h"

class KFPropertyListCacheItem : public KFObject {
public:
    // Retains the tree; lastAccess starts at now.
    KFPropertyListCacheItem(const KFString& path, KFObject* object);

    const KFString& path() const { return mPath; }
    KFObject* object() const { return mObject; }
    double lastAccess() const { return mLastAccess.load(std::memory_order_relaxed); }
    u64 accessOrder() const { return mAccessOrder.load(std::memory_order_relaxed); }
    void touch();

    ~KFPropertyListCacheItem() override;

private:
    KFString mPath;
    KFRef<KFObject> mObject;
    // Touched by whichever thread hits the cache while another may be trimming it.
    std::atomic<double> mLastAccess;
    // Breaks ties between accesses within the clock's resolution, so the most recently
    // used item always sorts last.
    std::atomic<u64> mAccessOrder;
};

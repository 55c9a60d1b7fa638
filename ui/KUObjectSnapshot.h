#pragma once
// KUObjectSnapshot: the members of an array, a set or a dictionary's values as they were when a
// walk began, each retained until the walk ends, so that whatever the walk calls may change the
// container or release its members without the walk losing its place. The animator, the views'
// private animators and the view controllers walk their children and listeners this way. The
// pointer lists come from a per-thread pool and keep their storage, so a snapshot in steady
// state allocates nothing.
#include <vector>

#include "foundation/KFObject.h"
#include "foundation/KFRef.h"

class KFSet;

class KUObjectSnapshot : public KFObject {
public:
    // A null container gives an empty snapshot.
    explicit KUObjectSnapshot(const KFArray* array);
    explicit KUObjectSnapshot(KFSet* set);
    explicit KUObjectSnapshot(KFDictionary* dictionaryValues);
    KUObjectSnapshot(const KUObjectSnapshot&) = delete;
    KUObjectSnapshot& operator=(const KUObjectSnapshot&) = delete;

    u32 count() const { return u32(mObjects->size()); }
    KFObject* at(u32 index) const { return (*mObjects)[index].get(); }

    ~KUObjectSnapshot() override;

private:
    void take(KFObject* object);

    std::vector<KFRef<KFObject>>* mObjects;
};

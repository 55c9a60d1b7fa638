/*
 * Keeps two maps in step so that a script's handle is looked up, never dereferenced. Adding an
 * object issues a handle or raises its holder count; removing lowers the count and erases both
 * entries at zero, while withdrawing erases them at once.
 */
#include "game/flow/ScriptObjectRegistry.h"

#include <cstdint>
#include <unordered_map>

namespace {

struct Member {
    u32 holders;
    uintptr_t handle;
};

// Both directions: object to its membership, handle to its object.
struct Members {
    std::unordered_map<const void*, Member> byObject;
    std::unordered_map<uintptr_t, KFObject*> byHandle;
    uintptr_t issued = 0;
};

Members& members() {
    // Never deleted, so objects that end during static destruction can still leave.
    static Members* all = new Members();
    return *all;
}

} // namespace

void ScriptObjectRegistry::addObject(KFObject* object) {
    if (!object)
        return;
    Members& all = members();
    auto entry = all.byObject.find(object);
    if (entry != all.byObject.end()) {
        entry->second.holders++;
        return;
    }
    all.issued++;
    // The first handle is (1 << 1) | 1 = 3, the next 5; none is 0, which leaves null free to mean
    // no membership.
    uintptr_t handle = (all.issued << 1) | 1;
    all.byObject[object] = Member{1, handle};
    all.byHandle[handle] = object;
}

void ScriptObjectRegistry::removeObject(KFObject* object) {
    Members& all = members();
    auto entry = all.byObject.find(object);
    // Also the case after withdrawObject, when the remaining holders let go.
    if (entry == all.byObject.end())
        return;
    if (--entry->second.holders > 0)
        return;
    // Must come first: the handle is read from the entry that the next line destroys.
    all.byHandle.erase(entry->second.handle);
    all.byObject.erase(entry);
}

void ScriptObjectRegistry::withdrawObject(KFObject* object) {
    Members& all = members();
    auto entry = all.byObject.find(object);
    if (entry == all.byObject.end())
        return;
    all.byHandle.erase(entry->second.handle);
    all.byObject.erase(entry);
}

void* ScriptObjectRegistry::handleForObject(const KFObject* object) {
    auto entry = members().byObject.find(object);
    return entry == members().byObject.end() ? nullptr : reinterpret_cast<void*>(entry->second.handle);
}

KFObject* ScriptObjectRegistry::objectForHandle(const void* handle) {
    auto entry = members().byHandle.find(reinterpret_cast<uintptr_t>(handle));
    return entry == members().byHandle.end() ? nullptr : entry->second;
}

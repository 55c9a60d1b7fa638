#include "game/flow/ScriptObjectRegistry.h"

#include <unordered_map>

namespace {

std::unordered_map<const void*, u32>& liveObjects() {
    static std::unordered_map<const void*, u32>* objects = new std::unordered_map<const void*, u32>();
    return *objects;
}

} // namespace

void ScriptObjectRegistry::addObject(KFObject* object) {
    if (object)
        liveObjects()[object]++;
}

void ScriptObjectRegistry::removeObject(KFObject* object) {
    auto entry = liveObjects().find(object);
    if (entry == liveObjects().end())
        return;
    if (--entry->second == 0)
        liveObjects().erase(entry);
}

KFObject* ScriptObjectRegistry::objectAtAddress(const void* address) {
    if (!address || liveObjects().count(address) == 0)
        return nullptr;
    return static_cast<KFObject*>(const_cast<void*>(address));
}

u32 ScriptObjectRegistry::objectCount() {
    return u32(liveObjects().size());
}

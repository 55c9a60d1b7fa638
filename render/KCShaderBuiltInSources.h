#pragma once
// KCShaderBuiltInSources: the engine's own copy of every shader it ships, compiled into the
// program from the shipped files themselves. A shader file that is missing, unreadable or does
// not compile on a player's disk gives way to its built-in source, so the screens still draw.
#include "foundation/KFObject.h"
#include "foundation/KFString.h"

class KCShaderBuiltInSources : public KFObject {
public:
    // The source of a shipped shader file ("kvx_0011_f.shader"), or null for a name the engine
    // does not ship.
    static const char* sourceNamed(const KFString& fileName);
    static u32 count();
    // The file name of the entry at the index, or null past the end.
    static const char* nameAtIndex(u32 index);
};

/*
 * Looks shader sources up in a table that the preprocessor fills from an include at compile time.
 * All three functions read that constant table, whose length comes from its own size, so a new
 * entry needs no count changed.
 */
#include "render/KCShaderBuiltInSources.h"

#include <cstring>

namespace {

struct BuiltInShader {
    const char* name;
    const char* source;
};

const BuiltInShader kBuiltInShaders[] = {
#include "render/KCShaderBuiltInTable.inc"
};

const u32 kBuiltInShaderCount = sizeof(kBuiltInShaders) / sizeof(kBuiltInShaders[0]);

} // namespace

const char* KCShaderBuiltInSources::sourceNamed(const KFString& fileName) {
    // strcmp needs a real string, so a null name counts as not found. The match is exact and
    // case-sensitive.
    if (!fileName.cString()) {
        return nullptr;
    }
    for (const BuiltInShader& shader : kBuiltInShaders) {
        if (strcmp(shader.name, fileName.cString()) == 0) {
            return shader.source;
        }
    }
    return nullptr;
}

u32 KCShaderBuiltInSources::count() {
    return kBuiltInShaderCount;
}

const char* KCShaderBuiltInSources::nameAtIndex(u32 index) {
    return index < kBuiltInShaderCount ? kBuiltInShaders[index].name : nullptr;
}

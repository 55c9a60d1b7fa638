#include "game/rules/RuleValues.h"

#include <cmath>

#include "foundation/KFFileSystem.h"

namespace {
bool isFiniteNumberIn(const KFObject* value, double lowest, double highest) {
    if (!value || value->objectType() != KFObjectTypeNumber) {
        return false;
    }
    double number = value->doubleValue();
    return std::isfinite(number) && number >= lowest && number <= highest;
}

bool isStringList(const KFObject* value) {
    if (!value || value->objectType() != KFObjectTypeArray) {
        return false;
    }
    const KFArray* list = static_cast<const KFArray*>(value);
    for (u32 i = 0; i < list->count(); i++) {
        if (list->objectAtIndex(i)->objectType() != KFObjectTypeString) {
            return false;
        }
    }
    return true;
}
} // namespace

bool isSavedValueOfKind(const KFObject* value, u32 kind) {
    if (!value) {
        return false;
    }
    switch (kind) {
    case SavedString:
        return value->objectType() == KFObjectTypeString;
    case SavedInteger:
        return isFiniteNumberIn(value, -2147483648.0, 2147483647.0);
    case SavedAmount:
        return isFiniteNumberIn(value, 0.0, 2147483647.0);
    case SavedCount:
        return isFiniteNumberIn(value, 1.0, 2147483647.0);
    case SavedWord:
        return isFiniteNumberIn(value, -2147483648.0, 4294967295.0);
    case SavedNumber:
        return isFiniteNumberIn(value, -HUGE_VAL, HUGE_VAL);
    case SavedFlags:
        // Written as s32, so flags above bit 30 come back negative.
        return isFiniteNumberIn(value, -2147483648.0, 4294967295.0) || value->objectType() == KFObjectTypeString ||
               isStringList(value);
    case SavedList:
        return value->objectType() == KFObjectTypeArray;
    case SavedStringList:
        return isStringList(value);
    case SavedDictionary:
        return value->objectType() == KFObjectTypeDictionary;
    default:
        return false;
    }
}

bool holdsSavedField(const KFDictionary* state, const SavedField& field) {
    const KFObject* value = state->objectForKey(field.key);
    if (!value) {
        return true;
    }
    if (!isSavedValueOfKind(value, field.kind)) {
        return false;
    }
    if (value->objectType() != KFObjectTypeNumber) {
        return true;
    }
    // Integers as the game reads them: toward zero.
    bool integral = field.kind == SavedInteger || field.kind == SavedAmount || field.kind == SavedCount ||
                    field.kind == SavedWord;
    double number = integral ? std::trunc(value->doubleValue()) : value->doubleValue();
    const KFObject* bound = field.atMost ? state->objectForKey(field.atMost) : nullptr;
    // Compared as the game holds them: integers by their integer conversion.
    if (bound && bound->objectType() == KFObjectTypeNumber && value->intValue() > bound->intValue()) {
        return false;
    }
    return number >= field.lowest && number <= field.highest;
}

const char* damagedSavedField(const KFDictionary* state, const SavedField* fields, u32 count) {
    for (u32 i = 0; i < count; i++) {
        if (!holdsSavedField(state, fields[i])) {
            return fields[i].key;
        }
    }
    return nullptr;
}

bool holdsSavedFields(const KFDictionary* state, const SavedField* fields, u32 count) {
    return state && !damagedSavedField(state, fields, count);
}

s32 intValueForKey(const KFDictionary* dictionary, const char* key, s32 fallback) {
    KFObject* value = dictionary->objectForKey(key);
    return value ? value->intValue() : fallback;
}

float floatValueForKey(const KFDictionary* dictionary, const char* key, float fallback) {
    KFObject* value = dictionary->objectForKey(key);
    return value ? value->floatValue() : fallback;
}

void reportUnloadedLibrary(const KFString& path) {
    KFFileSystem* fileSystem = KFFileSystem::sharedFileSystem();
    // A library the game does not ship is simply empty; one that is there and gave nothing is
    // damaged.
    if (path.byteLength() > 0 && (fileSystem->fileExists(path, nullptr) || KFFileSystem::isResourceFile(path))) {
        fileSystem->reportFailure(path, KFFileSystemErrorCorruptFile, false, 0, nullptr, false);
    }
}


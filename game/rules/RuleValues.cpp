/*
 * Judges and mends the fields of saved dictionaries against tables of SavedField, each giving a
 * key, a kind, a range and perhaps another field that it may not exceed. The checking side goes
 * from holdsSavedFields through damagedSavedField to holdsSavedField and only reads; the mending
 * side, bringIntoSavedFields, rewrites numbers in place and leaves other types alone. Both take
 * their number ranges from numberRangeOfKind, so a change there moves both. The remaining
 * functions read single values with a fallback and report unknown type names.
 */
#include "game/rules/RuleValues.h"

#include <cfloat>
#include <cmath>
#include <initializer_list>


namespace {
bool isFiniteNumberIn(const KFObject* value, double lowest, double highest) {
    if (!value || value->objectType() != KFObjectTypeNumber) {
        return false;
    }
    double number = value->doubleValue();
    return std::isfinite(number) && number >= lowest && number <= highest;
}

// SavedFlags is left out, so its numbers are not truncated before they are compared with the
// field's range.
bool isIntegralKind(u32 kind) {
    return kind == SavedInteger || kind == SavedAmount || kind == SavedCount || kind == SavedWord;
}

// What a number of the kind holds at the least and at the most (as isSavedValueOfKind judges).
bool numberRangeOfKind(u32 kind, double* lowest, double* highest) {
    switch (kind) {
    case SavedInteger:
        *lowest = -2147483648.0, *highest = 2147483647.0;
        return true;
    case SavedAmount:
        *lowest = 0.0, *highest = 2147483647.0;
        return true;
    case SavedCount:
        *lowest = 1.0, *highest = 2147483647.0;
        return true;
    case SavedWord:
        *lowest = -2147483648.0, *highest = 4294967295.0;
        return true;
    case SavedNumber:
        *lowest = -DBL_MAX, *highest = DBL_MAX;
        return true;
    // SavedFlags and the kinds that are not numbers end here, which makes bringIntoSavedField
    // leave such fields untouched.
    default:
        return false;
    }
}

// NaN fails both comparisons and would come back unchanged, so the caller replaces it beforehand.
double clampedTo(double value, double lowest, double highest) {
    return value < lowest ? lowest : (value > highest ? highest : value);
}

// Brings one number field into what it holds; true when the state changed.
bool bringIntoSavedField(KFDictionary* state, const SavedField& field) {
    KFObject* value = state->objectForKey(field.key);
    double lowest = 0.0;
    double highest = 0.0;
    if (!value || value->objectType() != KFObjectTypeNumber || !numberRangeOfKind(field.kind, &lowest, &highest)) {
        return false;
    }
    double held = value->doubleValue();
    held = std::isnan(held) ? 0.0 : held;
    // Truncated before clamping, so 3.9 is held as 3; an infinity passes on and is brought to a
    // limit by the clamp.
    held = isIntegralKind(field.kind) && std::isfinite(held) ? std::trunc(held) : held;
    held = clampedTo(clampedTo(held, lowest, highest), field.lowest, field.highest);
    const KFObject* bound = field.atMost ? state->objectForKey(field.atMost) : nullptr;
    if (bound && bound->objectType() == KFObjectTypeNumber && held > (double)bound->intValue()) {
        held = (double)bound->intValue();
    }
    // A value already in order is not written, so the state does not count as changed. NaN equals
    // nothing, so it is always replaced.
    if (held == value->doubleValue()) {
        return false;
    }
    KFString key(field.key);
    // A SavedWord may reach 4294967295, beyond what an int holds; such a value is stored as a
    // double.
    if (isIntegralKind(field.kind) && held >= -2147483648.0 && held <= 2147483647.0) {
        state->setIntForKey((int)held, key);
    } else {
        state->setDoubleForKey(held, key);
    }
    return true;
}

// An empty list passes; a single element of another type fails the whole list.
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
    case SavedAmount:
    case SavedCount:
    case SavedWord:
    case SavedNumber: {
        double lowest = 0.0;
        double highest = 0.0;
        // The result can be ignored, as each kind listed above has a range.
        numberRangeOfKind(kind, &lowest, &highest);
        return isFiniteNumberIn(value, lowest, highest);
    }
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
    // An absent field is not damage; a field that must be present needs a check by the caller.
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
    double number = isIntegralKind(field.kind) ? std::trunc(value->doubleValue()) : value->doubleValue();
    const KFObject* bound = field.atMost ? state->objectForKey(field.atMost) : nullptr;
    // Compared as the game holds them: integers by their integer conversion.
    if (bound && bound->objectType() == KFObjectTypeNumber && value->intValue() > bound->intValue()) {
        return false;
    }
    return number >= field.lowest && number <= field.highest;
}

// Stops at the first damaged field in table order and returns the table's own key pointer, not a
// copy.
const char* damagedSavedField(const KFDictionary* state, const SavedField* fields, u32 count) {
    for (u32 i = 0; i < count; i++) {
        if (!holdsSavedField(state, fields[i])) {
            return fields[i].key;
        }
    }
    return nullptr;
}

// A null state fails, while an empty dictionary passes, since absent fields are accepted.
bool holdsSavedFields(const KFDictionary* state, const SavedField* fields, u32 count) {
    return state && !damagedSavedField(state, fields, count);
}

bool bringIntoSavedFields(KFDictionary* state, const SavedField* fields, u32 count) {
    bool changed = false;
    if (!state) {
        return false;
    }
    // The fields others never exceed first, so that each bound is sound before it is applied.
    for (bool bounded : {false, true}) {
        for (u32 i = 0; i < count; i++) {
            if ((fields[i].atMost != nullptr) == bounded) {
                // The call stands before "|| changed" so that it runs for every field; the other
                // way round, the first change would stop all later mending.
                changed = bringIntoSavedField(state, fields[i]) || changed;
            }
        }
    }
    return changed;
}

// The fallback serves only an absent key; a value of another type goes through its own intValue.
s32 intValueForKey(const KFDictionary* dictionary, const char* key, s32 fallback) {
    KFObject* value = dictionary->objectForKey(key);
    return value ? value->intValue() : fallback;
}

float floatValueForKey(const KFDictionary* dictionary, const char* key, float fallback) {
    KFObject* value = dictionary->objectForKey(key);
    return value ? value->floatValue() : fallback;
}

void tellUnknownTypeNames(const DataTable& table, const KFString& key, const KFArray* names, const char* kind) {
    // A null list ends the loop at once, so the result of unknownItemTypeNames or
    // unknownSpellTypeNames can be passed without a test.
    for (u32 i = 0; names && i < names->count(); i++) {
        table.tell(key, KFString::stringWithFormat("has the type name \"%s\", which names no %s type: it counts as none",
                                                   names->objectAtIndex(i)->description().cString(), kind));
    }
}

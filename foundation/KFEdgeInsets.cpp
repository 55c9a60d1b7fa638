/*
 * Converts insets to and from a dictionary, pairing fields with keys by name, so the lists need
 * not follow the struct's order but must share the same keys.
 */
#include "foundation/KFEdgeInsets.h"

#include "foundation/KFFloatFields.h"

KFEdgeInsets edgeInsetsFromDictionary(const KFDictionary* dictionary) {
    KFEdgeInsets insets;
    readFloatFields(
        dictionary,
        {{"top", &insets.top}, {"left", &insets.left}, {"right", &insets.right}, {"bottom", &insets.bottom}});
    return insets;
}

KFDictionary* dictionaryWithEdgeInsets(KFEdgeInsets insets) {
    return dictionaryWithFloatEntries(
        {{"top", insets.top}, {"left", insets.left}, {"right", insets.right}, {"bottom", insets.bottom}});
}

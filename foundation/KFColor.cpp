/*
 * Converts colours to and from four-key dictionaries and blends two colours channel by channel.
 */
#include "foundation/KFColor.h"

#include "foundation/KFFloatFields.h"

KFColor colorFromDictionary(const KFDictionary* dictionary) {
    KFColor color;
    readFloatFields(dictionary, {{"r", &color.r}, {"g", &color.g}, {"b", &color.b}, {"a", &color.a}});
    return color;
}

KFDictionary* dictionaryWithColor(KFColor color) {
    return dictionaryWithFloatEntries({{"r", color.r}, {"g", color.g}, {"b", color.b}, {"a", color.a}});
}

// Nothing is clamped: t reaches the easing function as given, and a channel keeps whatever the
// function returns.
KFColor interpolateColor(KFEasingFunction easing, KFColor from, KFColor to, float t) {
    return KFMakeColor(easing(from.r, to.r, t), easing(from.g, to.g, t), easing(from.b, to.b, t),
                       easing(from.a, to.a, t));
}

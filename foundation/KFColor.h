#pragma once
// KFColor: red, green, blue and alpha from 0 to 1, copied by value; not premultiplied here
// (callers premultiply a colour by its alpha before handing it to the render device). Views, text and particles store it as
// {"r", "g", "b", "a"}; a stored colour without "a" is fully transparent.
#include "foundation/KFEasingFunction.h"

class KFDictionary;

struct KFColor {
    float r = 0.0f;
    float g = 0.0f;
    float b = 0.0f;
    float a = 0.0f;
};

inline KFColor KFMakeColor(float r, float g, float b, float a) {
    KFColor color;
    color.r = r;
    color.g = g;
    color.b = b;
    color.a = a;
    return color;
}

// Reads "r", "g", "b" and "a"; a missing key, or a null dictionary, reads 0.
KFColor colorFromDictionary(const KFDictionary* dictionary);
// A new heap dictionary (caller owns) holding the four channels as float numbers.
KFDictionary* dictionaryWithColor(KFColor color);
// Eases each channel separately, as animated view colours change.
KFColor interpolateColor(KFEasingFunction easing, KFColor from, KFColor to, float t);

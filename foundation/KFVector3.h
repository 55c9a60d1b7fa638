#pragma once
// KFVector3: three floats, copied by value: a point in space, a set of rotation angles in
// radians about x, y and z, or a scale per axis. Matrices cache their decomposition in it
// and particle files store it as {"x", "y", "z"}.
#include "foundation/KFEasingFunction.h"

class KFDictionary;

struct KFVector3 {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
};

inline KFVector3 KFMakeVector3(float x, float y, float z) {
    KFVector3 vector;
    vector.x = x;
    vector.y = y;
    vector.z = z;
    return vector;
}

// Reads "x", "y" and "z"; a missing key, or a null dictionary, reads 0.
KFVector3 vector3FromDictionary(const KFDictionary* dictionary);
// A new heap dictionary (caller owns) holding the three components as float numbers.
KFDictionary* dictionaryWithVector3(KFVector3 vector);
// Eases x, y and z separately.
KFVector3 interpolateVector3(KFEasingFunction easing, KFVector3 from, KFVector3 to, float t);

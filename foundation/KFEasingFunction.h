#pragma once
// KFEasingFunction: the four easing curves that animations, transitions and scrolling use,
// known by name so that interface files, animator states and scripts can store them as text.
// Each maps (from, to, t) to the value at progress t; the geometry interpolations apply
// them one component at a time.

typedef float (*KFEasingFunction)(float from, float to, float t);

float easingLinear(float from, float to, float t);
float easingEaseIn(float from, float to, float t);
float easingEaseOut(float from, float to, float t);
float easingEaseInOut(float from, float to, float t);

// "linear", "easeIn", "easeOut" or "easeInOut" (case matters); a null or unknown name
// gives easingEaseInOut, the curve stored files mean when they name none.
KFEasingFunction easingFunctionNamed(const char* name);
// The name of one of the four curves; null for any other function.
const char* easingFunctionName(KFEasingFunction function);

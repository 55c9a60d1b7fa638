#include "foundation/KFEasingFunction.h"

#include <cstring>

namespace {

// A one-dimensional cubic Bezier in the value, with t itself as the curve parameter: the
// curves are shaped by where the two inner control values sit between from and to. The
// difference is taken in single precision and the rest in double, which fixes the exact
// values stored animations land on.
float cubicInValue(float from, float to, float t, double a, double b) {
    if (t >= 1.0f) {
        return to;
    }
    if (t <= 0.0f) {
        return from;
    }
    const float d = to - from;
    const double u = t;
    const double p0 = from;
    const double p1 = from + d * a;
    const double p2 = from + d * b;
    const double p3 = to;
    // de Casteljau's construction.
    const double q0 = p0 + u * (p1 - p0);
    const double q1 = p1 + u * (p2 - p1);
    const double q2 = p2 + u * (p3 - p2);
    const double r0 = q0 + u * (q1 - q0);
    const double r1 = q1 + u * (q2 - q1);
    return static_cast<float>(r0 + u * (r1 - r0));
}

struct NamedCurve {
    const char* name;
    KFEasingFunction function;
};

const NamedCurve kCurves[] = {
    {"linear", easingLinear},
    {"easeIn", easingEaseIn},
    {"easeOut", easingEaseOut},
    {"easeInOut", easingEaseInOut},
};

} // namespace

float easingLinear(float from, float to, float t) {
    if (t >= 1.0f) {
        return to;
    }
    if (t <= 0.0f) {
        return from;
    }
    return from + (to - from) * t;
}

float easingEaseIn(float from, float to, float t) {
    return cubicInValue(from, to, t, 0.0, 0.52);
}

float easingEaseOut(float from, float to, float t) {
    return cubicInValue(from, to, t, 0.48, 1.0);
}

float easingEaseInOut(float from, float to, float t) {
    return cubicInValue(from, to, t, 0.0, 1.0);
}

KFEasingFunction easingFunctionNamed(const char* name) {
    if (name) {
        for (const NamedCurve& curve : kCurves) {
            if (std::strcmp(curve.name, name) == 0) {
                return curve.function;
            }
        }
    }
    return easingEaseInOut;
}

const char* easingFunctionName(KFEasingFunction function) {
    for (const NamedCurve& curve : kCurves) {
        if (curve.function == function) {
            return curve.name;
        }
    }
    return nullptr;
}

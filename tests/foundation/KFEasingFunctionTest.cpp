/*
 * Checks four easing curves, each a function of a start, an end and a time, and the look-ups that
 * turn a name into a curve and a curve into its name. kCurves pairs the genuine names with their
 * functions and drives both the reverse look-up and the end tests, so a curve added there is
 * covered by both. Exact comparison is used for names and for times at or outside 0 to 1, while
 * values inside that range are compared within a small tolerance.
 */
#include "foundation/KFEasingFunction.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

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

// Has a curve's signature but belongs to no name, so the reverse look-up has a real function to
// turn down as well as null.
float notACurve(float from, float, float) {
    return from;
}

} // namespace

TEST(KFEasingFunction, NamesFindTheirCurvesAndAnythingElseFindsEaseInOut) {
    // Matching is exact: a capital, a trailing space, an empty name and null all end at easeInOut,
    // just as the genuine name does.
    const NamedCurve cases[] = {
        {"linear", easingLinear},       {"easeIn", easingEaseIn},     {"easeOut", easingEaseOut},
        {"easeInOut", easingEaseInOut}, {"EaseOut", easingEaseInOut}, {"easeout", easingEaseInOut},
        {"bounce", easingEaseInOut},    {"", easingEaseInOut},        {"linear ", easingEaseInOut},
        {nullptr, easingEaseInOut},
    };
    for (const NamedCurve& c : cases) {
        SCOPED_TRACE(c.name ? c.name : "(null)");
        EXPECT_EQ(easingFunctionNamed(c.name), c.function);
    }
}

TEST(KFEasingFunction, EachCurveReportsItsNameAndOtherFunctionsNone) {
    for (const NamedCurve& curve : kCurves) {
        EXPECT_STREQ(easingFunctionName(curve.function), curve.name);
    }
    // The two look-ups treat unknown input differently: a wrong name still gives a usable curve,
    // but a wrong function gives null instead of a default name.
    EXPECT_EQ(easingFunctionName(notACurve), nullptr);
    EXPECT_EQ(easingFunctionName(nullptr), nullptr);
}

TEST(KFEasingFunction, EveryCurveHoldsItsEndsBeforeZeroAndBeyondOne) {
    struct Ends {
        float from;
        float to;
    };
    // The falling pair shows that time is clamped, not the value: from 10 to 0 at t 40 must give
    // exactly 0.
    const Ends ends[] = {{0.0f, 1.0f}, {10.0f, 0.0f}, {-3.5f, 7.25f}, {0.1f, 0.1f}};
    const float before[] = {0.0f, -0.001f, -5.0f};
    const float beyond[] = {1.0f, 1.001f, 40.0f};
    for (const NamedCurve& curve : kCurves) {
        SCOPED_TRACE(curve.name);
        for (const Ends& e : ends) {
            for (float t : before) {
                EXPECT_EQ(curve.function(e.from, e.to, t), e.from) << "t " << t;
            }
            for (float t : beyond) {
                EXPECT_EQ(curve.function(e.from, e.to, t), e.to) << "t " << t;
            }
        }
    }
}

TEST(KFEasingFunction, CurvesGiveTheirValuesInside) {
    struct Case {
        KFEasingFunction function;
        float from;
        float to;
        float t;
        float expected;
    };
    // Worked through for the falling row: 3 * 0.0625 - 2 * 0.015625 is 0.15625, and 10 - 10 *
    // 0.15625 is 8.4375.
    const Case cases[] = {
        {easingLinear, 0, 1, 0.5f, 0.5f},
        {easingEaseIn, 0, 1, 0.5f, 0.32f},
        {easingEaseOut, 0, 1, 0.5f, 0.68f},
        {easingEaseInOut, 0, 1, 0.5f, 0.5f},
        {easingEaseInOut, 10, 0, 0.25f, 8.4375f},
        // 1.56 (1 - t) t^2 + t^3
        {easingEaseIn, 0, 1, 0.25f, 0.08875f},
        {easingEaseIn, 0, 1, 0.75f, 0.64125f},
        {easingEaseIn, 100, 200, 0.5f, 132.0f},
        // 1.44 (1 - t)^2 t + 3 (1 - t) t^2 + t^3
        {easingEaseOut, 0, 1, 0.25f, 0.35875f},
        {easingEaseOut, 0, 1, 0.75f, 0.91125f},
        {easingEaseOut, -1, 1, 0.5f, 0.36f},
        // 3 t^2 - 2 t^3
        {easingEaseInOut, 0, 1, 0.75f, 0.84375f},
        {easingEaseInOut, 0, 1, 0.1f, 0.028f},
        {easingEaseInOut, -4, 4, 0.5f, 0.0f},
        {easingLinear, 2, 4, 0.25f, 2.5f},
        {easingLinear, 4, 2, 0.75f, 2.5f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << easingFunctionName(c.function) << " " << c.from << " to " << c.to << " at " << c.t);
        // The tolerance grows with the size of the result: about 0.00001 around 0, but 0.00133 for
        // the expected 132.
        EXPECT_NEAR(c.function(c.from, c.to, c.t), c.expected, 1e-5f * (1.0f + std::abs(c.expected)));
    }
}

TEST(KFEasingFunction, EaseInAndEaseOutMirrorEachOther) {
    // a = 0, b = 0.52 against a = 0.48, b = 1: each is the other turned half a turn.
    for (float t = 0.05f; t < 1.0f; t += 0.05f) {
        // At t 0.5 this compares 0.32 with 1 - 0.68.
        EXPECT_NEAR(easingEaseIn(0, 1, t), 1.0f - easingEaseOut(0, 1, 1.0f - t), 1e-6f) << "t " << t;
    }
}

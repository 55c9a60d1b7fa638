/*
 * These tests pin down the conventions of KFMatrix and the functions that build, combine,
 * decompose, invert, interpolate and store it. Points are row vectors, the translation sits in m41
 * to m43, and the right operand of a product acts first. Beside its elements a matrix carries a
 * cached translation, rotation and scale, with isStale telling whether that cache is out of date
 * and isIdentity letting operations skip the arithmetic. Many tests therefore check flags and
 * cache as well as elements. The helpers at the top copy elements out, or build matrices with a
 * stale cache so that decomposition really has to run.
 */
#include "foundation/KFMatrix.h"

#include "support/FloatDictionaryCheck.h"

#include <cmath>
#include <cstdio>

namespace {

// Rounded to float, so the cosine of a quarter turn comes out near zero rather than exactly zero.
// Checks involving such turns need a tolerance.
const float kPi = 3.14159265358979f;
const float kTolerance = 1e-5f;

// Sixteen elements row by row, without flags or cache, so that comparing them says nothing about
// either.
struct Elements {
    float e[16];
};

Elements elementsOf(const KFMatrix& m) {
    Elements out;
    for (int i = 0; i < 16; ++i) {
        out.e[i] = m.elements()[i];
    }
    return out;
}

// A matrix holding the given elements, flagged as neither identity nor up to date.
KFMatrix matrixOf(const Elements& elements) {
    // The named fields are set one by one, while elementsOf reads through elements(). A round trip
    // thus also checks that both agree on the order, for example that index 6 is m23.
    KFMatrix m;
    m.m11 = elements.e[0], m.m12 = elements.e[1], m.m13 = elements.e[2], m.m14 = elements.e[3];
    m.m21 = elements.e[4], m.m22 = elements.e[5], m.m23 = elements.e[6], m.m24 = elements.e[7];
    m.m31 = elements.e[8], m.m32 = elements.e[9], m.m33 = elements.e[10], m.m34 = elements.e[11];
    m.m41 = elements.e[12], m.m42 = elements.e[13], m.m43 = elements.e[14], m.m44 = elements.e[15];
    m.isIdentity = false;
    // A default matrix starts with the identity's cache marked current. Without this flag that
    // cache would pass for the decomposition of the new elements.
    m.isStale = true;
    return m;
}

// The same elements with the cache thrown away, as a matrix read from a file would be.
KFMatrix staleCopy(const KFMatrix& m) {
    return matrixOf(elementsOf(m));
}

// A tolerance of zero asks for exact equality, which suits elements that are copied or made of
// small whole numbers.
void expectElementsNear(const KFMatrix& m, const Elements& expected, float tolerance = kTolerance) {
    const Elements actual = elementsOf(m);
    for (int i = 0; i < 16; ++i) {
        // Turns the index into the element's name in the failure text: 6 gives 6 / 4 + 1 = 2 and 6
        // % 4 + 1 = 3, so m23.
        EXPECT_NEAR(actual.e[i], expected.e[i], tolerance) << "m" << (i / 4 + 1) << (i % 4 + 1);
    }
}

void expectVectorNear(KFVector3 actual, KFVector3 expected, float tolerance = kTolerance) {
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

// Looks at the elements and the nine cached components but does not bring the cache up to date.
// Call matrixDecompose first when the decomposition itself is under test.
bool allFinite(const KFMatrix& m) {
    const Elements e = elementsOf(m);
    for (float value : e.e) {
        if (!std::isfinite(value)) {
            return false;
        }
    }
    const float cache[] = {m.translation.x, m.translation.y, m.translation.z, m.rotation.x, m.rotation.y,
                           m.rotation.z,    m.scale.x,       m.scale.y,       m.scale.z};
    for (float value : cache) {
        if (!std::isfinite(value)) {
            return false;
        }
    }
    return true;
}

const Elements kIdentityElements = {{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}};
// Every value differs, so a swapped or transposed element shows up. The matrix has no inverse,
// which some tests below rely on.
const Elements kCounting = {{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16}};

// Scale, then rotate about x, then y, then z, then translate.
KFMatrix composed(KFVector3 translation, KFVector3 angles, KFVector3 scale) {
    // The right operand of a product acts first, so the steps are multiplied in the reverse of the
    // order in which they apply. Decomposition finds angles for this same order, so changing it
    // here would break the tests that compare the two.
    KFMatrix m = matrixWithTranslation(translation.x, translation.y, translation.z);
    m = matrixMultiply(m, matrixWithRotation(angles.z, 0, 0, 1));
    m = matrixMultiply(m, matrixWithRotation(angles.y, 0, 1, 0));
    m = matrixMultiply(m, matrixWithRotation(angles.x, 1, 0, 0));
    return matrixMultiply(m, matrixWithScale(scale.x, scale.y, scale.z));
}

} // namespace

TEST(KFMatrix, TheIdentityIsFlaggedAndItsCacheIsCurrent) {
    const KFMatrix made;
    // Covers the shared constant and a default-constructed matrix; going by pointer inspects the
    // objects themselves, not copies.
    for (const KFMatrix* m : {&KFMatrixIdentity, &made}) {
        expectElementsNear(*m, kIdentityElements, 0.0f);
        EXPECT_TRUE(m->isIdentity);
        EXPECT_FALSE(m->isStale);
        expectVectorNear(m->translation, KFMakeVector3(0, 0, 0), 0.0f);
        expectVectorNear(m->rotation, KFMakeVector3(0, 0, 0), 0.0f);
        expectVectorNear(m->scale, KFMakeVector3(1, 1, 1), 0.0f);
    }
}

TEST(KFMatrix, TransformsPointsAsRowVectors) {
    struct Case {
        const char* label;
        KFMatrix matrix;
        KFPoint point;
        KFPoint expected;
    };
    // The two orders of scale and translation differ: (1, 0) goes to (2, 0) and then (12, 0), or
    // to (11, 0) and then (22, 0). For the counting elements, x is 1*1 + 2*5 + 13 = 24 and y is
    // 1*2 + 2*6 + 14 = 28. The fourth column would make w 36, but the result is not divided by it.
    const Case cases[] = {
        {"translation", matrixWithTranslation(10, 20, 0), {1, 2}, {11, 22}},
        {"scale", matrixWithScale(2, 3, 1), {1, 2}, {2, 6}},
        {"quarter turn about z", matrixWithRotation(kPi / 2, 0, 0, 1), {1, 0}, {0, 1}},
        {"quarter turn about -z", matrixWithRotation(kPi / 2, 0, 0, -1), {1, 0}, {0, -1}},
        {"scale applies first",
         matrixMultiply(matrixWithTranslation(10, 0, 0), matrixWithScale(2, 2, 1)),
         {1, 0},
         {12, 0}},
        {"translation applies first",
         matrixMultiply(matrixWithScale(2, 2, 1), matrixWithTranslation(10, 0, 0)),
         {1, 0},
         {22, 0}},
        {"ortho top left", matrixWithOrtho(0, 960, 540, 0, -1, 1), {0, 0}, {-1, 1}},
        {"ortho bottom right", matrixWithOrtho(0, 960, 540, 0, -1, 1), {960, 540}, {1, -1}},
        {"ortho centre", matrixWithOrtho(0, 960, 540, 0, -1, 1), {480, 270}, {0, 0}},
        {"counting elements", matrixOf(kCounting), {1, 2}, {1 + 10 + 13, 2 + 12 + 14}},
        {"identity", KFMatrixIdentity, {5, 6}, {5, 6}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const KFPoint p = transformPoint(c.point, c.matrix);
        EXPECT_NEAR(p.x, c.expected.x, kTolerance);
        EXPECT_NEAR(p.y, c.expected.y, kTolerance);
    }
}

TEST(KFMatrix, AnIdentityFlaggedMatrixLeavesEveryInputAlone) {
    // The flag is trusted over the elements: transforms skip the arithmetic entirely.
    KFMatrix flagged = matrixOf(kCounting);
    // The elements would send the point (1, 2) to (24, 28), so getting the input back proves they
    // were not used.
    flagged.isIdentity = true;
    const KFPoint p = transformPoint(KFMakePoint(1, 2), flagged);
    EXPECT_EQ(p.x, 1.0f);
    EXPECT_EQ(p.y, 2.0f);
    const KFSize s = transformSize(KFMakeSize(3, 4), flagged);
    EXPECT_EQ(s.width, 3.0f);
    EXPECT_EQ(s.height, 4.0f);
    const KFVector3 v = transformVector3(KFMakeVector3(1, 2, 3), flagged);
    expectVectorNear(v, KFMakeVector3(1, 2, 3), 0.0f);
}

TEST(KFMatrix, SizesIgnoreTheTranslationAndRectsAreNotNormalised) {
    const KFSize size = transformSize(KFMakeSize(1, 2), matrixWithTranslation(10, 20, 0));
    EXPECT_EQ(size.width, 1.0f);
    EXPECT_EQ(size.height, 2.0f);

    // The rectangle keeps its negative width: the origin goes from 1 to -1 and the width from 3 to
    // -3, so it covers x from -4 to -1.
    const KFRect flipped = transformRect(KFMakeRect(1, 2, 3, 4), matrixWithScale(-1, 1, 1));
    EXPECT_EQ(flipped.origin.x, -1.0f);
    EXPECT_EQ(flipped.origin.y, 2.0f);
    EXPECT_EQ(flipped.size.width, -3.0f);
    EXPECT_EQ(flipped.size.height, 4.0f);

    // The scale acts first and only the origin is moved: x is 1*2 + 5 = 7 and y is 2*3 + 5 = 11,
    // while the size becomes 3*2 = 6 by 4*3 = 12.
    const KFRect moved = transformRect(
        KFMakeRect(1, 2, 3, 4), matrixMultiply(matrixWithTranslation(5, 5, 0), matrixWithScale(2, 3, 1)));
    EXPECT_EQ(moved.origin.x, 7.0f);
    EXPECT_EQ(moved.origin.y, 11.0f);
    EXPECT_EQ(moved.size.width, 6.0f);
    EXPECT_EQ(moved.size.height, 12.0f);
}

TEST(KFMatrix, Vector3UsesEveryRowAndTheTranslation) {
    // Each result takes one column, with the translation added once: x is 1*1 + 2*5 + 3*9 + 13 =
    // 51. Whole numbers this small are exact in float, hence the zero tolerance.
    const KFVector3 v = transformVector3(KFMakeVector3(1, 2, 3), matrixOf(kCounting));
    expectVectorNear(v, KFMakeVector3(1 + 10 + 27 + 13, 2 + 12 + 30 + 14, 3 + 14 + 33 + 15), 0.0f);
}

TEST(KFMatrix, MultiplyAppliesTheRightOperandFirst) {
    // Elements: c_ij = sum over k of b_ik a_kj.
    Elements b = {{2, 0, 1, 0, 0, 3, 0, 1, 1, 0, 1, 0, 4, 5, 6, 1}};
    // The second operand supplies the rows of the sum and the first the columns, because row
    // vectors meet the right operand first.
    const KFMatrix product = matrixMultiply(matrixOf(kCounting), matrixOf(b));
    Elements expected;
    for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < 4; ++j) {
            float sum = 0;
            for (int k = 0; k < 4; ++k) {
                sum += b.e[i * 4 + k] * kCounting.e[k * 4 + j];
            }
            expected.e[i * 4 + j] = sum;
        }
    }
    expectElementsNear(product, expected, 0.0f);
    // Worked by hand as 2*1 + 0*5 + 1*9 + 0*13 = 11, so a wrong index in the loop above cannot
    // hide the same mistake in the product.
    EXPECT_EQ(product.m11, 2 * 1 + 1 * 9.0f); // row 1 of b against column 1 of a

    // Composition: transforming by the product is transforming by b, then by a.
    const KFMatrix a =
        composed(KFMakeVector3(3, -2, 1), KFMakeVector3(0.3f, -0.2f, 1.1f), KFMakeVector3(2, 1, 0.5f));
    const KFMatrix c =
        composed(KFMakeVector3(-1, 4, 0), KFMakeVector3(-0.7f, 0.4f, 0.1f), KFMakeVector3(1, 3, 1));
    const KFMatrix ac = matrixMultiply(a, c);
    // The unit vectors try each axis with the translation included, and the last point mixes all
    // of them.
    const KFVector3 points[] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {2, -3, 5}};
    for (const KFVector3& p : points) {
        // Each side goes through its own chain of roundings, so the tolerance is wider than the
        // default.
        expectVectorNear(transformVector3(p, ac), transformVector3(transformVector3(p, c), a), 1e-4f);
    }
}

TEST(KFMatrix, MultiplyByAnIdentityOperandReturnsTheOther) {
    // An ortho matrix is built with a stale cache, so the flags below show whether the shortcut
    // passes the other operand through as it is.
    const KFMatrix general = matrixWithOrtho(0, 100, 50, 0, -1, 1);
    for (const KFMatrix& product :
         {matrixMultiply(KFMatrixIdentity, general), matrixMultiply(general, KFMatrixIdentity)}) {
        expectElementsNear(product, elementsOf(general), 0.0f);
        EXPECT_FALSE(product.isIdentity);
        EXPECT_TRUE(product.isStale); // nothing was decomposed
    }
}

TEST(KFMatrix, MultiplyCombinesTheOperandsCaches) {
    const KFMatrix product =
        matrixMultiply(matrixMultiply(matrixWithTranslation(1, 2, 3), matrixWithScale(2, 3, 4)),
                       matrixWithRotation(0.5f, 0, 0, 1));
    // With both caches current, the product gets its components from them: translations and scales
    // along one chain, angles added. The exact comparisons below would not allow for the rounding
    // of a fresh decomposition.
    EXPECT_FALSE(product.isStale);
    expectVectorNear(product.translation, KFMakeVector3(1, 2, 3), 0.0f);
    expectVectorNear(product.scale, KFMakeVector3(2, 3, 4), 0.0f);
    expectVectorNear(product.rotation, KFMakeVector3(0, 0, 0.5f), 0.0f);

    // Turns about the same axis add up: 0.5 + 0.25 = 0.75, exact in float.
    const KFMatrix turns =
        matrixMultiply(matrixWithRotation(0.5f, 0, 0, 1), matrixWithRotation(0.25f, 0, 0, 1));
    expectVectorNear(matrixRotation(turns), KFMakeVector3(0, 0, 0.75f), 0.0f);

    // A stale operand is decomposed (and keeps the result) before its components are combined.
    KFMatrix stale = staleCopy(matrixWithTranslation(7, 0, 0));
    const KFMatrix moved = matrixMultiply(stale, matrixWithScale(2, 2, 2));
    // The operand is passed on as it is, yet its cache is now current: multiplying can change the
    // cached fields and the flag of its inputs, though not their elements.
    EXPECT_FALSE(stale.isStale);
    expectVectorNear(moved.translation, KFMakeVector3(7, 0, 0));
    expectVectorNear(moved.scale, KFMakeVector3(2, 2, 2));
}

TEST(KFMatrix, AProductThatCancelsOutIsFlaggedAsIdentity) {
    const KFMatrix there = matrixWithTranslation(5, -3, 0);
    const KFMatrix back = matrixWithTranslation(-5, 3, 0);
    // Neither operand is an identity; the flag follows from the result, where 5 - 5 and -3 + 3
    // leave no translation.
    EXPECT_TRUE(matrixMultiply(there, back).isIdentity);
    EXPECT_FALSE(matrixMultiply(there, there).isIdentity);
}

TEST(KFMatrix, TranslateRotateAndScaleApplyTheNewStepFirst) {
    struct Case {
        const char* label;
        KFMatrix matrix;
        KFPoint expected; // image of (1, 0)
    };
    // The labels name the order of the calls, and the step added last acts on the point first.
    // Translating by 5 after a scale of 2 takes (1, 0) to (6, 0) and then (12, 0). Rotating after
    // a translation of 10 takes it to (0, 1) and then (10, 1).
    const Case cases[] = {
        {"translate after scale", matrixTranslate(matrixWithScale(2, 2, 1), 5, 0, 0), {12, 0}},
        {"scale after translation", matrixScale(matrixWithTranslation(10, 0, 0), 2, 2, 1), {12, 0}},
        {"rotate after translation",
         matrixRotate(matrixWithTranslation(10, 0, 0), kPi / 2, 0, 0, 1),
         {10, 1}},
        {"translate after rotation", matrixTranslate(matrixWithRotation(kPi / 2, 0, 0, 1), 1, 0, 0), {0, 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const KFPoint p = transformPoint(KFMakePoint(1, 0), c.matrix);
        EXPECT_NEAR(p.x, c.expected.x, kTolerance);
        EXPECT_NEAR(p.y, c.expected.y, kTolerance);
    }
}

TEST(KFMatrix, ConstructorsSetTheirElementsFlagsAndCache) {
    // The constructors look at their arguments: no movement, a scale of one or an angle of zero
    // gives a flagged identity, so later operations can skip it.
    const KFMatrix noMove = matrixWithTranslation(0, 0, 0);
    EXPECT_TRUE(noMove.isIdentity);
    const KFMatrix move = matrixWithTranslation(1, 2, 3);
    EXPECT_FALSE(move.isIdentity);
    EXPECT_FALSE(move.isStale);
    EXPECT_EQ(move.m41, 1.0f);
    EXPECT_EQ(move.m42, 2.0f);
    EXPECT_EQ(move.m43, 3.0f);
    expectVectorNear(move.translation, KFMakeVector3(1, 2, 3), 0.0f);
    expectVectorNear(move.scale, KFMakeVector3(1, 1, 1), 0.0f);

    EXPECT_TRUE(matrixWithScale(1, 1, 1).isIdentity);
    const KFMatrix grow = matrixWithScale(2, 3, 4);
    EXPECT_FALSE(grow.isIdentity);
    // The constructor fills the cache itself, so the scale can be read directly without
    // decomposing.
    EXPECT_FALSE(grow.isStale);
    EXPECT_EQ(grow.m11, 2.0f);
    EXPECT_EQ(grow.m22, 3.0f);
    EXPECT_EQ(grow.m33, 4.0f);
    EXPECT_EQ(grow.m44, 1.0f);
    expectVectorNear(grow.scale, KFMakeVector3(2, 3, 4), 0.0f);

    EXPECT_TRUE(matrixWithRotation(0, 0, 0, 1).isIdentity);
}

TEST(KFMatrix, RotationsAboutPositiveAxesKnowTheirAnglesAndOthersAreDecomposed) {
    struct Case {
        const char* label;
        float x, y, z;
        // Whether the matrix starts with a stale cache. Turns about a positive axis know their
        // angle from the start, those about a negative axis do not.
        bool stale;
        KFVector3 rotation; // after matrixRotation
        KFVector3 from;     // a vector and its image
        KFVector3 to;
    };
    const float a = kPi / 2;
    const Case cases[] = {
        {"+z", 0, 0, 1, false, {0, 0, a}, {1, 0, 0}, {0, 1, 0}},
        {"+y", 0, 1, 0, false, {0, a, 0}, {0, 0, 1}, {1, 0, 0}},
        {"+x", 1, 0, 0, false, {a, 0, 0}, {0, 1, 0}, {0, 0, 1}},
        {"-z", 0, 0, -1, true, {0, 0, -a}, {1, 0, 0}, {0, -1, 0}},
        {"-x", -1, 0, 0, true, {-a, 0, 0}, {0, 1, 0}, {0, 0, -1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const KFMatrix m = matrixWithRotation(a, c.x, c.y, c.z);
        EXPECT_FALSE(m.isIdentity);
        // Must be checked before matrixRotation is called, since that call brings the cache up to
        // date and clears the flag.
        EXPECT_EQ(m.isStale, c.stale);
        expectVectorNear(transformVector3(c.from, m), c.to);
        expectVectorNear(matrixRotation(m), c.rotation);
        EXPECT_FALSE(m.isStale);
        expectVectorNear(matrixTranslation(m), KFMakeVector3(0, 0, 0));
        // The field can be read directly because matrixRotation has already refreshed the whole
        // cache, not just the angles.
        expectVectorNear(m.scale, KFMakeVector3(1, 1, 1));
    }
    // The axis is not normalised, and a longer positive axis still caches its angle.
    const KFMatrix longAxis = matrixWithRotation(0.3f, 0, 0, 2);
    EXPECT_FALSE(longAxis.isStale);
    expectVectorNear(longAxis.rotation, KFMakeVector3(0, 0, 0.3f), 0.0f);
    // The axis length enters squared: with z = 2 the element is about 0.9553 + 0.0447 * 4 = 1.134,
    // where a unit axis would give 1. The cached angle stays 0.3 all the same.
    EXPECT_NEAR(longAxis.m33, std::cos(0.3f) + (1 - std::cos(0.3f)) * 4, kTolerance);
}

TEST(KFMatrix, DecompositionRecoversTranslationRotationAndScale) {
    struct Case {
        KFVector3 translation;
        KFVector3 angles;
        KFVector3 scale;
    };
    // The y angles stay within a quarter turn either way and the scales are positive. Outside
    // those limits another set of angles or signs can describe the same matrix, and comparing
    // components would fail even for a correct decomposition.
    const Case cases[] = {
        {{1, 2, 3}, {0, 0, 0.5f}, {2, 3, 4}},         {{0, 0, 0}, {0.3f, 0, 0}, {1, 1, 1}},
        {{-5, 0, 9}, {0, 0.4f, 0}, {0.5f, 0.5f, 2}},  {{0, 0, 0}, {0.3f, 0.2f, 0.1f}, {1, 1, 1}},
        {{7, -7, 0}, {-0.5f, 1.0f, 2.0f}, {3, 1, 2}}, {{0, 1, 0}, {1.2f, -0.7f, -2.5f}, {1, 2, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "angles " << c.angles.x << " " << c.angles.y << " " << c.angles.z);
        // composed would hand over cached components, so the stale copy makes the values below
        // come from the elements alone.
        const KFMatrix m = staleCopy(composed(c.translation, c.angles, c.scale));
        EXPECT_TRUE(m.isStale);
        // The matrix is const, yet its cache and stale flag are updated: both can change behind a
        // const reference.
        matrixDecompose(m);
        EXPECT_FALSE(m.isStale);
        expectVectorNear(m.translation, c.translation);
        expectVectorNear(m.rotation, c.angles, 1e-4f);
        expectVectorNear(m.scale, c.scale, 1e-4f);
    }
}

TEST(KFMatrix, DecompositionAtAQuarterTurnPitchGivesTheRollToZ) {
    // With y at a quarter turn the x and z turns act about one axis; the angles found must
    // still rebuild the same rotation.
    const float angles[][3] = {{0.3f, kPi / 2, 0.1f}, {0.0f, kPi / 2, -0.6f}, {0.4f, -kPi / 2, 0.2f}};
    for (const auto& a : angles) {
        SCOPED_TRACE(testing::Message() << a[0] << " " << a[1] << " " << a[2]);
        const KFMatrix original =
            composed(KFMakeVector3(0, 0, 0), KFMakeVector3(a[0], a[1], a[2]), KFMakeVector3(1, 1, 1));
        const KFVector3 found = matrixRotation(staleCopy(original));
        // Of the many equal solutions the one with no x turn is chosen, exactly zero rather than
        // nearly so.
        EXPECT_EQ(found.x, 0.0f);
        EXPECT_NEAR(found.y, a[1], 1e-3f);
        // The z angle cannot be compared with the input, since it has taken over the x turn, so
        // the check is made on the rebuilt elements.
        const KFMatrix rebuilt = composed(KFMakeVector3(0, 0, 0), found, KFMakeVector3(1, 1, 1));
        expectElementsNear(rebuilt, elementsOf(original), 1e-3f);
    }
}

TEST(KFMatrix, DecompositionOfACollapsedAxisGivesAZeroScaleNotNaN) {
    // Missing entries read as zero, so an empty dictionary gives a matrix of sixteen zeros.
    KFDictionary empty;
    const KFMatrix matrices[] = {
        matrixFromDictionary(&empty), staleCopy(matrixWithScale(0, 1, 1)),
        staleCopy(matrixWithScale(2, 0, 0)),
        staleCopy(matrixMultiply(matrixWithTranslation(4, 5, 6), matrixWithScale(0, 0, 0)))};
    const KFVector3 scales[] = {{0, 0, 0}, {0, 1, 1}, {2, 0, 0}, {0, 0, 0}};
    const KFVector3 translations[] = {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {4, 5, 6}};
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        // The cache must be refreshed first, or allFinite would look at old components and miss a
        // division by a zero scale.
        matrixDecompose(matrices[i]);
        EXPECT_TRUE(allFinite(matrices[i]));
        expectVectorNear(matrices[i].scale, scales[i], 0.0f);
        // A collapsed scale does not touch the translation: the last matrix still yields (4, 5,
        // 6).
        expectVectorNear(matrices[i].translation, translations[i], 0.0f);
    }
}

TEST(KFMatrix, InverseUndoesTheMatrix) {
    const KFMatrix halfAndQuarter = matrixInverse(matrixWithScale(2, 4, 1));
    // Halves and quarters are exact in float, so no tolerance is needed.
    EXPECT_EQ(halfAndQuarter.m11, 0.5f);
    EXPECT_EQ(halfAndQuarter.m22, 0.25f);
    // An inverse comes without components, so reading its translation, rotation or scale fields
    // directly gives nothing useful until it has been decomposed.
    EXPECT_TRUE(halfAndQuarter.isStale);
    EXPECT_FALSE(halfAndQuarter.isIdentity);

    const KFMatrix back = matrixInverse(matrixWithTranslation(3, 4, 5));
    expectVectorNear(matrixTranslation(back), KFMakeVector3(-3, -4, -5), 0.0f);

    // The frustum and the last matrix have a fourth column other than 0, 0, 0, 1. An inverse that
    // handled only turns, scales and translations would fail on them.
    const KFMatrix matrices[] = {
        composed(KFMakeVector3(3, -2, 1), KFMakeVector3(0.3f, -0.2f, 1.1f), KFMakeVector3(2, 1, 0.5f)),
        matrixWithRotation(1.0f, 1, 2, 3),
        matrixWithOrtho(0, 960, 540, 0, -1, 1),
        matrixWithFrustum(-2, 4, -1, 3, 1, 10),
        matrixOf({{2, 0, 1, 0, 0, 3, 0, 1, 1, 0, 1, 0, 4, 5, 6, 1}}),
    };
    for (const KFMatrix& m : matrices) {
        const KFMatrix inverse = matrixInverse(m);
        EXPECT_TRUE(inverse.isStale);
        // The inverse is tried on both sides, so a result that cancels in one order only is
        // caught.
        expectElementsNear(matrixMultiply(inverse, m), kIdentityElements, 1e-4f);
        expectElementsNear(matrixMultiply(m, inverse), kIdentityElements, 1e-4f);
    }
}

TEST(KFMatrix, InverseOfTheIdentityIsItself) {
    const KFMatrix inverse = matrixInverse(KFMatrixIdentity);
    EXPECT_TRUE(inverse.isIdentity);
    EXPECT_FALSE(inverse.isStale);
    // The flag is trusted: the elements are returned as they are.
    KFMatrix flagged = matrixOf(kCounting);
    flagged.isIdentity = true;
    // Without the flag these elements have no inverse and would give the identity, so getting them
    // back unchanged shows that the flag decided.
    expectElementsNear(matrixInverse(flagged), kCounting, 0.0f);
}

TEST(KFMatrix, ASingularMatrixInvertsToTheIdentity) {
    KFDictionary empty;
    // Each of these squashes space by at least one dimension: a zero scale on one axis, all zeros,
    // or rows that depend on one another.
    const KFMatrix singular[] = {
        matrixWithScale(0, 1, 1),
        matrixFromDictionary(&empty),
        matrixOf(kCounting), // rows in arithmetic progression
        matrixMultiply(matrixWithTranslation(3, 0, 0), matrixWithScale(1, 0, 1)),
    };
    for (const KFMatrix& m : singular) {
        const KFMatrix inverse = matrixInverse(m);
        EXPECT_TRUE(allFinite(inverse));
        // matrixInverse has no way to report failure, and its identity looks the same as a true
        // inverse of the identity. Callers that must tell them apart use matrixInvert.
        EXPECT_TRUE(inverse.isIdentity);
        expectElementsNear(inverse, kIdentityElements, 0.0f);
        // Starts with a recognisable translation, so that writing to the output on failure would
        // show. The output is to be left as it was when matrixInvert returns false.
        KFMatrix untouched = matrixWithTranslation(7, 8, 9);
        EXPECT_FALSE(matrixInvert(m, &untouched)) << "a singular matrix is told from one with an inverse";
        EXPECT_EQ(7.0f, untouched.m41);
    }
}

TEST(KFMatrix, InvertingAnswersWhetherThereIsAnInverse) {
    const KFMatrix invertible[] = {KFMatrixIdentity, matrixWithScale(2, 4, 1), matrixWithTranslation(3, 4, 5),
                                   matrixWithRotation(0.5f, 0, 0, 1)};
    for (const KFMatrix& m : invertible) {
        KFMatrix inverse;
        ASSERT_TRUE(matrixInvert(m, &inverse));
        expectElementsNear(matrixMultiply(m, inverse), kIdentityElements, 1e-6f);
        // Both functions must agree to the last bit on a matrix that has an inverse.
        expectElementsNear(inverse, elementsOf(matrixInverse(m)), 0.0f);
    }
}

TEST(KFMatrix, EqualityComparesFlagsThenElements) {
    // Holds the identity's elements with the flag clear, while flaggedOther has the flag set over
    // quite different elements.
    KFMatrix unflagged = matrixOf(kIdentityElements);
    KFMatrix flaggedOther = matrixOf(kCounting);
    flaggedOther.isIdentity = true;
    struct Case {
        const char* label;
        KFMatrix a;
        KFMatrix b;
        bool equal;
    };
    // Two set flags are enough to be equal, whatever the elements hold. In the other cases here
    // the elements decide, and a stale or differing cache plays no part.
    const Case cases[] = {
        {"two zero translations", matrixWithTranslation(0, 0, 0), matrixWithTranslation(0, 0, 0), true},
        {"identity flag against identity elements", KFMatrixIdentity, unflagged, true},
        {"same translation", matrixWithTranslation(1, 2, 3), matrixWithTranslation(1, 2, 3), true},
        {"different translation", matrixWithTranslation(1, 2, 3), matrixWithTranslation(1, 2, 4), false},
        {"both flagged, elements differ", KFMatrixIdentity, flaggedOther, true},
        {"one flagged, elements differ", KFMatrixIdentity, matrixOf(kCounting), false},
        {"same elements, caches differ", matrixWithScale(2, 2, 2), staleCopy(matrixWithScale(2, 2, 2)), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(matrixIsEqual(c.a, c.b), c.equal);
        // Swapping the operands must not change the answer, which matters for the rows where only
        // one side is flagged.
        EXPECT_EQ(matrixIsEqual(c.b, c.a), c.equal);
    }
}

TEST(KFMatrix, ProjectionsHoldOpenGLsElements) {
    const KFMatrix frustum = matrixWithFrustum(-1, 1, -1, 1, 1, 10000);
    // With m34 at -1 and m44 at 0, w becomes the negated z, which is what makes distant things
    // smaller after the divide.
    EXPECT_EQ(frustum.m34, -1.0f);
    EXPECT_EQ(frustum.m44, 0.0f);
    EXPECT_FALSE(frustum.isIdentity);
    EXPECT_TRUE(frustum.isStale);

    // With left -2, right 4, bottom -1 and top 3, the diagonal holds 2n / 6 and 2n / 4 and the
    // third row the offsets 2 / 6 and 2 / 4. Depth gives -(f + n) / (f - n) = -11 / 9 and -2fn /
    // (f - n) = -20 / 9.
    const float n = 1, f = 10;
    expectElementsNear(
        matrixWithFrustum(-2, 4, -1, 3, n, f),
        {{2.0f / 6, 0, 0, 0, 0, 2.0f / 4, 0, 0, 2.0f / 6, 2.0f / 4, -11.0f / 9, -1, 0, 0, -20.0f / 9, 0}});

    // The third argument is the bottom and the fourth the top. Passing 540 and 0 makes the y scale
    // negative, so y runs downwards from the top left corner.
    const KFMatrix ortho = matrixWithOrtho(0, 960, 540, 0, -1, 1);
    expectElementsNear(ortho, {{2.0f / 960, 0, 0, 0, 0, -2.0f / 540, 0, 0, 0, 0, -1, 0, -1, 1, 0, 1}});
    EXPECT_FALSE(ortho.isIdentity);
    EXPECT_TRUE(ortho.isStale);
    // An off-centre box: widths and depth of 4 give 0.5, 0.5 and -0.5, and the offsets are -(3 -
    // 1) / 4 = -0.5, 0 and -(5 + 1) / 4 = -1.5.
    expectElementsNear(matrixWithOrtho(-1, 3, -2, 2, 1, 5),
                       {{0.5f, 0, 0, 0, 0, 0.5f, 0, 0, 0, 0, -0.5f, 0, -0.5f, 0, -1.5f, 1}});
    // The unit ortho box is the identity's elements but is still not flagged as one.
    EXPECT_FALSE(matrixWithOrtho(-1, 1, -1, 1, 1, -1).isIdentity);
}

TEST(KFMatrix, ReadsSixteenElementsWithMissingOnesAsZero) {
    KFDictionary all;
    const char* keys[] = {"m11", "m12", "m13", "m14", "m21", "m22", "m23", "m24",
                          "m31", "m32", "m33", "m34", "m41", "m42", "m43", "m44"};
    for (int i = 0; i < 16; ++i) {
        all.setFloatForKey(kCounting.e[i], KFString(keys[i]));
    }
    const KFMatrix counting = matrixFromDictionary(&all);
    expectElementsNear(counting, kCounting, 0.0f);
    EXPECT_FALSE(counting.isIdentity);
    EXPECT_TRUE(counting.isStale);

    KFDictionary diagonal;
    diagonal.setFloatForKey(1, KFString("m11"));
    diagonal.setFloatForKey(1, KFString("m22"));
    diagonal.setFloatForKey(1, KFString("m33"));
    const KFMatrix almost = matrixFromDictionary(&diagonal);
    // A missing m44 is zero like any other missing element, not one, so three ones on the diagonal
    // are not yet an identity.
    EXPECT_EQ(almost.m44, 0.0f);
    EXPECT_FALSE(almost.isIdentity);
    // Stored as an integer on purpose: the reader accepts it as the float 1.
    diagonal.setIntForKey(1, KFString("m44"));
    const KFMatrix identity = matrixFromDictionary(&diagonal);
    EXPECT_TRUE(identity.isIdentity);
    // Reading sets the identity flag from the elements but does not fill the cache, so both flags
    // can be set at once.
    EXPECT_TRUE(identity.isStale);

    KFDictionary empty;
    const KFMatrix zero = matrixFromDictionary(&empty);
    expectElementsNear(zero, Elements{}, 0.0f);
    EXPECT_FALSE(zero.isIdentity);
}

TEST(KFMatrix, WritesOnlyTheSixteenElements) {
    // The caller owns the dictionary and releases it at the end.
    KFDictionary* dictionary = dictionaryWithMatrix(matrixOf(kCounting));
    expectFloatEntries(dictionary, {{"m11", 1},
                                    {"m12", 2},
                                    {"m13", 3},
                                    {"m14", 4},
                                    {"m21", 5},
                                    {"m22", 6},
                                    {"m23", 7},
                                    {"m24", 8},
                                    {"m31", 9},
                                    {"m32", 10},
                                    {"m33", 11},
                                    {"m34", 12},
                                    {"m41", 13},
                                    {"m42", 14},
                                    {"m43", 15},
                                    {"m44", 16}});
    // Reading back what was written checks that both directions use the same key for each element.
    expectElementsNear(matrixFromDictionary(dictionary), kCounting, 0.0f);
    dictionary->release();
}

TEST(KFMatrix, InterpolationHoldsTheEndsAndReturnsToForEqualMatrices) {
    const KFMatrix from = matrixWithTranslation(1, 0, 0);
    const KFMatrix to = matrixWithScale(3, 3, 3);
    expectElementsNear(interpolateMatrix(easingLinear, from, to, 0), elementsOf(from), 0.0f);
    // Values of t below 0 or above 1 give the ends themselves; nothing is extrapolated.
    expectElementsNear(interpolateMatrix(easingLinear, from, to, -2), elementsOf(from), 0.0f);
    expectElementsNear(interpolateMatrix(easingLinear, from, to, 1), elementsOf(to), 0.0f);
    expectElementsNear(interpolateMatrix(easingLinear, from, to, 3), elementsOf(to), 0.0f);
    // Equal by elements: the result is `to`, whose flag is clear.
    const KFMatrix unflagged = matrixOf(kIdentityElements);
    EXPECT_FALSE(interpolateMatrix(easingLinear, KFMatrixIdentity, unflagged, 0.5f).isIdentity);
    // Swapping the arguments swaps the flag, which shows that the second matrix is returned rather
    // than whichever one is flagged.
    EXPECT_TRUE(interpolateMatrix(easingLinear, unflagged, KFMatrixIdentity, 0.5f).isIdentity);
}

TEST(KFMatrix, InterpolationOfATranslationEasesOnlyTheTranslation) {
    struct Case {
        KFEasingFunction easing;
        float t;
        float expectedX;
    };
    // The expected x is 10 times the eased value. For ease in-out at 0.25 that is 3 * 0.0625 - 2 *
    // 0.015625 = 0.15625, so 1.5625.
    const Case cases[] = {
        {easingLinear, 0.5f, 5}, {easingEaseInOut, 0.25f, 1.5625f}, {easingEaseIn, 0.5f, 3.2f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(easingFunctionName(c.easing));
        const KFMatrix m =
            interpolateMatrix(c.easing, KFMatrixIdentity, matrixWithTranslation(10, 0, 0), c.t);
        EXPECT_FALSE(m.isIdentity);
        // Only elements are written on this path, so the translation is read through
        // matrixTranslation below, which decomposes first.
        EXPECT_TRUE(m.isStale);
        EXPECT_NEAR(m.m41, c.expectedX, kTolerance);
        expectVectorNear(matrixTranslation(m), KFMakeVector3(c.expectedX, 0, 0));
    }
    // The rest of `from` is kept as it is, scale included.
    const KFMatrix big = matrixWithScale(2, 2, 2);
    // The translation is applied before the scale of 2, so the target holds (2, 4, 6) in its last
    // row and halfway is (1, 2, 3).
    const KFMatrix m = interpolateMatrix(easingLinear, big, matrixTranslate(big, 1, 2, 3), 0.5f);
    expectElementsNear(m, {{2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 2, 0, 1, 2, 3, 1}});
}

TEST(KFMatrix, InterpolationThroughComponentsScalesThenRotatesThenTranslates) {
    const KFMatrix quarter = matrixWithRotation(kPi / 2, 0, 0, 1);
    // The angle is halved, not the elements: averaging those would give 0.5 on the diagonal
    // instead of cos(45 degrees), about 0.707, and shrink the shape.
    const KFMatrix eighth = interpolateMatrix(easingLinear, KFMatrixIdentity, quarter, 0.5f);
    expectVectorNear(matrixRotation(eighth), KFMakeVector3(0, 0, kPi / 4));
    expectElementsNear(eighth, elementsOf(matrixWithRotation(kPi / 4, 0, 0, 1)));

    // Each scale moves on its own: halfway from 1 to 3 is 2, and halfway from 1 to 5 is 3.
    const KFMatrix grown = interpolateMatrix(easingLinear, KFMatrixIdentity, matrixWithScale(3, 5, 1), 0.5f);
    expectElementsNear(grown, elementsOf(matrixWithScale(2, 3, 1)));

    // All three at once: (1, 0) is scaled by 1.5, turned an eighth and moved by 5.
    const KFMatrix to =
        composed(KFMakeVector3(10, 0, 0), KFMakeVector3(0, 0, kPi / 2), KFMakeVector3(2, 2, 1));
    const KFMatrix half = interpolateMatrix(easingLinear, KFMatrixIdentity, to, 0.5f);
    const KFPoint p = transformPoint(KFMakePoint(1, 0), half);
    // The scaled length 1.5 turned by 45 degrees has two equal legs of about 1.0607, so the point
    // lands near (6.0607, 1.0607).
    const float leg = 1.5f * std::sqrt(0.5f);
    EXPECT_NEAR(p.x, 5 + leg, kTolerance);
    EXPECT_NEAR(p.y, leg, kTolerance);
    // The fields are read directly, so the result must carry its own components after going
    // through them.
    expectVectorNear(half.translation, KFMakeVector3(5, 0, 0));
    expectVectorNear(half.scale, KFMakeVector3(1.5f, 1.5f, 1));
}

TEST(KFMatrix, InterpolationFromACollapsedMatrixStaysFinite) {
    const KFMatrix m = interpolateMatrix(
        easingEaseInOut, matrixWithScale(0, 0, 0),
        composed(KFMakeVector3(1, 2, 3), KFMakeVector3(0.2f, 0.3f, 0.4f), KFMakeVector3(1, 1, 1)), 0.5f);
    // Nothing is asked about the exact values. A zero scale leaves no direction to read a turn
    // from, and it must not bring NaN into the elements or the cached components.
    EXPECT_TRUE(allFinite(m));
}

TEST(KFMatrix, InterpolatedAnglesTurnAboutXThenZThenY) {
    struct Case {
        float x, y, z;
    };
    // The rows with both y and z set tell this order from that of composed, which turns about y
    // before z. With x and only one other axis the two orders agree.
    const Case cases[] = {
        {0.6f, 0.8f, 0}, {0.6f, 0, 1.0f}, {0, 0.8f, 1.0f}, {0.6f, 0.8f, 1.0f}, {1.4f, -0.9f, 2.2f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << " " << c.y << " " << c.z);
        // Built from pure-axis turns, so the cached angles are exactly (x, y, z).
        const KFMatrix to = matrixMultiply(
            matrixWithRotation(c.y, 0, 1, 0),
            matrixMultiply(matrixWithRotation(c.z, 0, 0, 1), matrixWithRotation(c.x, 1, 0, 0)));
        // Multiplying adds the cached angles axis by axis without regard to order, so the cache
        // holds x, y and z as given rather than the angles decomposition would find.
        expectVectorNear(to.rotation, KFMakeVector3(c.x, c.y, c.z), 0.0f);
        const KFMatrix half = interpolateMatrix(easingLinear, KFMatrixIdentity, to, 0.5f);
        // Rebuilt from half angles in the same order: x acts first as the rightmost operand, then
        // z, then y.
        const KFMatrix expected = matrixMultiply(
            matrixWithRotation(c.y / 2, 0, 1, 0),
            matrixMultiply(matrixWithRotation(c.z / 2, 0, 0, 1), matrixWithRotation(c.x / 2, 1, 0, 0)));
        expectElementsNear(half, elementsOf(expected), 1e-5f);
    }
}

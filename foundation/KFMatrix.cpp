/*
 * Builds, multiplies, inverts, decomposes and eases 4 by 4 float matrices that act on row vectors,
 * with the move in m41 to m43. Each matrix carries isIdentity, which lets transforms and products
 * skip the arithmetic, and a cached translation, rotation and scale that counts only while isStale
 * is false. Code that sets elements must therefore keep both up to date or mark the cache stale;
 * matrixDecompose refills it on demand, even through a const reference. Interpolation takes two
 * matrices apart into those components, eases each one and multiplies the results together again.
 */
#include "foundation/KFMatrix.h"

#include "foundation/KFFloatFields.h"

#include <cmath>
#include <cstddef>

// elements() hands the sixteen named elements to OpenGL as one array.
static_assert(offsetof(KFMatrix, m11) == 0, "m11 opens the matrix");
static_assert(offsetof(KFMatrix, m44) == 15 * sizeof(float), "the elements are contiguous");

const KFMatrix KFMatrixIdentity = KFMatrix();

namespace {

const char* const kElementKeys[16] = {"m11", "m12", "m13", "m14", "m21", "m22", "m23", "m24",
                                      "m31", "m32", "m33", "m34", "m41", "m42", "m43", "m44"};

struct Elements {
    float e[16]; // row by row: e[row * 4 + column]
};

Elements elementsOf(const KFMatrix& m) {
    return Elements{{m.m11, m.m12, m.m13, m.m14, m.m21, m.m22, m.m23, m.m24, m.m31, m.m32, m.m33, m.m34,
                     m.m41, m.m42, m.m43, m.m44}};
}

void setElements(KFMatrix& m, const Elements& elements) {
    const float* e = elements.e;
    m.m11 = e[0], m.m12 = e[1], m.m13 = e[2], m.m14 = e[3];
    m.m21 = e[4], m.m22 = e[5], m.m23 = e[6], m.m24 = e[7];
    m.m31 = e[8], m.m32 = e[9], m.m33 = e[10], m.m34 = e[11];
    m.m41 = e[12], m.m42 = e[13], m.m43 = e[14], m.m44 = e[15];
}

// The comparison is exact: a matrix that misses the identity by rounding goes through the full
// arithmetic.
bool hasIdentityElements(const KFMatrix& m) {
    const Elements a = elementsOf(m);
    const Elements b = elementsOf(KFMatrixIdentity);
    for (int i = 0; i < 16; ++i) {
        if (a.e[i] != b.e[i]) {
            return false;
        }
    }
    return true;
}

// Elements produced without their components: the cache must be worked out on demand.
KFMatrix matrixWithElements(const Elements& elements) {
    KFMatrix m;
    setElements(m, elements);
    m.isIdentity = hasIdentityElements(m);
    m.isStale = true;
    return m;
}

float rowLength(float a, float b, float c) {
    return std::sqrt(a * a + b * b + c * c);
}

// 1 below zero, -1 above, 0 at zero: the direction of the locked pitch.
float gimbalSign(float r02) {
    return r02 < 0.0f ? 1.0f : (r02 > 0.0f ? -1.0f : 0.0f);
}

} // namespace

KFMatrix matrixFromDictionary(const KFDictionary* dictionary) {
    Elements elements;
    KFFloatField fields[16];
    for (int i = 0; i < 16; ++i) {
        fields[i] = KFFloatField{kElementKeys[i], &elements.e[i]};
    }
    readFloatFields(dictionary, fields, 16);
    return matrixWithElements(elements);
}

KFDictionary* dictionaryWithMatrix(const KFMatrix& matrix) {
    const Elements elements = elementsOf(matrix);
    KFFloatEntry entries[16];
    for (int i = 0; i < 16; ++i) {
        entries[i] = KFFloatEntry{kElementKeys[i], elements.e[i]};
    }
    return dictionaryWithFloatEntries(entries, 16);
}

// The point is a row vector with z 0 and w 1; the resulting w is not worked out, so no perspective
// division takes place.
KFPoint transformPoint(KFPoint point, const KFMatrix& m) {
    if (m.isIdentity) {
        return point;
    }
    return KFMakePoint(point.x * m.m11 + point.y * m.m21 + m.m41, point.x * m.m12 + point.y * m.m22 + m.m42);
}

// A size is a difference between two points, so the move is left out: a translation by (10, 20)
// takes the point (1, 2) to (11, 22) but leaves sizes alone.
KFSize transformSize(KFSize size, const KFMatrix& m) {
    if (m.isIdentity) {
        return size;
    }
    return KFMakeSize(size.width * m.m11 + size.height * m.m21, size.width * m.m12 + size.height * m.m22);
}

// Origin and size are transformed apart, with no bounding box taken: a scale by -1 turns origin
// (1, 1) and size (4, 2) into (-1, -1) and (-4, -2).
KFRect transformRect(KFRect rect, const KFMatrix& m) {
    KFRect result;
    result.origin = transformPoint(rect.origin, m);
    result.size = transformSize(rect.size, m);
    return result;
}

KFVector3 transformVector3(KFVector3 v, const KFMatrix& m) {
    if (m.isIdentity) {
        return v;
    }
    return KFMakeVector3(v.x * m.m11 + v.y * m.m21 + v.z * m.m31 + m.m41,
                         v.x * m.m12 + v.y * m.m22 + v.z * m.m32 + m.m42,
                         v.x * m.m13 + v.y * m.m23 + v.z * m.m33 + m.m43);
}

KFMatrix matrixWithTranslation(float x, float y, float z) {
    KFMatrix m = KFMatrixIdentity;
    m.m41 = x;
    m.m42 = y;
    m.m43 = z;
    m.isIdentity = x == 0.0f && y == 0.0f && z == 0.0f;
    m.translation = KFMakeVector3(x, y, z);
    return m;
}

KFMatrix matrixWithScale(float x, float y, float z) {
    KFMatrix m = KFMatrixIdentity;
    m.m11 = x;
    m.m22 = y;
    m.m33 = z;
    m.isIdentity = x == 1.0f && y == 1.0f && z == 1.0f;
    // The cache keeps the sign of a mirrored axis. Decomposing the same elements would not: row
    // lengths are never negative, so -1 would come back as 1.
    m.scale = KFMakeVector3(x, y, z);
    return m;
}

// Rodrigues' formula in row-vector form, with the angle in radians; the axis is not normalised
// here, so it must come with length 1. A quarter turn about z has m12 = 1 and m21 = -1 and takes
// (1, 0) to (0, 1).
KFMatrix matrixWithRotation(float angle, float x, float y, float z) {
    const float s = std::sin(angle);
    const float c = std::cos(angle);
    const float u = 1.0f - c;
    KFMatrix m = KFMatrixIdentity;
    m.m11 = c + u * x * x;
    m.m12 = u * x * y + s * z;
    m.m13 = u * x * z - s * y;
    m.m21 = u * x * y - s * z;
    m.m22 = c + u * y * y;
    m.m23 = u * y * z + s * x;
    m.m31 = u * x * z + s * y;
    m.m32 = u * y * z - s * x;
    m.m33 = c + u * z * z;
    m.isIdentity = hasIdentityElements(m);
    // Only a rotation about a positive principal axis knows its angles without decomposing.
    if (x == 0.0f && y == 0.0f && z > 0.0f) {
        // The angle is stored as given: three quarters of a turn stays 270 degrees, where
        // decomposing would give -90.
        m.rotation = KFMakeVector3(0.0f, 0.0f, angle);
    } else if (x == 0.0f && z == 0.0f && y > 0.0f) {
        m.rotation = KFMakeVector3(0.0f, angle, 0.0f);
    } else if (y == 0.0f && z == 0.0f && x > 0.0f) {
        m.rotation = KFMakeVector3(angle, 0.0f, 0.0f);
    } else {
        m.isStale = true;
    }
    return m;
}

// The sixteen values in OpenGL's glFrustum layout. The -1 in e[11] puts -z into w for the
// perspective division. Opposite planes must differ, since each difference is a divisor.
KFMatrix matrixWithFrustum(float left, float right, float bottom, float top, float zNear, float zFar) {
    Elements elements = {};
    elements.e[0] = 2.0f * zNear / (right - left);
    elements.e[5] = 2.0f * zNear / (top - bottom);
    elements.e[8] = (right + left) / (right - left);
    elements.e[9] = (top + bottom) / (top - bottom);
    elements.e[10] = -(zFar + zNear) / (zFar - zNear);
    elements.e[11] = -1.0f;
    elements.e[14] = -2.0f * zFar * zNear / (zFar - zNear);
    KFMatrix m = matrixWithElements(elements);
    m.isIdentity = false;
    return m;
}

KFMatrix matrixWithOrtho(float left, float right, float bottom, float top, float zNear, float zFar) {
    Elements elements = {};
    elements.e[0] = 2.0f / (right - left);
    elements.e[5] = 2.0f / (top - bottom);
    elements.e[10] = -2.0f / (zFar - zNear);
    elements.e[12] = -(right + left) / (right - left);
    elements.e[13] = -(top + bottom) / (top - bottom);
    elements.e[14] = -(zFar + zNear) / (zFar - zNear);
    elements.e[15] = 1.0f;
    KFMatrix m = matrixWithElements(elements);
    m.isIdentity = false;
    return m;
}

// Forms b times a, so the result applies b first and then a: with a a move by 10 along x and b a
// scale by 2, x = 1 goes to 2 and then to 12. This is why matrixTranslate, matrixRotate and
// matrixScale act ahead of the matrix they are given.
KFMatrix matrixMultiply(const KFMatrix& a, const KFMatrix& b) {
    if (a.isIdentity) {
        return b;
    }
    if (b.isIdentity) {
        return a;
    }
    const Elements ea = elementsOf(a);
    const Elements eb = elementsOf(b);
    Elements ec;
    for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < 4; ++j) {
            float sum = 0.0f;
            for (int k = 0; k < 4; ++k) {
                sum += eb.e[i * 4 + k] * ea.e[k * 4 + j];
            }
            ec.e[i * 4 + j] = sum;
        }
    }
    KFMatrix c;
    setElements(c, ec);
    c.isIdentity = hasIdentityElements(c);
    // The product's components are combined from the operands' rather than decomposed
    // again: exact for the translate, rotate-about-one-axis and scale chains views build.
    matrixDecompose(a);
    matrixDecompose(b);
    // Marking the cache current keeps matrixDecompose from replacing the sums. Two turns of 100
    // degrees about z thus stay 200, where decomposing gives -160.
    c.isStale = false;
    c.translation = KFMakeVector3(a.translation.x + b.translation.x, a.translation.y + b.translation.y,
                                  a.translation.z + b.translation.z);
    c.rotation =
        KFMakeVector3(a.rotation.x + b.rotation.x, a.rotation.y + b.rotation.y, a.rotation.z + b.rotation.z);
    c.scale = KFMakeVector3(a.scale.x * b.scale.x, a.scale.y * b.scale.y, a.scale.z * b.scale.z);
    return c;
}

KFMatrix matrixTranslate(const KFMatrix& m, float x, float y, float z) {
    return matrixMultiply(m, matrixWithTranslation(x, y, z));
}

KFMatrix matrixRotate(const KFMatrix& m, float angle, float x, float y, float z) {
    return matrixMultiply(m, matrixWithRotation(angle, x, y, z));
}

KFMatrix matrixScale(const KFMatrix& m, float x, float y, float z) {
    return matrixMultiply(m, matrixWithScale(x, y, z));
}

KFMatrix matrixInverse(const KFMatrix& m) {
    KFMatrix inverse;
    return matrixInvert(m, &inverse) ? inverse : KFMatrixIdentity;
}

// The elements are copied first and *inverse is written last, so both arguments may be the same
// matrix and a failure leaves *inverse as it was.
bool matrixInvert(const KFMatrix& m, KFMatrix* inverse) {
    if (m.isIdentity) {
        *inverse = m;
        return true;
    }
    const Elements source = elementsOf(m);
    const float* e = source.e;
    // Cofactors: inv is the adjugate (transposed cofactor matrix).
    float inv[16];
    // Each entry is a signed 3 by 3 determinant, stored at the transposed place: inv[4] leaves out
    // row 0 and column 1 of the source.
    inv[0] = e[5] * e[10] * e[15] - e[5] * e[11] * e[14] - e[9] * e[6] * e[15] + e[9] * e[7] * e[14] +
             e[13] * e[6] * e[11] - e[13] * e[7] * e[10];
    inv[4] = -e[4] * e[10] * e[15] + e[4] * e[11] * e[14] + e[8] * e[6] * e[15] - e[8] * e[7] * e[14] -
             e[12] * e[6] * e[11] + e[12] * e[7] * e[10];
    inv[8] = e[4] * e[9] * e[15] - e[4] * e[11] * e[13] - e[8] * e[5] * e[15] + e[8] * e[7] * e[13] +
             e[12] * e[5] * e[11] - e[12] * e[7] * e[9];
    inv[12] = -e[4] * e[9] * e[14] + e[4] * e[10] * e[13] + e[8] * e[5] * e[14] - e[8] * e[6] * e[13] -
              e[12] * e[5] * e[10] + e[12] * e[6] * e[9];
    inv[1] = -e[1] * e[10] * e[15] + e[1] * e[11] * e[14] + e[9] * e[2] * e[15] - e[9] * e[3] * e[14] -
             e[13] * e[2] * e[11] + e[13] * e[3] * e[10];
    inv[5] = e[0] * e[10] * e[15] - e[0] * e[11] * e[14] - e[8] * e[2] * e[15] + e[8] * e[3] * e[14] +
             e[12] * e[2] * e[11] - e[12] * e[3] * e[10];
    inv[9] = -e[0] * e[9] * e[15] + e[0] * e[11] * e[13] + e[8] * e[1] * e[15] - e[8] * e[3] * e[13] -
             e[12] * e[1] * e[11] + e[12] * e[3] * e[9];
    inv[13] = e[0] * e[9] * e[14] - e[0] * e[10] * e[13] - e[8] * e[1] * e[14] + e[8] * e[2] * e[13] +
              e[12] * e[1] * e[10] - e[12] * e[2] * e[9];
    inv[2] = e[1] * e[6] * e[15] - e[1] * e[7] * e[14] - e[5] * e[2] * e[15] + e[5] * e[3] * e[14] +
             e[13] * e[2] * e[7] - e[13] * e[3] * e[6];
    inv[6] = -e[0] * e[6] * e[15] + e[0] * e[7] * e[14] + e[4] * e[2] * e[15] - e[4] * e[3] * e[14] -
             e[12] * e[2] * e[7] + e[12] * e[3] * e[6];
    inv[10] = e[0] * e[5] * e[15] - e[0] * e[7] * e[13] - e[4] * e[1] * e[15] + e[4] * e[3] * e[13] +
              e[12] * e[1] * e[7] - e[12] * e[3] * e[5];
    inv[14] = -e[0] * e[5] * e[14] + e[0] * e[6] * e[13] + e[4] * e[1] * e[14] - e[4] * e[2] * e[13] -
              e[12] * e[1] * e[6] + e[12] * e[2] * e[5];
    inv[3] = -e[1] * e[6] * e[11] + e[1] * e[7] * e[10] + e[5] * e[2] * e[11] - e[5] * e[3] * e[10] -
             e[9] * e[2] * e[7] + e[9] * e[3] * e[6];
    inv[7] = e[0] * e[6] * e[11] - e[0] * e[7] * e[10] - e[4] * e[2] * e[11] + e[4] * e[3] * e[10] +
             e[8] * e[2] * e[7] - e[8] * e[3] * e[6];
    inv[11] = -e[0] * e[5] * e[11] + e[0] * e[7] * e[9] + e[4] * e[1] * e[11] - e[4] * e[3] * e[9] -
              e[8] * e[1] * e[7] + e[8] * e[3] * e[5];
    inv[15] = e[0] * e[5] * e[10] - e[0] * e[6] * e[9] - e[4] * e[1] * e[10] + e[4] * e[2] * e[9] +
              e[8] * e[1] * e[6] - e[8] * e[2] * e[5];

    // Expansion along the first row, whose cofactors lie in column 0 of inv. A scale by 2 has
    // inv[0] = 4 and determinant 8, so its first element becomes 4 / 8 = 0.5.
    const float determinant = e[0] * inv[0] + e[1] * inv[4] + e[2] * inv[8] + e[3] * inv[12];
    // A singular (or numerically singular) matrix would spread infinities and NaNs into
    // every later transform: it has no inverse.
    if (determinant == 0.0f || !std::isfinite(determinant)) {
        return false;
    }
    const float reciprocal = 1.0f / determinant;
    Elements result;
    for (int i = 0; i < 16; ++i) {
        result.e[i] = inv[i] * reciprocal;
        // A tiny determinant that passed the check above can still have a reciprocal too large for
        // a float, so each element is tested.
        if (!std::isfinite(result.e[i])) {
            return false;
        }
    }
    *inverse = matrixWithElements(result);
    return true;
}

bool matrixIsEqual(const KFMatrix& a, const KFMatrix& b) {
    if (a.isIdentity && b.isIdentity) {
        return true;
    }
    const Elements ea = elementsOf(a);
    const Elements eb = elementsOf(b);
    for (int i = 0; i < 16; ++i) {
        if (ea.e[i] != eb.e[i]) {
            return false;
        }
    }
    return true;
}

void matrixDecompose(const KFMatrix& m) {
    if (!m.isStale) {
        return;
    }
    const float rows[3][3] = {{m.m11, m.m12, m.m13}, {m.m21, m.m22, m.m23}, {m.m31, m.m32, m.m33}};
    float lengths[3];
    float r[3][3];
    for (int i = 0; i < 3; ++i) {
        // Row i is axis i of the rotation times its scale, so its length gives the scale and
        // dividing by it gives the rotation row.
        lengths[i] = rowLength(rows[i][0], rows[i][1], rows[i][2]);
        // A collapsed axis has no direction: its rotation row stays zero and its scale 0.
        for (int j = 0; j < 3; ++j) {
            r[i][j] = lengths[i] > 0.0f ? rows[i][j] / lengths[i] : 0.0f;
        }
    }
    m.scale = KFMakeVector3(lengths[0], lengths[1], lengths[2]);
    m.translation = KFMakeVector3(m.m41, m.m42, m.m43);

    // For turns about x, then y, then z the first row is (cos y cos z, cos y sin z, -sin y), so h
    // is |cos y| and angles.y stays within -90 to 90 degrees.
    const float h = std::sqrt(r[0][0] * r[0][0] + r[0][1] * r[0][1]);
    KFVector3 angles;
    angles.y = std::atan2(-r[0][2], h);
    // x and z are read from entries that share the factor cos y, which cancels in atan2; near cos
    // y = 0 those entries are too small to give a direction.
    if (h > 0.0001f) {
        angles.x = std::atan2(r[1][2], r[2][2]);
        angles.z = std::atan2(r[0][1], r[0][0]);
    } else {
        // Gimbal lock: x and z turn about the same axis, so all of it is given to z.
        angles.x = 0.0f;
        // At y = 90 degrees, r[2][1] is sin z and r[1][1] is cos z, so atan2 gives -z and the
        // negated sign turns it back; at -90 both signs flip. A collapsed first row has sign 0 and
        // gives z = 0.
        angles.z = -gimbalSign(r[0][2]) * std::atan2(-r[2][1], r[1][1]);
    }
    m.rotation = angles;
    m.isStale = false;
}

KFVector3 matrixTranslation(const KFMatrix& m) {
    matrixDecompose(m);
    return m.translation;
}

KFVector3 matrixRotation(const KFMatrix& m) {
    matrixDecompose(m);
    return m.rotation;
}

namespace {

bool differsOnlyInTranslation(const KFMatrix& from, const KFMatrix& to) {
    const Elements a = elementsOf(from);
    const Elements b = elementsOf(to);
    for (int i = 0; i < 16; ++i) {
        if (i >= 12 && i <= 14) {
            continue;
        }
        if (a.e[i] != b.e[i]) {
            return false;
        }
    }
    return true;
}

// The other elements are copied as they are, so shear or projection in them survives, which a trip
// through the components would lose.
KFMatrix easeTranslationOnly(KFEasingFunction easing, const KFMatrix& from, const KFMatrix& to, float t) {
    KFMatrix m = from;
    m.m41 = easing(from.m41, to.m41, t);
    m.m42 = easing(from.m42, to.m42, t);
    m.m43 = easing(from.m43, to.m43, t);
    // The start may be the identity, whose flag would make transforms skip the new move, and the
    // copied cache still holds the old translation.
    m.isIdentity = false;
    m.isStale = true;
    return m;
}

// The eased angles as one rotation about one axis: the Hamilton product
// Qy(ry) * Qz(rz) * Qx(rx) of the half-angle quaternions.
void angleAndAxisOfRotation(KFVector3 angles, float* angle, KFVector3* axis) {
    // For angles (0, 0, -90) degrees, w is 0.707 and qz is -0.707, which gives a turn of 90
    // degrees about (0, 0, -1).
    const float cx = std::cos(angles.x / 2.0f), sx = std::sin(angles.x / 2.0f);
    const float cy = std::cos(angles.y / 2.0f), sy = std::sin(angles.y / 2.0f);
    const float cz = std::cos(angles.z / 2.0f), sz = std::sin(angles.z / 2.0f);
    float w = cy * cz * cx - sy * sz * sx;
    const float qx = sy * sz * cx + cy * cz * sx;
    const float qy = sy * cz * cx + cy * sz * sx;
    const float qz = cy * sz * cx - sy * cz * sx;
    // Rounding can push w a hair past 1, where acos has no value.
    w = w > 1.0f ? 1.0f : (w < -1.0f ? -1.0f : w);
    *angle = 2.0f * std::acos(w);
    const float length = std::sqrt(qx * qx + qy * qy + qz * qz);
    *axis = length > 0.0f ? KFMakeVector3(qx / length, qy / length, qz / length) : KFMakeVector3(qx, qy, qz);
}

} // namespace

KFMatrix interpolateMatrix(KFEasingFunction easing, const KFMatrix& from, const KFMatrix& to, float t) {
    // At and beyond the ends the inputs are returned as they are, so no rounding from taking them
    // apart and rebuilding shows there.
    if (t <= 0.0f) {
        return from;
    }
    if (t >= 1.0f || matrixIsEqual(from, to)) {
        return to;
    }
    if (differsOnlyInTranslation(from, to)) {
        return easeTranslationOnly(easing, from, to, t);
    }
    matrixDecompose(from);
    matrixDecompose(to);
    const KFVector3 translation = interpolateVector3(easing, from.translation, to.translation, t);
    const KFVector3 angles = interpolateVector3(easing, from.rotation, to.rotation, t);
    const KFVector3 scale = interpolateVector3(easing, from.scale, to.scale, t);

    float angle = 0.0f;
    KFVector3 axis;
    angleAndAxisOfRotation(angles, &angle, &axis);

    KFMatrix result = matrixWithTranslation(translation.x, translation.y, translation.z);
    // An angle of 0 comes with a zero axis, and the rotation would be the identity anyway.
    if (angle != 0.0f) {
        result = matrixMultiply(result, matrixWithRotation(angle, axis.x, axis.y, axis.z));
    }
    // Scale ends up applied first, then rotation, then the move, matching how matrixDecompose
    // takes a matrix apart. m14, m24, m34 and m44 keep their identity values, so projection is not
    // carried over.
    return matrixMultiply(result, matrixWithScale(scale.x, scale.y, scale.z));
}

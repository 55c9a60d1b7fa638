#pragma once
// KFMatrix: the 4 x 4 transform of views, the canvas, particles and the render device,
// copied by value. Points are row vectors multiplied on the left, so the translation sits
// in m41..m43 and the sixteen elements in their stored order are what OpenGL expects. A
// matrix remembers when it is the identity (so transforms can skip it) and caches its
// decomposition into translation, rotation and scale, worked out only when asked for.
#include "foundation/KFRect.h"
#include "foundation/KFVector3.h"

class KFDictionary;

struct KFMatrix {
    float m11 = 1.0f, m12 = 0.0f, m13 = 0.0f, m14 = 0.0f;
    float m21 = 0.0f, m22 = 1.0f, m23 = 0.0f, m24 = 0.0f;
    float m31 = 0.0f, m32 = 0.0f, m33 = 1.0f, m34 = 0.0f;
    float m41 = 0.0f, m42 = 0.0f, m43 = 0.0f, m44 = 1.0f;
    // Set only when the elements are known to be the identity's.
    bool isIdentity = true;
    // The cache below is filled on demand, even through a const matrix, hence mutable.
    mutable bool isStale = false;
    mutable KFVector3 translation;
    mutable KFVector3 rotation; // radians about x, y and z
    mutable KFVector3 scale = {1.0f, 1.0f, 1.0f};

    // The sixteen elements in order, m11 first, ready for the render device.
    const float* elements() const { return &m11; }
};

// The identity: elements, flag set, cache up to date. A default-made KFMatrix equals it.
extern const KFMatrix KFMatrixIdentity;

// Reads "m11" to "m44" (a missing key reads 0, so an empty dictionary is the zero matrix);
// the identity flag comes from the elements and the cache is left to be worked out.
KFMatrix matrixFromDictionary(const KFDictionary* dictionary);
// A new heap dictionary (caller owns) with the sixteen elements as float numbers.
KFDictionary* dictionaryWithMatrix(const KFMatrix& matrix);

// Transforms; a matrix flagged as the identity returns the input unchanged.
KFPoint transformPoint(KFPoint point, const KFMatrix& matrix);
// Ignores the translation.
KFSize transformSize(KFSize size, const KFMatrix& matrix);
// The origin as a point and the size as a size; a flip leaves a negative size.
KFRect transformRect(KFRect rect, const KFMatrix& matrix);
KFVector3 transformVector3(KFVector3 vector, const KFMatrix& matrix);

KFMatrix matrixWithTranslation(float x, float y, float z);
KFMatrix matrixWithScale(float x, float y, float z);
// The angle in radians about the axis (x, y, z), which is used as given, not normalised.
KFMatrix matrixWithRotation(float angle, float x, float y, float z);
// OpenGL's glFrustum and glOrtho matrices.
KFMatrix matrixWithFrustum(float left, float right, float bottom, float top, float zNear, float zFar);
KFMatrix matrixWithOrtho(float left, float right, float bottom, float top, float zNear, float zFar);

// Transforming by the result is transforming by b, then by a.
KFMatrix matrixMultiply(const KFMatrix& a, const KFMatrix& b);
// Each applies the new transform first, before m.
KFMatrix matrixTranslate(const KFMatrix& m, float x, float y, float z);
KFMatrix matrixRotate(const KFMatrix& m, float angle, float x, float y, float z);
KFMatrix matrixScale(const KFMatrix& m, float x, float y, float z);
// A singular matrix has no inverse; it gives the identity rather than non-finite elements.
KFMatrix matrixInverse(const KFMatrix& m);
// The inverse into `inverse` when there is one; false, leaving `inverse` alone, for a
// singular matrix, for callers that must tell "no inverse" from the identity (a view scaled
// to nothing covers no point).
bool matrixInvert(const KFMatrix& m, KFMatrix* inverse);
// Both flagged as the identity, or all sixteen elements exactly equal.
bool matrixIsEqual(const KFMatrix& a, const KFMatrix& b);

// Brings the cached translation, rotation and scale up to date when they are stale. A row
// of zero length gives a zero scale on that axis rather than a division by zero.
void matrixDecompose(const KFMatrix& m);
KFVector3 matrixTranslation(const KFMatrix& m);
KFVector3 matrixRotation(const KFMatrix& m);

// Eases between two transforms. When only the translation differs it is eased directly;
// otherwise translation, rotation angles and scale are eased and the matrix rebuilt as
// scale, then rotation, then translation.
KFMatrix interpolateMatrix(KFEasingFunction easing, const KFMatrix& from, const KFMatrix& to, float t);

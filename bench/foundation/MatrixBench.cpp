// Matrix work a frame does: composing view and particle transforms, bringing a stale
// decomposition up to date, inverting a view's transform and easing between transforms.
#include "foundation/KFMatrix.h"

#include <benchmark/benchmark.h>

namespace {

// The view used by the cases below: moved to (120, 48), turned by angle about the z axis and
// doubled in x and y. Depth keeps scale 1. The angle is taken as radians by the callers' small
// values, such as 0.3.
KFMatrix viewTransform(float angle) {
    KFMatrix m = matrixWithTranslation(120.0f, 48.0f, 0.0f);
    m = matrixRotate(m, angle, 0.0f, 0.0f, 1.0f);
    return matrixScale(m, 2.0f, 2.0f, 1.0f);
}

void MatrixMultiplyGeneral(benchmark::State& state) {
    const KFMatrix a = viewTransform(0.3f);
    const KFMatrix b = matrixWithRotation(0.7f, 1.0f, 2.0f, 3.0f); // stale: decomposed once, then cached
    for (auto _ : state) {
        KFMatrix c = matrixMultiply(a, b);
        benchmark::DoNotOptimize(c);
    }
}
BENCHMARK(MatrixMultiplyGeneral);

void MatrixTranslateRotateScale(benchmark::State& state) {
    float angle = 0.0f;
    for (auto _ : state) {
        KFMatrix m = viewTransform(angle);
        benchmark::DoNotOptimize(m);
        // A new angle for each pass keeps the composition from being worked out once and reused.
        angle += 0.001f;
    }
}
BENCHMARK(MatrixTranslateRotateScale);

void MatrixDecomposeStale(benchmark::State& state) {
    // The extra turn about y gives a rotation that is not about z alone, so the decomposition has
    // a general case to solve.
    KFMatrix m = matrixRotate(viewTransform(0.3f), 0.4f, 0.0f, 1.0f, 0.0f);
    for (auto _ : state) {
        // The flag is raised again in each pass, since a matrix already decomposed keeps its
        // cached parts. That is also why m is not const here.
        m.isStale = true;
        matrixDecompose(m);
        benchmark::DoNotOptimize(m.rotation);
    }
}
BENCHMARK(MatrixDecomposeStale);

void MatrixInverseView(benchmark::State& state) {
    const KFMatrix m = viewTransform(0.3f);
    for (auto _ : state) {
        KFMatrix inverse = matrixInverse(m);
        benchmark::DoNotOptimize(inverse);
    }
}
BENCHMARK(MatrixInverseView);

void InterpolateMatrixComponents(benchmark::State& state) {
    const KFMatrix from = viewTransform(0.0f);
    // The end differs from the start in both angle and scale: 2 times 0.5 leaves x and y at scale
    // 1, against 2 in from.
    const KFMatrix to = matrixScale(viewTransform(1.2f), 0.5f, 0.5f, 1.0f);
    float t = 0.0f;
    for (auto _ : state) {
        KFMatrix m = interpolateMatrix(easingEaseInOut, from, to, t);
        benchmark::DoNotOptimize(m);
        // Walks t through 0, 0.01, 0.02 and so on up to about 1, then starts again at 0.01, so the
        // timing averages over the whole easing curve and t stays in its range.
        t = t > 0.99f ? 0.01f : t + 0.01f;
    }
}
BENCHMARK(InterpolateMatrixComponents);

void TransformSpriteCorners(benchmark::State& state) {
    const KFMatrix m = matrixRotate(viewTransform(0.3f), 0.2f, 1.0f, 0.0f, 0.0f);
    // A 16 by 16 square centred on the origin. The tilt about x in m takes its corners out of the
    // z = 0 plane.
    const KFVector3 corners[4] = {{-8, -8, 0}, {8, -8, 0}, {8, 8, 0}, {-8, 8, 0}};
    for (auto _ : state) {
        for (const KFVector3& corner : corners) {
            // One pass transforms four corners, so the reported time is for a whole sprite.
            KFVector3 v = transformVector3(corner, m);
            benchmark::DoNotOptimize(v);
        }
    }
}
BENCHMARK(TransformSpriteCorners);

} // namespace

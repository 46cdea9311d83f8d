#pragma once
// Projection and view matrices in the engine's layout (row-major, row
// vectors), plus projecting and unprojecting window points with them. Built
// here rather than by GL so the last render's matrices are known exactly for
// picking and screen conversions, and work without a context.
#include "platform/core/vector_math.h"

namespace tv {

TMatrix frustumMatrix(double l, double r, double b, double t, double n, double f);
// The far plane at infinity; `epsilon` keeps points at infinity inside the
// depth range.
TMatrix infiniteFrustumMatrix(double l, double r, double b, double t, double n, double epsilon);
TMatrix orthoMatrix(double l, double r, double b, double t, double n, double f);

// World -> eye for an eye at `eye` looking along `forward` with `upHint` as the
// up direction. When the two are parallel another up is chosen, so the
// result is always a rotation.
TMatrix lookAlongMatrix(const TAffineVector& eye, const TAffineVector& forward, const TAffineVector& upHint);

// The inverse of `m`; false (and `out` untouched) when it is singular.
bool invertMatrix(const TMatrix& m, TMatrix& out);

struct TViewport {
    int x = 0, y = 0, width = 0, height = 0;
};

// Window coordinates (bottom-up pixels, depth 0..1) of a world point; false
// when the point has no image (w = 0).
bool projectPoint(const TAffineVector& world, const TMatrix& modelView, const TMatrix& projection,
                  const TViewport& viewport, TAffineVector& window);
// The world point of window coordinates; false when the matrices are singular.
bool unprojectPoint(const TAffineVector& window, const TMatrix& modelView, const TMatrix& projection,
                    const TViewport& viewport, TAffineVector& world);

// v rotated about the unit `axis` by `radians`, turning clockwise when seen
// from the tip of the axis (the engine's rotation sense for camera moves).
TAffineVector rotateAbout(const TAffineVector& v, const TAffineVector& axis, double radians);

}  // namespace tv

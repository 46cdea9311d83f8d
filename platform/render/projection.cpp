#include "platform/render/projection.h"

#include <cmath>

namespace tv {

namespace {
TMatrix zero() {
    TMatrix m;
    for (auto& r : m.row) r = TVector{0, 0, 0, 0};
    return m;
}
}  // namespace

// The matrices below are the transposes of the column-vector forms GL
// documents, which is what row vectors need.
TMatrix frustumMatrix(double l, double r, double b, double t, double n, double f) {
    TMatrix m = zero();
    m[0][0] = static_cast<float>(2 * n / (r - l));
    m[1][1] = static_cast<float>(2 * n / (t - b));
    m[2][0] = static_cast<float>((r + l) / (r - l));
    m[2][1] = static_cast<float>((t + b) / (t - b));
    m[2][2] = static_cast<float>(-(f + n) / (f - n));
    m[2][3] = -1;
    m[3][2] = static_cast<float>(-2 * f * n / (f - n));
    return m;
}

TMatrix infiniteFrustumMatrix(double l, double r, double b, double t, double n, double epsilon) {
    TMatrix m = zero();
    m[0][0] = static_cast<float>(2 * n / (r - l));
    m[1][1] = static_cast<float>(2 * n / (t - b));
    m[2][0] = static_cast<float>((r + l) / (r - l));
    m[2][1] = static_cast<float>((t + b) / (t - b));
    m[2][2] = static_cast<float>(epsilon - 1);
    m[2][3] = -1;
    m[3][2] = static_cast<float>((epsilon - 2) * n);
    return m;
}

TMatrix orthoMatrix(double l, double r, double b, double t, double n, double f) {
    TMatrix m = zero();
    m[0][0] = static_cast<float>(2 / (r - l));
    m[1][1] = static_cast<float>(2 / (t - b));
    m[2][2] = static_cast<float>(-2 / (f - n));
    m[3][0] = static_cast<float>(-(r + l) / (r - l));
    m[3][1] = static_cast<float>(-(t + b) / (t - b));
    m[3][2] = static_cast<float>(-(f + n) / (f - n));
    m[3][3] = 1;
    return m;
}

TMatrix lookAlongMatrix(const TAffineVector& eye, const TAffineVector& forward, const TAffineVector& upHint) {
    TAffineVector f = normalized(forward);
    if (length(f) < 1e-12f) f = {0, 0, -1};
    TAffineVector x = cross(f, upHint);
    if (length(x) < 1e-6f) {
        // Looking along the up hint: any up at right angles will do, as long
        // as the choice is stable.
        TAffineVector alt = std::fabs(f.y) < 0.9f ? TAffineVector{0, 1, 0} : TAffineVector{0, 0, 1};
        x = cross(f, alt);
    }
    x = normalized(x);
    TAffineVector y = cross(x, f);
    TMatrix m = TMatrix::identity();
    for (int i = 0; i < 3; ++i) {
        m[i][0] = x[i];
        m[i][1] = y[i];
        m[i][2] = -f[i];
        m[i][3] = 0;
    }
    m[3] = TVector{-dot(x, eye), -dot(y, eye), dot(f, eye), 1};
    return m;
}

bool invertMatrix(const TMatrix& src, TMatrix& out) {
    double a[4][8];
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) {
            a[i][j] = src[i][j];
            a[i][j + 4] = i == j ? 1.0 : 0.0;
        }
    for (int c = 0; c < 4; ++c) {
        int pivot = c;
        for (int r = c + 1; r < 4; ++r)
            if (std::fabs(a[r][c]) > std::fabs(a[pivot][c])) pivot = r;
        if (!(std::fabs(a[pivot][c]) > 1e-30)) return false;
        if (pivot != c)
            for (int j = 0; j < 8; ++j) std::swap(a[c][j], a[pivot][j]);
        double inv = 1.0 / a[c][c];
        for (int j = 0; j < 8; ++j) a[c][j] *= inv;
        for (int r = 0; r < 4; ++r) {
            if (r == c) continue;
            double k = a[r][c];
            if (k == 0) continue;
            for (int j = 0; j < 8; ++j) a[r][j] -= k * a[c][j];
        }
    }
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) out[i][j] = static_cast<float>(a[i][j + 4]);
    return true;
}

bool projectPoint(const TAffineVector& world, const TMatrix& modelView, const TMatrix& projection,
                  const TViewport& vp, TAffineVector& window) {
    TVector clip = (TVector{world, 1} * modelView) * projection;
    if (clip.w == 0) return false;
    double x = clip.x / clip.w, y = clip.y / clip.w, z = clip.z / clip.w;
    window = {static_cast<float>(vp.x + (x + 1) * vp.width / 2), static_cast<float>(vp.y + (y + 1) * vp.height / 2),
              static_cast<float>((z + 1) / 2)};
    return true;
}

bool unprojectPoint(const TAffineVector& window, const TMatrix& modelView, const TMatrix& projection,
                    const TViewport& vp, TAffineVector& world) {
    if (vp.width == 0 || vp.height == 0) return false;
    TMatrix inv;
    if (!invertMatrix(modelView * projection, inv)) return false;
    TVector ndc{static_cast<float>(2.0 * (window.x - vp.x) / vp.width - 1),
                static_cast<float>(2.0 * (window.y - vp.y) / vp.height - 1), 2 * window.z - 1, 1};
    TVector p = ndc * inv;
    if (p.w == 0) return false;
    world = {p.x / p.w, p.y / p.w, p.z / p.w};
    return true;
}

TAffineVector rotateAbout(const TAffineVector& v, const TAffineVector& axis, double radians) {
    // Rodrigues' formula with the angle negated: the clockwise sense.
    double c = std::cos(-radians), s = std::sin(-radians);
    double kx = axis.x, ky = axis.y, kz = axis.z;
    double d = kx * v.x + ky * v.y + kz * v.z;
    double cx = ky * v.z - kz * v.y, cy = kz * v.x - kx * v.z, cz = kx * v.y - ky * v.x;
    return {static_cast<float>(v.x * c + cx * s + kx * d * (1 - c)),
            static_cast<float>(v.y * c + cy * s + ky * d * (1 - c)),
            static_cast<float>(v.z * c + cz * s + kz * d * (1 - c))};
}

}  // namespace tv

#pragma once
// Single-precision vectors and 4x4 matrices. Matrices are row-major and used
// with row vectors (p' = p * M): rows 0..2 are the X, Y, Z axes and row 3 the
// translation, which is exactly the layout glLoadMatrixf takes.
#include <cmath>

namespace tv {

struct TAffineVector {
    float x = 0, y = 0, z = 0;
    constexpr TAffineVector() = default;
    constexpr TAffineVector(float ax, float ay, float az) : x(ax), y(ay), z(az) {}
    float& operator[](int i) { return (&x)[i]; }
    float operator[](int i) const { return (&x)[i]; }
};

struct TVector {
    float x = 0, y = 0, z = 0, w = 0;
    constexpr TVector() = default;
    constexpr TVector(float ax, float ay, float az, float aw) : x(ax), y(ay), z(az), w(aw) {}
    constexpr TVector(const TAffineVector& v, float aw) : x(v.x), y(v.y), z(v.z), w(aw) {}
    float& operator[](int i) { return (&x)[i]; }
    float operator[](int i) const { return (&x)[i]; }
    constexpr TAffineVector xyz() const { return {x, y, z}; }
};

constexpr TAffineVector operator+(TAffineVector a, TAffineVector b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
constexpr TAffineVector operator-(TAffineVector a, TAffineVector b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
constexpr TAffineVector operator-(TAffineVector a) { return {-a.x, -a.y, -a.z}; }
constexpr TAffineVector operator*(TAffineVector a, float s) { return {a.x * s, a.y * s, a.z * s}; }
constexpr TAffineVector operator*(float s, TAffineVector a) { return a * s; }
constexpr bool operator==(TAffineVector a, TAffineVector b) { return a.x == b.x && a.y == b.y && a.z == b.z; }
constexpr float dot(TAffineVector a, TAffineVector b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
constexpr TAffineVector cross(TAffineVector a, TAffineVector b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
inline float length(TAffineVector a) { return std::sqrt(dot(a, a)); }
// A zero (or non-finite) vector stays as it is rather than becoming NaN.
inline TAffineVector normalized(TAffineVector a) {
    float l = length(a);
    return (l > 0 && std::isfinite(l)) ? a * (1.0f / l) : a;
}

constexpr bool operator==(const TVector& a, const TVector& b) {
    return a.x == b.x && a.y == b.y && a.z == b.z && a.w == b.w;
}

struct TMatrix {
    TVector row[4];

    static constexpr TMatrix identity() {
        return {{TVector{1, 0, 0, 0}, TVector{0, 1, 0, 0}, TVector{0, 0, 1, 0}, TVector{0, 0, 0, 1}}};
    }
    TVector& operator[](int i) { return row[i]; }
    const TVector& operator[](int i) const { return row[i]; }
    const float* data() const { return &row[0].x; }
    float* data() { return &row[0].x; }
};

// Row vector times matrix. Written out lane by lane (each sum in the same
// order as a loop would add it) so that the compiler does all four at once:
// every object of every frame goes through the product below.
inline TVector operator*(const TVector& v, const TMatrix& m) {
    return {v.x * m[0].x + v.y * m[1].x + v.z * m[2].x + v.w * m[3].x,
            v.x * m[0].y + v.y * m[1].y + v.z * m[2].y + v.w * m[3].y,
            v.x * m[0].z + v.y * m[1].z + v.z * m[2].z + v.w * m[3].z,
            v.x * m[0].w + v.y * m[1].w + v.z * m[2].w + v.w * m[3].w};
}

inline TMatrix operator*(const TMatrix& a, const TMatrix& b) { return {{a[0] * b, a[1] * b, a[2] * b, a[3] * b}}; }

inline bool operator==(const TMatrix& a, const TMatrix& b) {
    for (int i = 0; i < 4; ++i)
        if (!(a[i] == b[i])) return false;
    return true;
}

constexpr float degToRad(float d) { return d * 3.14159265358979323846f / 180.0f; }
constexpr float radToDeg(float r) { return r * 180.0f / 3.14159265358979323846f; }

}  // namespace tv

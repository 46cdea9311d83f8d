#include "platform/scene/primitives/teapot.h"

#include <cmath>
#include <vector>

namespace tv {

namespace {

constexpr double kTwoPi = 2 * 3.14159265358979323846;
constexpr int kAround = 24;  // divisions around the body and the tubes

struct ProfilePoint {
    float r, y;
};

// Body, lid and knob as one profile from the bottom centre to the top of the
// knob, radius against height.
const ProfilePoint kProfile[] = {
    {0.00f, 0.00f}, {0.30f, 0.00f}, {0.40f, 0.03f}, {0.47f, 0.12f}, {0.50f, 0.25f}, {0.49f, 0.37f},
    {0.44f, 0.48f}, {0.36f, 0.56f}, {0.34f, 0.58f}, {0.30f, 0.60f}, {0.20f, 0.64f}, {0.08f, 0.67f},
    {0.05f, 0.69f}, {0.09f, 0.73f}, {0.08f, 0.77f}, {0.00f, 0.79f},
};
constexpr float kBase = -0.4f;  // where the bottom sits, so the pot is roughly centred

void addLathe(TPrimitiveGeometry& g) {
    const int n = static_cast<int>(std::size(kProfile));
    g.addGrid(kAround, n - 1, [&](float u, float v, TPrimitiveGeometry& out) {
        int i = static_cast<int>(std::lround(v * static_cast<float>(n - 1)));
        const ProfilePoint& p = kProfile[i];
        // The profile's tangent by central differences; the outward normal
        // in the profile plane is (dy, -dr).
        const ProfilePoint& a = kProfile[i > 0 ? i - 1 : i];
        const ProfilePoint& b = kProfile[i < n - 1 ? i + 1 : i];
        double dr = b.r - a.r, dy = b.y - a.y;
        double ang = kTwoPi * u, c = std::cos(ang), s = std::sin(ang);
        TAffineVector nrm = safeNormal(dy * c, -dr, dy * s, {0, 1, 0});
        out.addVertex({p.r * static_cast<float>(c), kBase + p.y, p.r * static_cast<float>(s)}, nrm, u, v);
    });
}

// A tube along a path in the XY plane, its radius varying along it.
void addTube(TPrimitiveGeometry& g, const std::vector<TAffineVector>& path, const std::vector<float>& radii) {
    const int n = static_cast<int>(path.size());
    g.addGrid(kAround, n - 1, [&](float u, float v, TPrimitiveGeometry& out) {
        int i = static_cast<int>(std::lround(v * static_cast<float>(n - 1)));
        TAffineVector t = path[i < n - 1 ? i + 1 : i] - path[i > 0 ? i - 1 : i];
        TAffineVector side = normalized(TAffineVector{-t.y, t.x, 0});  // in-plane normal of the path
        double ang = kTwoPi * u;
        TAffineVector nrm = side * static_cast<float>(std::cos(ang)) + TAffineVector{0, 0, static_cast<float>(std::sin(ang))};
        out.addVertex(path[i] + nrm * radii[i], nrm, u, v);
    });
}

}  // namespace

void TGLTeapot::buildGeometry(TPrimitiveGeometry& g) const {
    addLathe(g);

    // Spout: rising out of the body's lower side toward +X, narrowing.
    std::vector<TAffineVector> spout;
    std::vector<float> spoutRadii;
    const int spoutSteps = 10;
    for (int i = 0; i <= spoutSteps; ++i) {
        float t = static_cast<float>(i) / spoutSteps;
        spout.push_back({0.40f + 0.38f * t, kBase + 0.18f + 0.38f * t * t, 0});
        spoutRadii.push_back(0.09f - 0.05f * t);
    }
    addTube(g, spout, spoutRadii);

    // Handle: a half ring on the -X side.
    std::vector<TAffineVector> handle;
    std::vector<float> handleRadii;
    const int handleSteps = 14;
    for (int i = 0; i <= handleSteps; ++i) {
        double a = 3.14159265358979323846 * (0.5 + static_cast<double>(i) / handleSteps);
        handle.push_back({-0.42f + 0.2f * static_cast<float>(std::cos(a)), kBase + 0.32f + 0.18f * static_cast<float>(std::sin(a)), 0});
        handleRadii.push_back(0.035f);
    }
    addTube(g, handle, handleRadii);
}

TGLBaseSceneObject* TGLTeapot::NewCopy(TComponent* owner) const { return new TGLTeapot(owner); }

}  // namespace tv

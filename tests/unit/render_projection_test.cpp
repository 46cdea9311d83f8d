// Matrix helpers behind the projections and the screen conversions.
#include <gtest/gtest.h>

#include "platform/render/projection.h"

namespace tv {
namespace {

void expectVec(const TAffineVector& v, float x, float y, float z, float eps = 1e-4f) {
    EXPECT_NEAR(v.x, x, eps);
    EXPECT_NEAR(v.y, y, eps);
    EXPECT_NEAR(v.z, z, eps);
}

TEST(RenderProjection, InverseUndoesEachMatrixAndRefusesSingularOnes) {
    const TMatrix cases[] = {
        frustumMatrix(-1, 2, -0.5, 1, 0.5, 50),
        orthoMatrix(0, 320, 0, 240, -1, 1),
        infiniteFrustumMatrix(-1, 1, -1, 1, 1, 0.0001),
        lookAlongMatrix({1, 2, 3}, {0.3f, -1, 0.2f}, {0, 1, 0}),
    };
    for (const TMatrix& m : cases) {
        TMatrix inv;
        ASSERT_TRUE(invertMatrix(m, inv));
        TMatrix id = m * inv;
        for (int i = 0; i < 4; ++i)
            for (int j = 0; j < 4; ++j) EXPECT_NEAR(id[i][j], i == j ? 1 : 0, 1e-4) << i << "," << j;
    }
    TMatrix singular = TMatrix::identity();
    singular[2] = TVector{0, 0, 0, 0};
    TMatrix untouched = TMatrix::identity();
    EXPECT_FALSE(invertMatrix(singular, untouched));
    EXPECT_EQ(untouched, TMatrix::identity());
}

TEST(RenderProjection, ProjectAndUnprojectAreInverse) {
    const TMatrix view = lookAlongMatrix({0, 0, 5}, {0, 0, -1}, {0, 1, 0});
    const TMatrix proj = frustumMatrix(-0.5, 0.5, -0.375, 0.375, 1, 101);
    const TViewport vp{0, 0, 160, 120};
    TAffineVector win;
    ASSERT_TRUE(projectPoint({0, 0, 0}, view, proj, vp, win));
    expectVec(win, 80, 60, win.z);
    const TAffineVector points[] = {{0.3f, -0.2f, 1}, {-1, 1, -20}, {0, 0, 3.9f}};
    for (const TAffineVector& p : points) {
        TAffineVector w, back;
        ASSERT_TRUE(projectPoint(p, view, proj, vp, w));
        ASSERT_TRUE(unprojectPoint(w, view, proj, vp, back));
        expectVec(back, p.x, p.y, p.z, 2e-3f);
    }
    // The near plane is depth 0.
    TAffineVector nearPoint;
    ASSERT_TRUE(unprojectPoint({80, 60, 0}, view, proj, vp, nearPoint));
    expectVec(nearPoint, 0, 0, 4);
    TAffineVector none;
    EXPECT_FALSE(unprojectPoint({1, 1, 0}, view, proj, {0, 0, 0, 0}, none));
    EXPECT_FALSE(projectPoint({0, 0, 5}, view, proj, vp, none));  // at the eye: no image
}

TEST(RenderProjection, LookAlongStaysARotationWhenLookingAlongTheUpHint) {
    for (TAffineVector forward : {TAffineVector{0, 1, 0}, TAffineVector{0, -1, 0}, TAffineVector{0, 0, 0}}) {
        TMatrix m = lookAlongMatrix({0, 0, 0}, forward, {0, 1, 0});
        for (int i = 0; i < 3; ++i) {
            EXPECT_NEAR(length(m[i].xyz()), 1, 1e-5);
            EXPECT_TRUE(std::isfinite(m[i].x) && std::isfinite(m[i].y) && std::isfinite(m[i].z));
        }
    }
    // The forward direction maps to -z in eye space.
    TMatrix m = lookAlongMatrix({1, 0, 0}, {1, 0, 0}, {0, 1, 0});
    expectVec((TVector{3, 0, 0, 1} * m).xyz(), 0, 0, -2);
}

TEST(RenderProjection, RotationTurnsClockwiseSeenFromTheAxisTip) {
    expectVec(rotateAbout({1, 0, 0}, {0, 0, 1}, degToRad(90)), 0, -1, 0);
    expectVec(rotateAbout({1, 0, 0}, {0, 0, 1}, degToRad(-90)), 0, 1, 0);
    expectVec(rotateAbout({0, 0, 1}, {0, 0, 1}, 1.234), 0, 0, 1);
}

}  // namespace
}  // namespace tv

// The CPU geometry of every primitive: extents, normals that are unit length
// and point the way they should, front faces that agree with the normals, and
// tessellation counts kept within their limits.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>

#include "platform/core/error.h"
#include "platform/scene/primitives/cube.h"
#include "platform/scene/primitives/cylinder.h"
#include "platform/scene/primitives/disk.h"
#include "platform/scene/primitives/frustrum.h"
#include "platform/scene/primitives/plane.h"
#include "platform/scene/primitives/polyhedra.h"
#include "platform/scene/primitives/sphere.h"
#include "platform/scene/primitives/teapot.h"
#include "platform/scene/primitives/torus.h"

using namespace tv;

namespace {

// Every vertex finite, every normal of unit length, every triangle's front
// face on its normals' side, every index in range.
void expectWellFormed(const TPrimitiveGeometry& g) {
    ASSERT_GT(g.triangleCount(), 0u);
    ASSERT_EQ(g.normals.size(), g.vertexCount());
    ASSERT_EQ(g.texCoords.size(), g.vertexCount());
    for (size_t i = 0; i < g.vertexCount(); ++i) {
        const TAffineVector &v = g.vertices[i], &n = g.normals[i];
        ASSERT_TRUE(std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z)) << "vertex " << i;
        ASSERT_NEAR(length(n), 1, 1e-4f) << "normal " << i;
    }
    for (size_t i = 0; i < g.indices.size(); i += 3) {
        for (int k = 0; k < 3; ++k) ASSERT_LT(g.indices[i + k], g.vertexCount());
        const TAffineVector &a = g.vertices[g.indices[i]], &b = g.vertices[g.indices[i + 1]],
                            &c = g.vertices[g.indices[i + 2]];
        TAffineVector n = g.normals[g.indices[i]] + g.normals[g.indices[i + 1]] + g.normals[g.indices[i + 2]];
        ASSERT_FALSE(faceAgainstNormals(a, b, c, n)) << "triangle " << i / 3 << " faces against its normals";
    }
}

void expectExtents(const TPrimitiveGeometry& g, TAffineVector lo, TAffineVector hi, float eps = 1e-4f) {
    TAffineVector mn = g.minExtent(), mx = g.maxExtent();
    for (int k = 0; k < 3; ++k) {
        EXPECT_NEAR(mn[k], lo[k], eps) << "min " << k;
        EXPECT_NEAR(mx[k], hi[k], eps) << "max " << k;
    }
}

// Fraction of vertices whose normal points away from `centreOf(vertex)`.
float outwardShare(const TPrimitiveGeometry& g, const std::function<TAffineVector(const TAffineVector&)>& centreOf) {
    size_t out = 0, counted = 0;
    for (size_t i = 0; i < g.vertexCount(); ++i) {
        TAffineVector d = g.vertices[i] - centreOf(g.vertices[i]);
        if (length(d) < 1e-6f) continue;
        ++counted;
        if (dot(d, g.normals[i]) > 0) ++out;
    }
    return counted ? static_cast<float>(out) / static_cast<float>(counted) : 0;
}

TAffineVector origin(const TAffineVector&) { return {0, 0, 0}; }
TAffineVector onYAxis(const TAffineVector& v) { return {0, v.y, 0}; }

struct Solid {
    const char* name;
    std::function<std::unique_ptr<TGLSceneObject>()> make;
    TAffineVector lo, hi;
    std::function<TAffineVector(const TAffineVector&)> centre;  // null: no convexity check
};

}  // namespace

TEST(PrimitivesGeometry, DefaultsHaveTheirExtentsAndOutwardNormals) {
    const float r5 = 0.5f;
    const Solid solids[] = {
        {"cube", [] { return std::make_unique<TGLCube>(nullptr); }, {-r5, -r5, -r5}, {r5, r5, r5}, origin},
        {"plane", [] { return std::make_unique<TGLPlane>(nullptr); }, {-r5, -r5, 0}, {r5, r5, 0}, nullptr},
        {"sphere", [] { return std::make_unique<TGLSphere>(nullptr); }, {-r5, -r5, -r5}, {r5, r5, r5}, origin},
        {"cylinder", [] { return std::make_unique<TGLCylinder>(nullptr); }, {-r5, -r5, -r5}, {r5, r5, r5}, origin},
        {"cone", [] { return std::make_unique<TGLCone>(nullptr); }, {-r5, -r5, -r5}, {r5, r5, r5}, origin},
        {"annulus", [] { return std::make_unique<TGLAnnulus>(nullptr); }, {-r5, -r5, -r5}, {r5, r5, r5}, nullptr},
        {"torus", [] { return std::make_unique<TGLTorus>(nullptr); }, {-r5, -r5, -0.1f}, {r5, r5, 0.1f}, nullptr},
        {"disk", [] { return std::make_unique<TGLDisk>(nullptr); }, {-r5, -r5, 0}, {r5, r5, 0}, nullptr},
        {"frustrum", [] { return std::make_unique<TGLFrustrum>(nullptr); }, {-r5, 0, -r5}, {r5, r5, r5},
         [](const TAffineVector&) { return TAffineVector{0, 0.25f, 0}; }},
        {"icosahedron", [] { return std::make_unique<TGLIcosahedron>(nullptr); }, {-0.8507f, -0.8507f, -0.8507f},
         {0.8507f, 0.8507f, 0.8507f}, origin},
        {"dodecahedron", [] { return std::make_unique<TGLDodecahedron>(nullptr); }, {-0.9342f, -0.9342f, -0.9342f},
         {0.9342f, 0.9342f, 0.9342f}, origin},
        {"teapot", [] { return std::make_unique<TGLTeapot>(nullptr); }, {-0.655f, -0.4f, -0.5f}, {0.82f, 0.39f, 0.5f},
         nullptr},
    };
    for (const Solid& s : solids) {
        SCOPED_TRACE(s.name);
        auto obj = s.make();
        const TPrimitiveGeometry& g = obj->Geometry();
        expectWellFormed(g);
        expectExtents(g, s.lo, s.hi, 0.01f);
        if (s.centre) {
            EXPECT_EQ(outwardShare(g, s.centre), 1.0f);
        }
    }
}

TEST(PrimitivesGeometry, FlatShapesFaceTheirAxis) {
    TGLPlane plane(nullptr);
    TGLDisk disk(nullptr);
    for (const TPrimitiveGeometry* g : {&plane.Geometry(), &disk.Geometry()})
        for (const TAffineVector& n : g->normals) EXPECT_EQ(n, (TAffineVector{0, 0, 1}));
}

TEST(PrimitivesGeometry, InsideNormalsPointInward) {
    TGLCube cube(nullptr);
    cube.SetNormalDirection(TNormalDirection::ndInside);
    TGLSphere sphere(nullptr);
    sphere.SetNormalDirection(TNormalDirection::ndInside);
    TGLFrustrum frustrum(nullptr);
    frustrum.SetNormalDirection(TNormalDirection::ndInside);
    expectWellFormed(cube.Geometry());
    expectWellFormed(sphere.Geometry());
    EXPECT_EQ(outwardShare(cube.Geometry(), origin), 0.0f);
    EXPECT_EQ(outwardShare(sphere.Geometry(), origin), 0.0f);
    EXPECT_EQ(outwardShare(frustrum.Geometry(), [](const TAffineVector&) { return TAffineVector{0, 0.25f, 0}; }),
              0.0f);
}

TEST(PrimitivesGeometry, CurvedWallsLeanWithTheirSlope) {
    // A cone's side normals tilt up by atan(r / h); the annulus's inner wall
    // faces the axis and its outer wall faces away.
    TGLCone cone(nullptr);
    cone.SetPart(TConePart::coBottom, false);
    for (const TAffineVector& n : cone.Geometry().normals) EXPECT_NEAR(n.y, 0.5f / std::sqrt(1.25f), 1e-5f);

    TGLAnnulus annulus(nullptr);
    annulus.SetPart(TAnnulusPart::anTop, false);
    annulus.SetPart(TAnnulusPart::anBottom, false);
    const TPrimitiveGeometry& g = annulus.Geometry();
    expectWellFormed(g);
    for (size_t i = 0; i < g.vertexCount(); ++i) {
        TAffineVector radial = g.vertices[i] - onYAxis(g.vertices[i]);
        bool outerWall = length(radial) > 0.4f;
        EXPECT_EQ(dot(radial, g.normals[i]) > 0, outerWall) << i;
    }
}

TEST(PrimitivesGeometry, SizesScaleTheExtents) {
    TGLCube cube(nullptr);
    cube.SetCubeWidth(2);
    cube.SetCubeHeight(4);
    cube.SetCubeDepth(6);
    expectExtents(cube.Geometry(), {-1, -2, -3}, {1, 2, 3});

    TGLCylinder cylinder(nullptr);
    cylinder.SetHeight(3);
    cylinder.SetBottomRadius(2);
    cylinder.SetTopRadius(1);
    expectExtents(cylinder.Geometry(), {-2, -1.5f, -2}, {2, 1.5f, 2});
    cylinder.SetAlignment(TCylinderAlignment::caBottom);
    expectExtents(cylinder.Geometry(), {-2, 0, -2}, {2, 3, 2});

    TGLTorus torus(nullptr);
    torus.SetMajorRadius(1);
    torus.SetMinorRadius(0.25f);
    torus.SetRings(24);  // multiples of 4 put vertices on the axes
    torus.SetSides(16);
    expectExtents(torus.Geometry(), {-1.25f, -1.25f, -0.25f}, {1.25f, 1.25f, 0.25f}, 1e-3f);
}

TEST(PrimitivesGeometry, SphereBandsFollowTheirAngleLimits) {
    TGLSphere s(nullptr);
    s.SetRadius(1);
    s.SetAngleLimits(0, 90, 45, 0);
    const TPrimitiveGeometry& g = s.Geometry();
    expectWellFormed(g);
    for (const TAffineVector& v : g.vertices) {
        EXPECT_GE(v.x, -1e-6f);  // longitudes 0..90 lie on +X, +Z
        EXPECT_GE(v.z, -1e-6f);
        EXPECT_GE(v.y, -1e-6f);
        EXPECT_LE(v.y, std::sqrt(0.5f) + 1e-5f);
    }
}

TEST(PrimitivesGeometry, SphereKeepsStartNotAboveStop) {
    TGLSphere s(nullptr);
    s.SetAngleLimits(0, 90, 90, -90);
    s.SetAngleLimits(180, 270, 45, -45);  // start above the old stop: stop goes first
    EXPECT_EQ(s.Start(), 180);
    EXPECT_EQ(s.Stop(), 270);
    EXPECT_EQ(s.Top(), 45);
    EXPECT_EQ(s.Bottom(), -45);
    s.SetAngleLimits(0, 10, -30, 60);  // Top below Bottom is allowed
    EXPECT_EQ(s.Top(), -30);
    EXPECT_EQ(s.Bottom(), 60);
    EXPECT_THROW(s.SetAngleLimits(200, 100, 0, 0), EngineError);  // refused whole
    EXPECT_EQ(s.Start(), 0);
    EXPECT_EQ(s.Stop(), 10);
    EXPECT_THROW(s.SetStart(20), EngineError);
    s.SetAngleLimits(-50, 999, 500, -500);  // outside the domain: clamped
    EXPECT_EQ(s.Start(), 0);
    EXPECT_EQ(s.Stop(), 360);
    EXPECT_EQ(s.Top(), 90);
    EXPECT_EQ(s.Bottom(), -90);
}

TEST(PrimitivesGeometry, CountsStayWithinTheirLimits) {
    struct Case {
        const char* name;
        std::function<int(long long)> setAndGet;
        long long value;
        int expected;
    };
    TGLSphere sphere(nullptr);
    TGLTorus torus(nullptr);
    TGLPlane plane(nullptr);
    TGLDisk disk(nullptr);
    TGLCylinder cyl(nullptr);
    const Case cases[] = {
        {"sphere slices 0", [&](long long n) { sphere.SetSlices(n); return sphere.Slices(); }, 0, 1},
        {"sphere stacks -3", [&](long long n) { sphere.SetStacks(n); return sphere.Stacks(); }, -3, 1},
        {"sphere slices huge", [&](long long n) { sphere.SetSlices(n); return sphere.Slices(); }, 1000000000, kMaxTessellation},
        {"torus rings 1", [&](long long n) { torus.SetRings(n); return torus.Rings(); }, 1, 2},
        {"torus sides 1", [&](long long n) { torus.SetSides(n); return torus.Sides(); }, 1, 3},
        {"torus sides -1", [&](long long n) { torus.SetSides(n); return torus.Sides(); }, -1, 3},
        {"plane tiles -5", [&](long long n) { plane.SetXTiles(n); return plane.XTiles(); }, -5, 1},
        {"disk loops 0", [&](long long n) { disk.SetLoops(n); return disk.Loops(); }, 0, 1},
        {"disk slices 0", [&](long long n) { disk.SetSlices(n); return disk.Slices(); }, 0, 1},
        {"cylinder stacks 0", [&](long long n) { cyl.SetStacks(n); return cyl.Stacks(); }, 0, 1},
        {"cylinder loops 5", [&](long long n) { cyl.SetLoops(n); return cyl.Loops(); }, 5, 5},
        {"cylinder loops 0 ignored", [&](long long n) { cyl.SetLoops(n); return cyl.Loops(); }, 0, 5},
    };
    for (const Case& c : cases) EXPECT_EQ(c.setAndGet(c.value), c.expected) << c.name;
    // The smallest counts still build closed, well-formed geometry.
    sphere.SetSlices(1);
    expectWellFormed(sphere.Geometry());
    expectWellFormed(torus.Geometry());
}

TEST(PrimitivesGeometry, PlaneStylesShapeTheGridAndTexture) {
    TGLPlane p(nullptr);
    p.SetXTiles(3);
    p.SetYTiles(2);
    // One quad with the texture repeated 3 x 2 times.
    EXPECT_EQ(p.Geometry().triangleCount(), 2u);
    EXPECT_FLOAT_EQ(p.Geometry().texCoords.back().s, 3);
    EXPECT_FLOAT_EQ(p.Geometry().texCoords.back().t, 2);
    // A grid of 3 x 2 cells, the texture once per cell.
    p.SetStyle(TPlaneStyles{TPlaneStyle::psTileTexture});
    EXPECT_EQ(p.Geometry().triangleCount(), 12u);
    EXPECT_FLOAT_EQ(p.Geometry().texCoords[1].s, 1);
    EXPECT_FLOAT_EQ(p.Geometry().texCoords.back().s, 3);
}

TEST(PrimitivesGeometry, FrustrumKeepsHeightBelowTheApex) {
    TGLFrustrum f(nullptr);
    f.SetApexHeight(0.5f);
    f.SetHeight(2);  // raises the apex
    EXPECT_EQ(f.Height(), 2);
    EXPECT_EQ(f.ApexHeight(), 2);
    f.SetApexHeight(1);  // lowers the height
    EXPECT_EQ(f.Height(), 1);
    f.SetBaseWidth(-3);  // ignored
    f.SetHeight(-1);
    EXPECT_EQ(f.BaseWidth(), 1);
    EXPECT_EQ(f.Height(), 1);
    // Cut at the apex: the top collapses to a point and still draws cleanly.
    expectWellFormed(f.Geometry());
    expectExtents(f.Geometry(), {-0.5f, 0, -0.5f}, {0.5f, 1, 0.5f});
    // A shorter cut: the sloped sides lean inward, their normals upward.
    f.SetApexHeight(2);
    f.SetPart(TFrustrumPart::fpTop, false);
    f.SetPart(TFrustrumPart::fpBottom, false);
    for (const TAffineVector& n : f.Geometry().normals) EXPECT_NEAR(n.y, 1 / std::sqrt(17.0f), 1e-5f);
}

TEST(PrimitivesGeometry, NonFiniteSizesAreRefusedAndKeepTheShape) {
    TGLSphere s(nullptr);
    TGLCube c(nullptr);
    TGLDisk d(nullptr);
    for (float bad : {NAN, INFINITY, -INFINITY}) {
        EXPECT_THROW(s.SetRadius(bad), EngineError);
        EXPECT_THROW(c.SetCubeWidth(bad), EngineError);
        EXPECT_THROW(d.SetSweepAngle(bad), EngineError);
    }
    EXPECT_EQ(s.Radius(), 0.5f);
    EXPECT_EQ(c.CubeWidth(), 1);
    expectWellFormed(s.Geometry());
    // The largest finite sizes still give finite vertices and unit normals.
    TGLCone cone(nullptr);
    cone.SetBottomRadius(3e38f);
    cone.SetHeight(3e38f);
    expectWellFormed(cone.Geometry());
    d.SetSweepAngle(3e38f);
    d.SetStartAngle(-3e38f);
    expectWellFormed(d.Geometry());
}

TEST(PrimitivesGeometry, GeometryIsRebuiltOnlyAfterAChange) {
    TGLSphere s(nullptr);
    const TPrimitiveGeometry* first = &s.Geometry();
    size_t n = first->vertexCount();
    EXPECT_EQ(&s.Geometry(), first);
    EXPECT_EQ(n, 17u * 17u);
    s.SetSlices(4);
    s.SetStacks(2);
    EXPECT_EQ(s.Geometry().vertexCount(), 5u * 3u);
}

TEST(PrimitivesGeometry, PolyhedraHaveTheirFaces) {
    TGLIcosahedron ico(nullptr);
    TGLDodecahedron dodeca(nullptr);
    EXPECT_EQ(ico.Geometry().triangleCount(), 20u);
    EXPECT_EQ(dodeca.Geometry().triangleCount(), 12u * 3u);  // pentagons as fans
    // Every corner lies on the unit sphere.
    for (const TPrimitiveGeometry* g : {&ico.Geometry(), &dodeca.Geometry()})
        for (const TAffineVector& v : g->vertices) EXPECT_NEAR(length(v), 1, 1e-5f);
}

TEST(PrimitivesGeometry, BoundingRadiusFollowsTheGeometry) {
    TGLCube cube(nullptr);
    EXPECT_NEAR(cube.BoundingSphereRadius(), std::sqrt(0.75f), 1e-5f);
    cube.SetCubeWidth(4);
    EXPECT_NEAR(cube.BoundingSphereRadius(), std::sqrt(4.5f), 1e-5f);
}

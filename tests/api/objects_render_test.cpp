// Scene objects in rendered frames (run under a display, e.g. xvfb-run):
// primitives' places and sizes, normals and light styles, dummy cubes
// (wire cube, amalgamation, camera modes), library materials and bad
// numbers, all read back through the exports as a host would.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include <unistd.h>

#include "tests/support/bmp_file.h"
#include "tests/support/viewer_frame.h"
#include "torvane.h"

namespace {

constexpr int W = 160, H = 120;
constexpr double kBlue = 16711680;  // 0x00FF0000
constexpr double kRed = 255;
constexpr double kWhite = 16777215;
const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();

using tv::test::brightness;
using tv::test::lastError;
using tv::test::Rgb;
using tv::test::rgb;
using tv::test::writeSolidBmp;

using Point = std::array<double, 3>;

// A circle of the plane y = 0, finely sampled.
std::vector<Point> circle(double cx, double cz, double r) {
    std::vector<Point> pts;
    for (int i = 0; i < 720; ++i) {
        double a = i * 3.14159265358979323846 / 360;
        pts.push_back({cx + r * std::cos(a), 0, cz + r * std::sin(a)});
    }
    return pts;
}

// A new engine for each test with a viewer, unlit, and a camera at (0, 0, 5)
// looking down -Z at the origin.
class ObjectsFrame : public tv::test::ViewerFrameTest {
protected:
    ObjectsFrame() : ViewerFrameTest(W, H) {}
    // Lighting from the scene's lights only: no ambient light at all.
    void lightingOn() {
        ASSERT_EQ(ViewerSetLighting(viewer, 1), 1.0);
        ASSERT_EQ(ViewerSetAmbientColor(viewer, 0), 1.0);
    }
    double centre() { return pixel(W / 2, H / 2); }
    // First and last column of the middle row that are not background;
    // {-1, -1} when the whole row is.
    std::pair<int, int> rowExtent() {
        int first = -1, last = -1;
        for (int x = 0; x < W; ++x)
            if (pixel(x, H / 2) != kBlue) {
                if (first < 0) first = x;
                last = x;
            }
        return {first, last};
    }
    // Screen x of a world point (continuous; pixel i spans i .. i + 1).
    double screenX(const Point& p) { return ViewerWorldToScreen(viewer, p[0], p[1], p[2], 0); }
    // A coarse picture of the whole frame, for comparing renders.
    std::vector<double> snapshot() {
        std::vector<double> s;
        for (int y = 1; y <= H; y += 3)
            for (int x = 0; x < W; x += 2) s.push_back(pixel(x, y));
        return s;
    }
};

// --- primitives --------------------------------------------------------------

TEST_F(ObjectsFrame, EachPrimitiveShowsWhereAndAsLargeAsItsGeometry) {
    // The middle row is the plane y = 0, which holds the eye: the silhouette
    // along it is where the object's section by that plane projects widest.
    struct Case {
        const char* what;
        std::function<double()> create;
        std::vector<Point> section;
        double centreDistance;  // 0: a hole at the centre
        double slack;           // pixels
    };
    const Case cases[] = {
        {"cube", [] { return CubeCreate(1.2, 1, 0.6, 0); },
         {{-0.6, 0, 0.3}, {0.6, 0, 0.3}, {-0.6, 0, -0.3}, {0.6, 0, -0.3}}, 4.7, 1.5},
        {"plane", [] { return PlaneCreate(1, 1.6, 1, 1, 1, 0); }, {{-0.8, 0, 0}, {0.8, 0, 0}}, 5, 1.5},
        {"grid plane", [] { return PlaneCreate(0, 1.6, 1, 3, 2, 0); }, {{-0.8, 0, 0}, {0.8, 0, 0}}, 5, 1.5},
        {"sphere", [] { return SphereCreate(0.9, 64, 32, 0); }, circle(0, 0, 0.9), 4.1, 1.5},
        {"back half of a sphere: its inside", [] {
             double h = SphereCreate(0.9, 64, 32, 0);
             SphereSetAngleLimits(h, 90, 270, 90, -90);
             return h;
         },
         [] {
             std::vector<Point> s = circle(0, 0, 0.9);
             s.erase(std::remove_if(s.begin(), s.end(), [](const Point& p) { return p[2] > 0; }), s.end());
             return s;
         }(),
         5.9, 1.5},
        {"scaled cube", [] {
             double h = CubeCreate(1, 1, 1, 0);
             ObjectSetScale(h, 1.5, 1, 0.5);
             return h;
         },
         {{-0.75, 0, 0.25}, {0.75, 0, 0.25}, {-0.75, 0, -0.25}, {0.75, 0, -0.25}}, 4.75, 1.5},
        {"turned cube", [] {
             double h = CubeCreate(1.2, 1, 0.6, 0);
             ObjectRotate(h, 0, 90, 0);
             return h;
         },
         {{-0.3, 0, 0.6}, {0.3, 0, 0.6}, {-0.3, 0, -0.6}, {0.3, 0, -0.6}}, 4.4, 1.5},
        {"cube under a moved, scaled parent", [] {
             double parent = DummycubeCreate(0);
             ObjectSetPosition(parent, 0.3, 0, 0);
             ObjectSetScale(parent, 2, 2, 2);
             return CubeCreate(0.5, 0.5, 0.5, parent);
         },
         {{-0.2, 0, 0.5}, {0.8, 0, 0.5}, {-0.2, 0, -0.5}, {0.8, 0, -0.5}}, 4.5, 1.5},
        {"cylinder, bottom wider", [] {
             double h = CylinderCreate(0.4, 0.8, 2, 64, 1, 1, 0);
             ObjectSetPosition(h, 0, -0.5, 0);  // the row cuts it at local y 0.5
             return h;
         },
         circle(0, 0, 0.5), 4.5, 1.5},
        {"cone", [] { return ConeCreate(1, 2, 64, 4, 1, 0); }, circle(0, 0, 0.5), 4.5, 1.5},
        {"annulus", [] { return AnnulusCreate(0.3, 0.7, 1, 64, 1, 1, 0); }, circle(0, 0, 0.7), 4.3, 1.5},
        {"torus", [] { return TorusCreate(0.15, 0.6, 96, 32, 0); },
         [] {
             std::vector<Point> s = circle(0.6, 0, 0.15), left = circle(-0.6, 0, 0.15);
             s.insert(s.end(), left.begin(), left.end());
             return s;
         }(),
         0, 1.5},
        {"disk with a hole", [] { return DiskCreate(0.3, 0.9, 0, 360, 2, 64, 0); }, {{-0.9, 0, 0}, {0.9, 0, 0}}, 0,
         1.5},
        {"frustrum", [] {
             double h = FrustrumCreate(1, 1, 2, 1, 0);
             ObjectSetPosition(h, 0, -0.5, 0);  // cut half way up: 3/4 of the base
             return h;
         },
         {{-0.375, 0, 0.375}, {0.375, 0, 0.375}, {-0.375, 0, -0.375}, {0.375, 0, -0.375}}, 4.625, 1.5},
        // Radius 1: the vertices (+-phi, 0, +-1) and (0, +-1, phi) normalised.
        {"icosahedron", [] { return IcosahedronCreate(0); },
         {{-0.8507, 0, 0.5257}, {0.8507, 0, 0.5257}, {-0.8507, 0, -0.5257}, {0.8507, 0, -0.5257}}, 4.1493, 1.5},
        // Radius 1: the dual's vertices (+-1/phi, 0, +-phi) / sqrt 3, and the
        // middles (+-phi, 0, 0) / sqrt 3 of the edges crossing y = 0; the
        // edge between them crosses the axis.
        {"dodecahedron", [] { return DodecahedronCreate(0); },
         {{-0.9342, 0, 0}, {0.9342, 0, 0}, {-0.3568, 0, 0.9342}, {0.3568, 0, 0.9342}}, 4.0658, 1.5},
        // The handle's far side on the left, the spout on the right.
        {"teapot", [] { return TeapotCreate(0); }, {{-0.63, 0, 0}, {0.74, 0, 0}}, 4.524, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        restartEngine();
        ASSERT_NE(c.create(), 0.0) << lastError();
        render();
        if (!drawing()) GTEST_SKIP() << "no OpenGL for the viewer";
        if (c.centreDistance > 0) {
            EXPECT_NE(centre(), kBlue);
            EXPECT_NEAR(ViewerPixelToDistance(viewer, W / 2, H / 2), c.centreDistance, 0.03);
        } else {
            EXPECT_EQ(centre(), kBlue);
        }
        double lo = 1e9, hi = -1e9;
        for (const Point& p : c.section) {
            lo = std::min(lo, screenX(p));
            hi = std::max(hi, screenX(p));
        }
        auto [first, last] = rowExtent();
        EXPECT_NEAR(first, lo - 0.5, c.slack) << "left edge";
        EXPECT_NEAR(last, hi - 0.5, c.slack) << "right edge";
        // Nothing stray above or below: the corners stay background.
        EXPECT_EQ(pixel(0, 1), kBlue);
        EXPECT_EQ(pixel(W - 1, H), kBlue);
    }
}

TEST_F(ObjectsFrame, InsideNormalsLightTheInsideOfACube) {
    // A light next to the eye; the face seen is lit only when its normals
    // point toward the eye.
    struct Case {
        const char* what;
        double cameraZ, size, normals;
        bool lit;
    };
    const Case cases[] = {
        {"outside, outward normals", 5, 1, 0, true},
        {"outside, inward normals", 5, 1, 1, false},
        {"inside, inward normals", 0, 8, 1, true},
        {"inside, outward normals", 0, 8, 0, false},
        {"inside, code 2 changes nothing", 0, 8, 2, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        restartEngine();
        lightingOn();
        ObjectSetPosition(camera, 0, 0, c.cameraZ);
        const double light = LightCreate(1, 0);
        ObjectSetPosition(light, 0, 0, c.cameraZ);
        const double cube = CubeCreate(c.size, c.size, c.size, 0);
        ASSERT_EQ(CubeSetNormalDirection(cube, c.normals), 1.0);
        render();
        if (!drawing()) GTEST_SKIP() << "no OpenGL for the viewer";
        ASSERT_NE(centre(), kBlue);
        // Lit per vertex: the far wall's corners see the light at 55 degrees.
        if (c.lit)
            EXPECT_GT(brightness(centre()), 100);
        else
            EXPECT_LT(brightness(centre()), 20);
    }
}

// --- lights ------------------------------------------------------------------

TEST_F(ObjectsFrame, EachLightStyleLightsWhatItShouldAndNoMore) {
    // The lit target: a grid plane facing the camera (+Z), filling the frame,
    // with a vertex at its centre so that per-vertex lighting samples there.
    struct Case {
        const char* what;
        std::function<void()> setup;
        bool lit;
    };
    const Case cases[] = {
        {"omni in front", [] { ObjectSetPosition(LightCreate(1, 0), 0, 0, 5); }, true},
        {"omni behind the face", [] { ObjectSetPosition(LightCreate(1, 0), 0, 0, -5); }, false},
        {"spot without a cone lights all round",
         [] { ObjectSetPosition(LightCreate(0, 0), 0, 0, 5); }, true},
        {"spot cone pointing down, away from the face",
         [] {
             double l = LightCreate(0, 0);
             ObjectSetPosition(l, 0, 0, 5);
             LightSetSpotCutoff(l, 30);
         },
         false},
        {"spot cone turned onto the face",
         [] {
             double l = LightCreate(0, 0);
             ObjectSetPosition(l, 0, 0, 5);
             LightSetSpotCutoff(l, 30);
             LightSetSpotDirection(l, 0, 0, -1);
         },
         true},
        {"turning a spot light does not turn its cone",
         [] {
             double l = LightCreate(0, 0);
             ObjectSetPosition(l, 0, 0, 5);
             LightSetSpotCutoff(l, 30);
             ObjectRotate(l, -90, 0, 0);
         },
         false},
        {"parallel by default comes from below", [] { LightCreate(2, 0); }, false},
        {"parallel toward +Z lights from any place",
         [] {
             double l = LightCreate(2, 0);
             ObjectSetPosition(l, 0, 0, -10);  // behind the face: no matter
             LightSetSpotDirection(l, 0, 0, 1);
         },
         true},
        {"parallel turned by its own matrix", [] { ObjectRotate(LightCreate(2, 0), 90, 0, 0); }, true},
        {"parallel turned by its parent",
         [] {
             double parent = DummycubeCreate(0);
             ObjectRotate(parent, 90, 0, 0);
             LightCreate(2, parent);
         },
         true},
        {"style changed to parallel afterwards",
         [] {
             double l = LightCreate(1, 0);
             ObjectSetPosition(l, 0, 0, 5);
             LightSetStyle(l, 2);
         },
         false},
        {"not shining",
         [] {
             double l = LightCreate(1, 0);
             ObjectSetPosition(l, 0, 0, 5);
             LightSetShining(l, 0);
         },
         false},
        {"shining again",
         [] {
             double l = LightCreate(1, 0);
             ObjectSetPosition(l, 0, 0, 5);
             LightSetShining(l, 0);
             LightSetShining(l, 1);
         },
         true},
        {"quadratic attenuation over a distance of 5",
         [] {
             double l = LightCreate(1, 0);
             ObjectSetPosition(l, 0, 0, 5);
             LightSetAttenuation(l, 0, 0, 1);
         },
         false},
        {"a ninth light has no slot",
         [] {
             for (int i = 0; i < 8; ++i) ObjectSetPosition(LightCreate(1, 0), 0, 0, -5);
             ObjectSetPosition(LightCreate(1, 0), 0, 0, 5);
         },
         false},
        {"and gets none when the others stop shining",
         [] {
             std::vector<double> first;
             for (int i = 0; i < 8; ++i) first.push_back(LightCreate(1, 0));
             ObjectSetPosition(LightCreate(1, 0), 0, 0, 5);
             for (double l : first) LightSetShining(l, 0);
         },
         false},
        {"the eighth light still has one",
         [] {
             for (int i = 0; i < 7; ++i) ObjectSetPosition(LightCreate(1, 0), 0, 0, -5);
             ObjectSetPosition(LightCreate(1, 0), 0, 0, 5);
         },
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        restartEngine();
        lightingOn();
        ASSERT_NE(PlaneCreate(0, 4, 4, 16, 16, 0), 0.0) << lastError();
        c.setup();
        render();
        if (!drawing()) GTEST_SKIP() << "no OpenGL for the viewer";
        ASSERT_NE(centre(), kBlue);
        if (c.lit)
            EXPECT_GT(brightness(centre()), 150);
        else
            EXPECT_LT(brightness(centre()), 20);
    }
}

TEST_F(ObjectsFrame, LightColoursReachTheFrame) {
    lightingOn();
    PlaneCreate(0, 4, 4, 16, 16, 0);
    const double l = LightCreate(1, 0);
    ObjectSetPosition(l, 0, 0, 5);
    LightSetDiffuseColor(l, kRed);
    render();
    if (!drawing()) GTEST_SKIP() << "no OpenGL for the viewer";
    Rgb red = rgb(centre());
    EXPECT_GT(red.r, 150);
    EXPECT_EQ(red.g, 0);
    EXPECT_EQ(red.b, 0);
    // Ambient alone (the face turned away from the diffuse light) still shows.
    ObjectSetPosition(l, 0, 0, -5);
    LightSetAmbientColor(l, 65280);  // green
    render();
    Rgb green = rgb(centre());
    EXPECT_EQ(green.r, 0);
    EXPECT_GT(green.g, 20);
}

// --- dummy cubes -------------------------------------------------------------

// Whether the middle row shows `colour` within two pixels of world point p.
::testing::AssertionResult lineNear(double viewer, const Point& p, double colour) {
    const int x = int(std::floor(ViewerWorldToScreen(viewer, p[0], p[1], p[2], 0)));
    for (int dx = -2; dx <= 2; ++dx)
        if (x + dx >= 0 && x + dx < W && ViewerGetPixelColor(viewer, x + dx, H / 2) == colour)
            return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "no line of " << colour << " near column " << x;
}

TEST_F(ObjectsFrame, VisibleDummyCubeDrawsItsWireCubeOnly) {
    const double dc = DummycubeCreate(0);
    render();
    if (!drawing()) GTEST_SKIP() << "no OpenGL for the viewer";
    EXPECT_EQ(rowExtent(), std::make_pair(-1, -1)) << "invisible by default";

    ASSERT_EQ(DummycubeSetVisible(dc, 1), 1.0);
    render();
    // The front vertical edges, white; the middle of the faces stays empty.
    EXPECT_TRUE(lineNear(viewer, {0.5, 0, 0.5}, kWhite));
    EXPECT_TRUE(lineNear(viewer, {-0.5, 0, 0.5}, kWhite));
    EXPECT_EQ(centre(), kBlue);

    DummycubeSetEdgeColor(dc, kRed);
    DummycubeSetCubeSize(dc, 1.4);
    render();
    EXPECT_TRUE(lineNear(viewer, {0.7, 0, 0.7}, kRed));
    EXPECT_FALSE(lineNear(viewer, {0.5, 0, 0.5}, kRed));

    // Lighting does not dim the wire cube.
    lightingOn();
    render();
    EXPECT_TRUE(lineNear(viewer, {0.7, 0, 0.7}, kRed));

    // Children show whether the cube itself is drawn or not.
    DummycubeSetVisible(dc, 0);
    CubeCreate(0.5, 0.5, 0.5, dc);
    ViewerSetLighting(viewer, 0);
    render();
    EXPECT_NE(centre(), kBlue);
    EXPECT_FALSE(lineNear(viewer, {0.7, 0, 0.7}, kRed));
}

class Amalgamation : public ObjectsFrame {
protected:
    // A lit group: a visible dummy cube holding a cube, a sphere with a
    // child of its own, and a light of the scene shining on them.
    void build() {
        lightingOn();
        ObjectSetPosition(LightCreate(1, 0), 1, 2, 5);
        group = DummycubeCreate(0);
        DummycubeSetCubeSize(group, 2.4);
        ObjectRotate(group, 0, 20, 0);
        const double cube = CubeCreate(0.8, 0.8, 0.8, group);
        ObjectSetPosition(cube, -0.7, 0, 0);
        const double sphere = SphereCreate(0.5, 24, 16, group);
        ObjectSetPosition(sphere, 0.7, 0.3, 0);
        ObjectSetPosition(CubeCreate(0.3, 0.3, 0.3, sphere), 0, 0.6, 0);
    }
    // The same frame drawn without the compiled list.
    std::vector<double> plainPicture() {
        DummycubeAmalgamate(group, 0);
        render();
        std::vector<double> s = snapshot();
        DummycubeAmalgamate(group, 1);
        return s;
    }
    double group = 0;
};

TEST_F(Amalgamation, DrawsTheSamePictureAndFollowsNewChildren) {
    build();
    render();
    if (!drawing()) GTEST_SKIP() << "no OpenGL for the viewer";
    const std::vector<double> plain = snapshot();
    ASSERT_NE(std::count(plain.begin(), plain.end(), kBlue), std::ptrdiff_t(plain.size()));

    ASSERT_EQ(DummycubeAmalgamate(group, 1), 1.0);
    render();
    EXPECT_EQ(snapshot(), plain) << "compiling";
    render();
    EXPECT_EQ(snapshot(), plain) << "replaying";

    // A child added after the list was compiled shows at the next render.
    const double late = CubeCreate(0.4, 0.4, 0.4, group);
    ObjectSetPosition(late, 0, -0.9, 0);
    render();
    const std::vector<double> grown = snapshot();
    EXPECT_NE(grown, plain);
    EXPECT_EQ(grown, plainPicture());
    // So does a grandchild added below a child.
    ObjectSetPosition(SphereCreate(0.2, 12, 8, late), 0.4, 0, 0);
    render();
    const std::vector<double> deeper = snapshot();
    EXPECT_NE(deeper, grown);
    EXPECT_EQ(deeper, plainPicture());
}

TEST_F(Amalgamation, FollowsTheWireCubesOwnSettings) {
    build();
    DummycubeSetVisible(group, 0);
    ASSERT_EQ(DummycubeAmalgamate(group, 1), 1.0);
    render();
    if (!drawing()) GTEST_SKIP() << "no OpenGL for the viewer";
    struct Case {
        const char* what;
        std::function<void()> change;
    };
    const Case cases[] = {
        {"shown", [&] { DummycubeSetVisible(group, 1); }},
        {"coloured", [&] { DummycubeSetEdgeColor(group, kRed); }},
        {"resized", [&] { DummycubeSetCubeSize(group, 1.8); }},
        {"hidden", [&] { DummycubeSetVisible(group, 0); }},
    };
    std::vector<double> before = snapshot();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.change();
        render();
        const std::vector<double> now = snapshot();
        EXPECT_NE(now, before);
        EXPECT_EQ(now, plainPicture());
        before = now;
    }
}

// Disabled until the picking pass names the objects inside a compiled group:
// today every hit there is reported as the group's dummy cube.
TEST_F(Amalgamation, PickingStillFindsEachObject) {
    // Front to back: a small cube of its own before the group's cube.
    group = DummycubeCreate(0);
    const double inGroup = CubeCreate(1, 1, 1, group);
    const double grandchild = CubeCreate(0.4, 0.4, 0.4, inGroup);
    ObjectSetPosition(grandchild, 0, 0, 0.7);
    ObjectSetPosition(CubeCreate(0.2, 0.2, 0.2, 0), 1.5, 0, 0);  // elsewhere
    render();
    if (!drawing()) GTEST_SKIP() << "no OpenGL for the viewer";
    const int cx = W / 2, cy = H / 2;
    const double plain[2] = {ViewerGetPickedObjectsList(viewer, cx - 1, cy - 1, cx + 1, cy + 1, 8, 0),
                             ViewerGetPickedObjectsList(viewer, cx - 1, cy - 1, cx + 1, cy + 1, 8, 1)};
    ASSERT_EQ(plain[0], grandchild);
    ASSERT_EQ(plain[1], inGroup);
    ASSERT_EQ(DummycubeAmalgamate(group, 1), 1.0);
    render();
    EXPECT_EQ(ViewerGetPickedObjectsList(viewer, cx - 1, cy - 1, cx + 1, cy + 1, 8, 0), grandchild);
    EXPECT_EQ(ViewerGetPickedObjectsList(viewer, cx - 1, cy - 1, cx + 1, cy + 1, 8, 1), inGroup);
}

TEST_F(ObjectsFrame, CameraModesKeepTheGroupInPlaceBeforeTheCamera) {
    // A unit cube held by a dummy cube under a parent; the camera then moves,
    // the parent moves, and the camera turns.
    struct Case {
        const char* what;
        double mode;
        Point child;
        double distance;  // from the eye to the cube's front, at the centre
        bool afterCameraMove, afterParentMove, afterCameraTurn;
    };
    const Case cases[] = {
        {"ordinary", 0, {0, 0, 0}, 4.5, false, false, false},
        {"at the camera's position", 1, {0, 0, -3}, 2.5, true, true, false},
        {"in the camera's frame", 2, {0, 0, 3}, 2.5, true, true, true},
        {"code 1.5 matches nothing", 1.5, {0, 0, 0}, 4.5, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        restartEngine();
        const double parent = DummycubeCreate(0);
        const double holder = DummycubeCreate(parent);
        ASSERT_EQ(DummycubeSetCameraMode(holder, c.mode), 1.0);
        ObjectSetPosition(CubeCreate(1, 1, 1, holder), c.child[0], c.child[1], c.child[2]);
        render();
        if (!drawing()) GTEST_SKIP() << "no OpenGL for the viewer";
        ASSERT_NE(centre(), kBlue);
        EXPECT_NEAR(ViewerPixelToDistance(viewer, W / 2, H / 2), c.distance, 0.02);
        const auto extent = rowExtent();

        auto inPlace = [&] {
            render();
            return centre() != kBlue && std::abs(ViewerPixelToDistance(viewer, W / 2, H / 2) - c.distance) < 0.02 &&
                   rowExtent() == extent;
        };
        ObjectSetPosition(camera, 0.6, -0.4, 6);
        EXPECT_EQ(inPlace(), c.afterCameraMove) << "camera moved";
        ObjectSetPosition(parent, 0.5, 0.5, 1);
        EXPECT_EQ(inPlace(), c.afterParentMove) << "parent moved";
        ObjectRotate(camera, 0, 25, 0);
        EXPECT_EQ(inPlace(), c.afterCameraTurn) << "camera turned";
    }
}

TEST_F(ObjectsFrame, ChildrenOfTheCameraTravelWithIt) {
    // The camera's local +Z is its direction: 3 ahead of it.
    ObjectSetPosition(CubeCreate(1, 1, 1, camera), 0, 0, 3);
    render();
    if (!drawing()) GTEST_SKIP() << "no OpenGL for the viewer";
    const auto extent = rowExtent();
    ASSERT_NE(extent.first, -1);
    for (int step = 0; step < 3; ++step) {
        SCOPED_TRACE(step);
        if (step == 1) ObjectSetPosition(camera, -3, 2, 9);
        if (step == 2) ObjectRotate(camera, 15, 40, 25);
        render();
        EXPECT_NEAR(ViewerPixelToDistance(viewer, W / 2, H / 2), 2.5, 0.02);
        if (step < 2) {
            EXPECT_EQ(rowExtent(), extent);
        }
    }
}

TEST_F(ObjectsFrame, CameraFrameModeHasItsYAxisDownTheScreen) {
    const double holder = DummycubeCreate(0);
    DummycubeSetCameraMode(holder, 2);
    ObjectSetPosition(CubeCreate(0.2, 0.2, 0.2, holder), 0, 0.5, 3);
    ObjectRotate(camera, 10, 30, 40);
    render();
    if (!drawing()) GTEST_SKIP() << "no OpenGL for the viewer";
    int top = 0, bottom = 0;
    for (int y = 1; y <= H; ++y)
        if (pixel(W / 2, y) != kBlue) {
            if (!top) top = y;
            bottom = y;
        }
    // Rows count from the top: the cube lies wholly below the middle.
    EXPECT_GT(top, H / 2);
    EXPECT_GT(bottom, top);
}

// --- materials -----------------------------------------------------------------

class MaterialFrame : public ObjectsFrame {
protected:
    void SetUp() override {
        ObjectsFrame::SetUp();
        if (IsSkipped()) return;
        // Other builds run these tests at the same time: a folder per process.
        dir = std::filesystem::temp_directory_path() /
              ("tv_objects_render_" + std::to_string(::getpid()) + "_" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(dir);
        writeSolidBmp(red(), 255, 0, 0);
        writeSolidBmp(green(), 0, 255, 0);
    }
    void TearDown() override {
        ObjectsFrame::TearDown();
        std::error_code ec;
        if (!dir.empty()) std::filesystem::remove_all(dir, ec);
    }
    std::string red() const { return (dir / "red.bmp").string(); }
    std::string green() const { return (dir / "green.bmp").string(); }
    static bool reddish(Rgb c) { return c.r > 150 && c.g < 40 && c.b < 40; }
    static bool greenish(Rgb c) { return c.g > 150 && c.r < 40 && c.b < 40; }

    std::filesystem::path dir;
};

TEST_F(MaterialFrame, ALibraryMaterialColoursEveryKind) {
    struct Case {
        const char* what;
        std::function<double()> create;
        Point probe;
    };
    const Case cases[] = {
        {"cube", [] { return CubeCreate(1, 1, 1, 0); }, {0, 0, 0.5}},
        {"plane", [] { return PlaneCreate(1, 1, 1, 1, 1, 0); }, {0, 0, 0}},
        {"sphere", [] { return SphereCreate(0.5, 16, 16, 0); }, {0, 0, 0.5}},
        {"cylinder", [] { return CylinderCreate(0.5, 0.5, 1, 16, 4, 1, 0); }, {0, 0, 0.5}},
        {"cone", [] { return ConeCreate(0.5, 1, 16, 4, 1, 0); }, {0, 0, 0.25}},
        {"annulus", [] { return AnnulusCreate(0.2, 0.5, 1, 16, 4, 1, 0); }, {0, 0, 0.5}},
        {"torus", [] { return TorusCreate(0.15, 0.5, 25, 15, 0); }, {0.5, 0, 0.15}},
        {"disk", [] { return DiskCreate(0, 0.5, 0, 360, 2, 16, 0); }, {0, 0, 0}},
        {"frustrum", [] { return FrustrumCreate(1, 1, 2, 1, 0); }, {0, 0.25, 0.5}},
        {"dodecahedron", [] { return DodecahedronCreate(0); }, {0, 0, 0.8}},
        {"icosahedron", [] { return IcosahedronCreate(0); }, {0, 0, 0.8}},
        {"teapot", [] { return TeapotCreate(0); }, {0, 0, 0.45}},
        {"child of an amalgamated dummy cube", [] {
             double dc = DummycubeCreate(0);
             DummycubeAmalgamate(dc, 1);
             return CubeCreate(1, 1, 1, dc);
         },
         {0, 0, 0.5}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        restartEngine();
        const double lib = MaterialLibraryCreate();
        ASSERT_EQ(MaterialLibraryActivate(lib), 1.0);
        ASSERT_EQ(MaterialCreate("red", red().c_str()), 1.0) << lastError();
        const double h = c.create();
        ASSERT_NE(h, 0.0) << lastError();
        ASSERT_EQ(ObjectSetMaterial(h, "red"), 1.0) << lastError();
        render();
        if (!drawing()) GTEST_SKIP() << "no OpenGL for the viewer";
        const int x = int(ViewerWorldToScreen(viewer, c.probe[0], c.probe[1], c.probe[2], 0));
        const int y = H - int(ViewerWorldToScreen(viewer, c.probe[0], c.probe[1], c.probe[2], 1));
        Rgb got = rgb(pixel(x, y));
        EXPECT_TRUE(reddish(got)) << got.r << "," << got.g << "," << got.b;
    }
}

TEST_F(MaterialFrame, TheBindingIsMadeAtTheCall) {
    lightingOn();
    ObjectSetPosition(LightCreate(1, 0), 0, 0, 5);
    const double sphere = SphereCreate(0.8, 24, 16, 0);
    const double lib = MaterialLibraryCreate(), other = MaterialLibraryCreate();
    ASSERT_EQ(MaterialLibraryActivate(lib), 1.0);
    ASSERT_EQ(ObjectSetMaterial(sphere, "late"), 1.0);
    render();
    if (!drawing()) GTEST_SKIP() << "no OpenGL for the viewer";
    const double plain = centre();
    ASSERT_FALSE(reddish(rgb(plain)));

    // Created after the call: not taken up until the name is set again.
    ASSERT_EQ(MaterialCreate("late", red().c_str()), 1.0) << lastError();
    render();
    EXPECT_EQ(centre(), plain);
    ASSERT_EQ(ObjectSetMaterial(sphere, "late"), 1.0);
    render();
    EXPECT_TRUE(reddish(rgb(centre())));

    // Another library activated later, with a "late" of its own: the sphere
    // stays with the library of its call until it is set again.
    ASSERT_EQ(MaterialLibraryActivate(other), 1.0);
    ASSERT_EQ(MaterialCreate("late", green().c_str()), 1.0) << lastError();
    render();
    EXPECT_TRUE(reddish(rgb(centre())));
    ASSERT_EQ(ObjectSetMaterial(sphere, "late"), 1.0);
    render();
    EXPECT_TRUE(greenish(rgb(centre())));

    // No library active: the plain material again.
    ASSERT_EQ(MaterialLibraryActivate(0), 1.0);
    ASSERT_EQ(ObjectSetMaterial(sphere, "late"), 1.0);
    render();
    EXPECT_EQ(centre(), plain);
}

// --- bad numbers -----------------------------------------------------------------

TEST_F(ObjectsFrame, NonFiniteArgumentsLeaveTheFrameAsItWas) {
    lightingOn();
    const double light = LightCreate(0, 0);
    ObjectSetPosition(light, 1, 1, 5);
    LightSetSpotCutoff(light, 40);
    LightSetSpotDirection(light, 0, 0, -1);
    const double cube = CubeCreate(1, 1, 1, 0);
    ObjectRotate(cube, 10, 20, 0);
    const double dc = DummycubeCreate(0);
    DummycubeSetVisible(dc, 1);
    DummycubeSetCubeSize(dc, 1.6);
    const double sphere = SphereCreate(0.3, 16, 16, 0);
    ObjectSetPosition(sphere, 0.9, 0.6, 0);
    const double hidden = SphereCreate(0.2, 8, 8, 0);  // inside the cube
    render();
    if (!drawing()) GTEST_SKIP() << "no OpenGL for the viewer";
    const std::vector<double> before = snapshot();
    const double depth = ViewerGetPixelDepth(viewer, W / 2, H / 2);

    // Objects these create with counts that are not numbers lie hidden in
    // the cube, and must not break the render.
    const double n = kNaN, i = kInf;
    // Refused calls fail with a message; the others are codes that match
    // nothing, ignored values, or counts the components raise to their least.
    struct Case {
        const char* what;
        std::function<double()> call;
        bool refused;
    };
    const Case cases[] = {
        {"position", [&] { return ObjectSetPosition(cube, n, 0, 0); }, true},
        {"camera position", [&] { return ObjectSetPosition(camera, 0, i, 0); }, true},
        {"position y", [&] { return ObjectSetPositionY(sphere, -i); }, true},
        {"move", [&] { return ObjectMove(cube, n); }, true},
        {"move beyond single range", [&] { return ObjectMove(cube, 1e300); }, true},
        {"camera strafe", [&] { return ObjectStrafe(camera, i); }, true},
        {"rotate", [&] { return ObjectRotate(cube, n, 0, 0); }, true},
        {"camera roll", [&] { return ObjectRotate(camera, 0, 0, i); }, true},
        {"scale", [&] { return ObjectSetScale(cube, 1, i, 1); }, true},
        {"scale of NaNs", [&] { return ObjectSetScale(sphere, n, n, n); }, true},
        {"wire cube size", [&] { return DummycubeSetCubeSize(dc, n); }, true},
        {"spot direction", [&] { return LightSetSpotDirection(light, n, 0, -1); }, true},
        {"spot exponent", [&] { return LightSetSpotExponent(light, i); }, true},
        {"attenuation", [&] { return LightSetAttenuation(light, 1, n, 0); }, true},
        {"cube size", [&] { return CubeCreate(n, 1, 1, 0); }, true},
        {"sphere radius", [&] { return SphereCreate(i, 8, 8, 0); }, true},
        {"disk angle", [&] { return DiskCreate(0, 0.1, n, 360, 2, 8, 0); }, true},
        {"frustrum apex", [&] { return FrustrumCreate(1, 1, i, 1, 0); }, true},
        {"camera mode", [&] { return DummycubeSetCameraMode(dc, n); }, false},
        {"normal direction", [&] { return CubeSetNormalDirection(cube, n); }, false},
        {"light style", [&] { return LightSetStyle(light, n); }, false},
        {"spot cutoff", [&] { return LightSetSpotCutoff(light, n); }, false},
        {"sphere limits", [&] { return SphereSetAngleLimits(hidden, n, i, -i, n); }, false},
        {"sphere counts", [&] { return SphereCreate(0.1, n, i, 0); }, false},
        {"torus counts", [&] { return TorusCreate(0.05, 0.1, n, -i, 0); }, false},
        {"plane tiles", [&] { return PlaneCreate(1, 0.1, 0.1, n, i, 0); }, false},
        {"cylinder counts", [&] { return CylinderCreate(0.1, 0.1, 0.1, n, -i, n, 0); }, false},
        {"disk counts", [&] { return DiskCreate(0, 0.1, 0, 360, n, i, 0); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const double result = c.call();
        if (c.refused) {
            EXPECT_EQ(result, 0.0);
            EXPECT_NE(lastError().find("finite"), std::string::npos) << lastError();
        } else {
            EXPECT_NE(result, 0.0) << lastError();
        }
        render();
        EXPECT_EQ(snapshot(), before);
        EXPECT_EQ(ViewerGetPixelDepth(viewer, W / 2, H / 2), depth);
    }
}

}  // namespace

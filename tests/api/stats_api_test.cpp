// Frame statistics through the exports: what a viewer's last frame drew,
// culled and cost, read back as a host profiling its scene would.
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "tests/support/viewer_frame.h"
#include "torvane.h"

namespace {

constexpr int W = 160, H = 120;

using tv::test::lastError;

// One frame's counts, compared as a whole.
struct Counts {
    double triangles, drawCalls, drawn, culled;
    bool operator==(const Counts&) const = default;
};

void PrintTo(const Counts& c, std::ostream* os) {
    *os << c.triangles << " triangles, " << c.drawCalls << " calls, " << c.drawn << " drawn, " << c.culled << " culled";
}

// The viewer's own background and lighting, a camera at (0, 0, 10).
class FrameStats : public tv::test::ViewerFrameTest {
protected:
    FrameStats() : ViewerFrameTest(W, H, {.cameraZ = 10, .background = std::nullopt, .lighting = std::nullopt}) {}
    void render() {
        ASSERT_EQ(ViewerRender(viewer), 1.0) << lastError();
        if (ViewerGetPixelDepth(viewer, 0, 1) == 0) GTEST_SKIP() << "no OpenGL for the viewer";
    }
    Counts counts() const {
        return {ViewerGetFrameTriangles(viewer), ViewerGetFrameDrawCalls(viewer), ViewerGetFrameObjectsDrawn(viewer),
                ViewerGetFrameObjectsCulled(viewer)};
    }
};

TEST_F(FrameStats, ZeroBeforeTheFirstFrame) {
    CubeCreate(1, 1, 1, 0);
    // Read at once: no paint request has been delivered to it yet.
    const double fresh = ViewerCreate(0, 0, W, H, host.handle());
    EXPECT_EQ(ViewerGetFrameTriangles(fresh), 0.0);
    EXPECT_EQ(ViewerGetFrameDrawCalls(fresh), 0.0);
    EXPECT_EQ(ViewerGetFrameObjectsDrawn(fresh), 0.0);
    EXPECT_EQ(ViewerGetFrameWalkTime(fresh), 0.0);
    EXPECT_EQ(ViewerGetFrameDrawTime(fresh), 0.0);
    EXPECT_EQ(ViewerGetFramePresentTime(fresh), 0.0);
}

TEST_F(FrameStats, CountsWhatWasDrawnAndCulled) {
    // Three cubes in front of the camera, two behind it.
    for (double z : {0.0, -2.0, -4.0, 20.0, 30.0}) ObjectSetPosition(CubeCreate(1, 1, 1, 0), 0, 0, z);
    render();
    EXPECT_EQ(counts(), (Counts{60, 5, 5, 0})) << "no culling: every cube is drawn";

    ASSERT_EQ(EngineSetCulling(2), 1.0);
    render();
    EXPECT_EQ(counts(), (Counts{36, 3, 3, 2}));
    EXPECT_GE(ViewerGetFrameWalkTime(viewer), 0.0);
    EXPECT_GE(ViewerGetFrameDrawTime(viewer), 0.0);
    EXPECT_GT(ViewerGetFrameWalkTime(viewer) + ViewerGetFrameDrawTime(viewer) + ViewerGetFramePresentTime(viewer), 0.0);
    // The constant result stays as it was.
    EXPECT_EQ(TrisRendered(), 1.0);
}

TEST_F(FrameStats, AnAmalgamatedGroupCountsItsListOnEveryFrame) {
    const double group = DummycubeCreate(0);
    ASSERT_EQ(DummycubeSetVisible(group, 1), 1.0);
    CubeCreate(1, 1, 1, group);
    ObjectSetPosition(CubeCreate(1, 1, 1, group), 2, 0, 0);
    render();
    EXPECT_EQ(counts(), (Counts{24, 3, 3, 0})) << "the wire cube's lines are a call without triangles";

    ASSERT_EQ(DummycubeAmalgamate(group, 1), 1.0);
    for (int frame = 0; frame < 2; ++frame) {  // compiled in the first, replayed in both
        render();
        EXPECT_EQ(counts(), (Counts{24, 3, 1, 0})) << "frame " << frame;
    }
}

TEST_F(FrameStats, PicturesAndPicksLeaveTheLastFrameAlone) {
    CubeCreate(1, 1, 1, 0);
    render();
    const Counts shown = counts();
    EXPECT_EQ(shown, (Counts{12, 1, 1, 0}));
    CubeCreate(1, 1, 1, 0);
    ViewerGetPickedObject(viewer, W / 2, H / 2);
    EXPECT_EQ(counts(), shown);
}

TEST_F(FrameStats, ABadHandleFailsWithAMessage) {
    const double cube = CubeCreate(1, 1, 1, 0);
    for (double h : {0.0, cube, 1e300}) {
        EXPECT_EQ(ViewerGetFrameTriangles(h), 0.0);
        EXPECT_NE(lastError(), "") << h;
        EXPECT_EQ(ViewerGetFramePresentTime(h), 0.0);
    }
}

}  // namespace

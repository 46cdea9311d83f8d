// The frame counters: triangles per primitive mode, and draws landing in the
// innermost counting scope only.
#include <gtest/gtest.h>

#include "platform/render/render_stats.h"

namespace {

TEST(RenderStats, TrianglesPerMode) {
    struct Case {
        GLenum mode;
        uint64_t count, triangles;
    } cases[] = {
        {GL_TRIANGLES, 0, 0},       {GL_TRIANGLES, 7, 2},      {GL_TRIANGLE_STRIP, 2, 0}, {GL_TRIANGLE_STRIP, 6, 4},
        {GL_TRIANGLE_FAN, 5, 3},    {GL_POLYGON, 3, 1},        {GL_QUADS, 9, 4},          {GL_QUAD_STRIP, 3, 0},
        {GL_QUAD_STRIP, 7, 4},      {GL_QUAD_STRIP, 8, 6},     {GL_LINES, 24, 0},         {GL_POINTS, 10, 0},
        {GL_LINE_STRIP, 5, 0},
    };
    for (const Case& c : cases) EXPECT_EQ(tv::trianglesOf(c.mode, c.count), c.triangles) << c.mode << " " << c.count;
}

TEST(RenderStats, ScopesNestAndRestore) {
    tv::countDraw(GL_TRIANGLES, 3);  // no scope: counted nowhere, and harmless
    tv::TRenderStats frame;
    tv::TDrawCounts list;
    {
        tv::TRenderStatsScope counting(&frame);
        tv::countDraw(GL_TRIANGLES, 6, 10);
        {
            tv::TDrawCountScope recording(&list);
            tv::countDraw(GL_TRIANGLE_STRIP, 4);
        }
        tv::countDrawCounts(list);
        tv::countDrawCounts(list);
        {
            tv::TDrawCountScope off(nullptr);
            tv::countDraw(GL_TRIANGLES, 3);
        }
        EXPECT_EQ(tv::activeRenderStats(), &frame);
    }
    EXPECT_EQ(tv::activeRenderStats(), nullptr);
    EXPECT_EQ(tv::activeDrawCounts(), nullptr);
    EXPECT_EQ(list.triangles, 2u);
    EXPECT_EQ(list.drawCalls, 1u);
    EXPECT_EQ(frame.draws.triangles, 20u + 4u);
    EXPECT_EQ(frame.draws.drawCalls, 3u);
}

}  // namespace

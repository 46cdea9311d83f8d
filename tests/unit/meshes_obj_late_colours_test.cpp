// Vertex colours that first appear after faces have already used plain
// vertices still give one colour per vertex (found by fuzzing the OBJ reader):
// the earlier vertices are white.
#include <gtest/gtest.h>

#include "tests/unit/meshes_test_support.h"

namespace tv {
namespace {

TEST(MeshesObj, ColoursStartingAfterTheFirstFacesCoverEveryVertex) {
    const TMeshModel m = meshtest::readText("late.obj",
                                            "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n"
                                            "v 0 0 1 1 0 0\nf 1 2 4\n");
    ASSERT_EQ(m.MeshObjects.size(), 1u);
    const TMeshObject& o = m.MeshObjects[0];
    ASSERT_EQ(o.Colors.size(), o.Vertices.size());
    EXPECT_EQ(o.Colors[0].x, 1.0f);  // white: no colour when it was taken
    EXPECT_EQ(o.Colors.back().y, 0.0f);  // red, as given
    EXPECT_EQ(o.Colors.back().x, 1.0f);
}

}  // namespace
}  // namespace tv

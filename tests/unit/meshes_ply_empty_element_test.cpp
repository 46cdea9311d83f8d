// An element with no properties and an enormous count is skipped at once
// (found by fuzzing the PLY reader, which looped over every claimed record:
// before the fix this test does not finish).
#include <gtest/gtest.h>

#include "tests/unit/meshes_test_support.h"

namespace tv {
namespace {

TEST(MeshesPly, AnElementWithoutPropertiesIsSkippedWhateverItsCount) {
    const TMeshModel m = meshtest::readText("empty-element.ply",
                                            "ply\nformat ascii 1.0\n"
                                            "element junk 82596008259600\n"
                                            "element vertex 3\nproperty float x\nproperty float y\nproperty float z\n"
                                            "element face 1\nproperty list uchar int vertex_indices\nend_header\n"
                                            "0 0 0\n1 0 0\n0 1 0\n3 0 1 2\n");
    ASSERT_EQ(m.MeshObjects.size(), 1u);
    EXPECT_EQ(m.MeshObjects[0].Vertices.size(), 3u);
}

}  // namespace
}  // namespace tv

// Mesh files whose parts disagree are read errors, not models that drawing
// would trust (both found by fuzzing the mesh reader): a face group naming a
// lightmap the file does not hold, and a morph target with a position count
// other than its mesh's.
#include <gtest/gtest.h>

#include "platform/meshes/glsm_writer.h"
#include "tests/unit/meshes_test_support.h"

namespace tv {
namespace {

TEST(MeshesGlsm, LightmapIndexBeyondTheFilesLightmapsFails) {
    TMeshModel m;
    TMeshObject& o = m.MeshObjects.emplace_back();
    o.Vertices = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    TFaceGroup& fg = o.FaceGroups.emplace_back();
    fg.VertexIndices = {0, 1, 2};
    m.Lightmaps.push_back({"lm0", 1, 1, {1, 2, 3}, ""});
    for (int index : {-1, 0}) {
        fg.LightMapIndex = index;
        EXPECT_EQ(meshtest::readError("ok.glsm", writeGlsm(m)), "") << index;
    }
    fg.LightMapIndex = 1;
    EXPECT_NE(meshtest::readError("bad.glsm", writeGlsm(m)).find("uses lightmap 1 of 1"), std::string::npos)
        << meshtest::readError("bad.glsm", writeGlsm(m));
}

TEST(MeshesGlsm, MorphTargetsNeedAPositionPerVertex) {
    TMeshModel m;
    TMeshObject& o = m.MeshObjects.emplace_back();
    o.Vertices = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    o.MorphTargets.push_back({"ok", o.Vertices, {}});
    EXPECT_EQ(meshtest::readError("ok.glsm", writeGlsm(m)), "");
    o.MorphTargets[0].Vertices.pop_back();
    EXPECT_NE(meshtest::readError("bad.glsm", writeGlsm(m)).find("2 positions for 3 vertices"), std::string::npos)
        << meshtest::readError("bad.glsm", writeGlsm(m));
    o.MorphTargets[0].Vertices = o.Vertices;
    o.MorphTargets[0].Normals = {{0, 0, 1}};
    EXPECT_NE(meshtest::readError("bad.glsm", writeGlsm(m)).find("morph target normals"), std::string::npos);
}

}  // namespace
}  // namespace tv

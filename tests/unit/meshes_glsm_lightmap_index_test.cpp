// A face group that names a lightmap the file does not hold is a read error
// (found by fuzzing the mesh reader), wherever the file puts its lightmaps.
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

}  // namespace
}  // namespace tv

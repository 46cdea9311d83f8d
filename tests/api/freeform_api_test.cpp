// Freeforms through the C functions, as a host calls them.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "torvane.h"

namespace {

class FreeformApi : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(EngineCreate(), 1.0);
        path_ = "/tmp/meshcore_api_" + std::to_string(::getpid()) + ".obj";
        FILE* f = std::fopen(path_.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        // Two groups: a quad in two materials' worth of faces, and a strip-free triangle.
        std::fputs("v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nvt 0.5 0.25\nvt 1 0\nvt 1 1\nvt 0 1\n"
                   "g a\nusemtl m1\nf 1/1 2/2 3/3\nusemtl m2\nf 1/1 3/3 4/4\nf 1 2 3 4\n"
                   "g b\nf 1 2 3\n", f);
        std::fclose(f);
    }
    void TearDown() override {
        EngineDestroy();
        std::remove(path_.c_str());
    }
    std::string path_;
};

}  // namespace

TEST_F(FreeformApi, CountsVisibilityAndSecondCoords) {
    double ff = FreeformCreate(path_.c_str(), 0, 0, 0);
    ASSERT_NE(ff, 0.0) << EngineGetLastError();
    EXPECT_EQ(FreeformMeshObjectsCount(ff), 2.0);
    EXPECT_EQ(FreeformFaceGroupsCount(ff, 0), 2.0);
    EXPECT_EQ(FreeformFaceGroupTriangleCount(ff, 0, 0), 1.0);
    EXPECT_EQ(FreeformFaceGroupTriangleCount(ff, 0, 1), 3.0);
    EXPECT_EQ(FreeformMeshTriangleCount(ff, 0),
              FreeformFaceGroupTriangleCount(ff, 0, 0) + FreeformFaceGroupTriangleCount(ff, 0, 1));
    EXPECT_EQ(FreeformMeshTriangleCount(ff, 1), 1.0);
    EXPECT_EQ(FreeformMeshSetVisible(ff, 0, 0), 1.0);
    EXPECT_EQ(FreeformMeshSetVisible(ff, 0, 256), 1.0);  // only the low 8 bits of a flag count
    EXPECT_EQ(FreeformMeshSetSecondCoords(ff, 1, ff, 0), 1.0);
    EXPECT_EQ(FreeformMeshSetSecondCoords(ff, 0, ff, 0), 1.0);

    // Bad indices and handles fail with a message instead of crashing.
    EXPECT_EQ(FreeformMeshTriangleCount(ff, 2), 0.0);
    EXPECT_NE(std::string(EngineGetLastError()).find("mesh object index 2"), std::string::npos);
    EXPECT_EQ(FreeformFaceGroupTriangleCount(ff, 0, -1), 0.0);
    EXPECT_NE(std::string(EngineGetLastError()).find("face group index -1"), std::string::npos);
    EXPECT_EQ(FreeformMeshObjectsCount(12345), 0.0);
    EXPECT_NE(std::string(EngineGetLastError()), "");
}

TEST_F(FreeformApi, CreateFailuresLeaveTheObjectInTheScene) {
    double empty = FreeformCreate("", 0, 0, 0);
    ASSERT_NE(empty, 0.0);
    EXPECT_EQ(FreeformMeshObjectsCount(empty), 0.0);

    EXPECT_EQ(FreeformCreate("/tmp/meshcore_no_such_model.obj", 0, 0, 0), 0.0);
    EXPECT_STREQ(EngineGetLastError(), "File not found: \"/tmp/meshcore_no_such_model.obj\"");
    EXPECT_EQ(FreeformCreate(path_.c_str(), 0, 0, 987654), 0.0);  // a parent that does not exist
    EXPECT_NE(std::string(EngineGetLastError()), "");
}

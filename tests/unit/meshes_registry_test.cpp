#include <gtest/gtest.h>

#include "platform/meshes/mesh_model.h"
#include "platform/meshes/vector_file.h"

using namespace tv;

TEST(MeshesRegistry, EveryModelExtensionIsRegisteredOnceInLowerCase) {
    const char* expected[] = {"glsm", "3ds", "prj", "gts", "lwo", "md2", "md3", "ms3d", "nmf", "nurbs",
                              "obj",  "objf", "oct", "ply", "q3bsp", "bsp", "smd", "stl", "tin", "lod"};
    const auto& formats = vectorFileFormats();
    for (const char* ext : expected) {
        int n = 0;
        for (const auto& f : formats)
            if (std::string(f.Extension) == ext) ++n;
        EXPECT_EQ(n, 1) << ext;
    }
    for (const auto& f : formats) {
        std::string e = f.Extension;
        for (char c : e) EXPECT_FALSE(c >= 'A' && c <= 'Z') << e;
        EXPECT_NE(std::string(f.Description), "") << e;
    }
}

TEST(MeshesRegistry, ExtensionRule) {
    struct Case {
        const char* name;
        const char* ext;
    } cases[] = {
        {"MODEL.3DS", "3ds"},          {"a/b.c/model", ""},        {"dir.v2\\mesh", ""},
        {"dir.v2\\mesh.Obj", "obj"},   {"x.tar.objf", "objf"},     {"noext", ""},
        {"trailing.", ""},             {".stl", "stl"},
    };
    for (const Case& c : cases) EXPECT_EQ(vectorFileExtension(c.name), c.ext) << c.name;
}

TEST(MeshesRegistry, ObjfUsesTheObjReaderAndCaseIsIgnored) {
    EXPECT_EQ(findVectorFileFormat("a.objf").Read, findVectorFileFormat("b.OBJ").Read);
    EXPECT_STREQ(findVectorFileFormat("C:\\M\\X.PLY").Extension, "ply");
}

TEST(MeshesRegistry, UnregisteredExtensionNamesIt) {
    for (const char* name : {"model.xyz", "model", "folder.obj/model"}) {
        try {
            findVectorFileFormat(name);
            ADD_FAILURE() << name;
        } catch (const EInvalidVectorFile& e) {
            std::string ext = vectorFileExtension(name);
            EXPECT_NE(std::string(e.what()).find("\"" + ext + "\""), std::string::npos) << e.what();
        }
    }
}

TEST(MeshesModel, TriangleCountTables) {
    TMeshObject m;
    m.Mode = TMeshObjectMode::momTriangles;
    m.Vertices.resize(7);
    EXPECT_EQ(m.TriangleCount(), 2);
    m.Mode = TMeshObjectMode::momTriangleStrip;
    m.Vertices.resize(2);
    EXPECT_EQ(m.TriangleCount(), 0);
    m.Vertices.resize(5);
    EXPECT_EQ(m.TriangleCount(), 3);

    struct Case {
        TFaceGroupMeshMode mode;
        int n, expected;
    } cases[] = {
        {TFaceGroupMeshMode::fgmmTriangles, 7, 2},     {TFaceGroupMeshMode::fgmmFlatTriangles, 9, 3},
        {TFaceGroupMeshMode::fgmmTriangleStrip, 2, 0}, {TFaceGroupMeshMode::fgmmTriangleStrip, 6, 4},
        {TFaceGroupMeshMode::fgmmTriangleFan, 1, 0},   {TFaceGroupMeshMode::fgmmTriangleFan, 5, 3},
        {TFaceGroupMeshMode::fgmmQuads, 8, 4},         {TFaceGroupMeshMode::fgmmQuads, 7, 3},
    };
    m.Mode = TMeshObjectMode::momFaceGroups;
    int sum = 0;
    for (const Case& c : cases) {
        TFaceGroup fg;
        fg.Mode = c.mode;
        fg.VertexIndices.resize(static_cast<size_t>(c.n));
        EXPECT_EQ(fg.TriangleCount(), c.expected) << static_cast<int>(c.mode) << " " << c.n;
        sum += c.expected;
        m.FaceGroups.push_back(fg);
    }
    EXPECT_EQ(m.TriangleCount(), sum);
}

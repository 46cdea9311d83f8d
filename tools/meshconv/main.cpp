// meshconv: reads a model file of any registered format and writes it in the
// engine's own mesh format (.glsm), or prints what it holds.
//
//   meshconv INPUT OUTPUT.glsm     convert
//   meshconv INPUT                 print mesh objects, face groups, triangles
#include <cstdio>
#include <exception>
#include <string>

#include "platform/files/file_access.h"
#include "platform/meshes/glsm_writer.h"
#include "platform/meshes/vector_file.h"

int main(int argc, char** argv) {
    if (argc < 2 || argc > 3) {
        std::fprintf(stderr, "usage: meshconv INPUT [OUTPUT.glsm]\n");
        return 2;
    }
    try {
        const std::string in = argv[1];
        tv::TMeshModel model;
        std::vector<uint8_t> bytes = tv::files::loadFile(in);
        tv::findVectorFileFormat(in).Read(bytes, in, model);
        if (argc == 3) {
            tv::saveGlsm(model, argv[2]);
            return 0;
        }
        int total = 0;
        for (size_t i = 0; i < model.MeshObjects.size(); ++i) {
            const tv::TMeshObject& m = model.MeshObjects[i];
            std::printf("mesh %zu \"%s\": %zu vertices, %zu face groups, %d triangles\n", i, m.Name.c_str(),
                        m.Vertices.size(), m.FaceGroups.size(), m.TriangleCount());
            total += m.TriangleCount();
        }
        std::printf("%zu mesh objects, %zu materials, %d triangles\n", model.MeshObjects.size(),
                    model.Materials.size(), total);
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "meshconv: %s\n", e.what());
        return 1;
    }
}

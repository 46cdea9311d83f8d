// Driver work that a software rasteriser does in the share root instead of
// the asking context gives what it gives in place: picks find the same
// objects at the same depths, and a new texture's mipmaps hold the same
// texels at every level.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <vector>

#include "platform/materials/texture.h"
#include "platform/meshes/freeform.h"
#include "platform/os/gl_context.h"
#include "platform/render/gl.h"
#include "platform/render/scene_buffer.h"
#include "platform/scene/camera.h"
#include "platform/scene/custom_scene_object.h"
#include "platform/scene/scene.h"

namespace tv {
namespace {

// Two triangles drawn from client arrays, as meshes draw for selection,
// tilted so that their depths span a range.
class Slab : public TGLCustomSceneObject {
public:
    explicit Slab(TComponent* owner) : TGLCustomSceneObject(owner) {}
    void BuildList(TGLRenderContextInfo&) override {
        static const float v[] = {-1, -1, -0.5f, 1, -1, 0.5f, 1, 1, 0.5f, -1, -1, -0.5f, 1, 1, 0.5f, -1, 1, -0.5f};
        glEnableClientState(GL_VERTEX_ARRAY);
        glVertexPointer(3, GL_FLOAT, 0, v);
        glDrawArrays(GL_TRIANGLES, 0, 6);
        glDisableClientState(GL_VERTEX_ARRAY);
    }
    float BoundingSphereRadius() const override { return 1.6f; }
};

TEST(ShareRootWork, PicksFindWhatTheyFindInTheViewersOwnContext) {
    if (!gl::ensureContext()) GTEST_SKIP() << os::glUnavailableReason();
    TGLScene scene;
    auto* camera = new TGLCamera(&scene);
    scene.Objects().AddChild(camera);
    camera->SetPosition({0, 0, 8});
    std::vector<TGLBaseSceneObject*> objects;
    for (int i = 0; i < 3; ++i) {
        auto* s = new Slab(&scene);
        scene.Objects().AddChild(s);
        s->SetPosition({static_cast<float>(i) * 1.5f - 1.5f, 0, -static_cast<float>(i)});
        s->Turn(static_cast<float>(i) * 25);
        objects.push_back(s);
    }
    const std::filesystem::path model = "/usr/share/assimp/models/MD2/sydney.md2";
    if (std::filesystem::exists(model)) {
        auto* ff = new TGLFreeForm(&scene);
        scene.Objects().AddChild(ff);
        ff->LoadFromFile(model.string());
        ff->SetScale({0.05f, 0.05f, 0.05f});
        ff->SetPosition({0, -1, 0.5f});
    }
    TGLSceneBuffer view;
    view.setContext(os::GLContext::createOffscreen());
    view.Camera = camera;
    view.setViewportSize(160, 120);
    view.render();
    ASSERT_TRUE(view.hasRendered());
    struct Rect {
        double x, y, w, h;
    };
    const Rect rects[] = {{80, 60, 160, 120}, {80, 60, 3, 3}, {40, 60, 20, 20}, {120, 70, 1, 1}, {5, 5, 2, 2}};
    size_t found = 0;
    for (const Rect& r : rects) {
        view.setSelectInShareRoot(true);
        const std::vector<TPickHit> inRoot = view.pick(r.x, r.y, r.w, r.h, 16);
        view.setSelectInShareRoot(false);
        const std::vector<TPickHit> inPlace = view.pick(r.x, r.y, r.w, r.h, 16);
        ASSERT_EQ(inRoot.size(), inPlace.size()) << r.x << "," << r.y;
        for (size_t i = 0; i < inRoot.size(); ++i) {
            EXPECT_EQ(inRoot[i].object, inPlace[i].object) << r.x << "," << r.y << " #" << i;
            EXPECT_EQ(inRoot[i].minDepth, inPlace[i].minDepth) << r.x << "," << r.y << " #" << i;
            EXPECT_EQ(inRoot[i].maxDepth, inPlace[i].maxDepth) << r.x << "," << r.y << " #" << i;
        }
        if (&r == &rects[0]) {  // the whole view holds every slab
            for (TGLBaseSceneObject* o : objects) {
                EXPECT_TRUE(std::any_of(inRoot.begin(), inRoot.end(), [o](const TPickHit& h) { return h.object == o; }));
            }
        }
        if (&r == &rects[4]) {
            EXPECT_TRUE(inRoot.empty());  // the corner holds nothing
        }
        found += inRoot.size();
    }
    EXPECT_GT(found, objects.size());  // the freeform too, and the smaller rectangles hit
}

std::vector<uint8_t> levelTexels(GLuint texture, int level, int& w, int& h) {
    glBindTexture(GL_TEXTURE_2D, texture);
    GLint tw = 0, th = 0;
    glGetTexLevelParameteriv(GL_TEXTURE_2D, level, GL_TEXTURE_WIDTH, &tw);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, level, GL_TEXTURE_HEIGHT, &th);
    w = tw;
    h = th;
    std::vector<uint8_t> texels(size_t(tw) * size_t(th) * 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    if (!texels.empty()) glGetTexImage(GL_TEXTURE_2D, level, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
    glBindTexture(GL_TEXTURE_2D, 0);
    return texels;
}

TEST(ShareRootWork, NewTexturesMipmapsEqualThoseMadeInPlace) {
    if (!gl::ensureContext()) GTEST_SKIP() << os::glUnavailableReason();
    auto context = os::GLContext::createOffscreen();
    ASSERT_TRUE(context && context->makeCurrent());
    // Uneven sides and busy texels, so that every level's filtering shows.
    TPicture pic;
    pic.Width = 37;
    pic.Height = 20;
    pic.RGBA.resize(size_t(pic.Width) * size_t(pic.Height) * 4);
    for (size_t i = 0; i < pic.RGBA.size(); ++i) pic.RGBA[i] = uint8_t((i * 2654435761u) >> 13);
    std::vector<uint8_t> bottomUp(pic.RGBA.size());
    const size_t row = size_t(pic.Width) * 4;
    for (int y = 0; y < pic.Height; ++y)
        std::copy_n(pic.RGBA.data() + size_t(pic.Height - 1 - y) * row, row, bottomUp.data() + size_t(y) * row);

    TGLTexture texture;
    texture.Disabled = false;
    texture.SetImageClassName(TGLPersistentImage::ClassName);
    texture.persistentImage()->SetPicture(pic);
    const GLuint made = texture.prepareHandle();
    ASSERT_NE(made, 0u);

    GLuint inPlace = 0;
    glGenTextures(1, &inPlace);
    glBindTexture(GL_TEXTURE_2D, inPlace);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glTexParameteri(GL_TEXTURE_2D, GL_GENERATE_MIPMAP, GL_TRUE);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, pic.Width, pic.Height, 0, GL_RGBA, GL_UNSIGNED_BYTE, bottomUp.data());
    glBindTexture(GL_TEXTURE_2D, 0);

    int levels = 0;
    for (int level = 0;; ++level) {
        int w = 0, h = 0, pw = 0, ph = 0;
        const std::vector<uint8_t> ours = levelTexels(made, level, w, h);
        const std::vector<uint8_t> theirs = levelTexels(inPlace, level, pw, ph);
        ASSERT_EQ(w, pw) << "level " << level;
        ASSERT_EQ(h, ph) << "level " << level;
        if (w == 0) break;
        EXPECT_EQ(ours, theirs) << "level " << level;
        ++levels;
    }
    EXPECT_EQ(levels, 6);  // 37 x 20 down to 1 x 1
    glDeleteTextures(1, &inPlace);
}

}  // namespace
}  // namespace tv

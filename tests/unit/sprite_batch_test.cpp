// What sprites and HUD texts hand to the render pass's batches: corners in
// eye or device space, texture coordinates with mirroring and tiling, the
// resolution scale, and which objects may share a run.
#include <gtest/gtest.h>

#include "platform/fonts/bitmap_text.h"
#include "platform/materials/material.h"
#include "platform/render/render_context.h"
#include "platform/scene/sprite.h"

namespace tv {
namespace {

TMatrix translation(float x, float y, float z) {
    TMatrix m = TMatrix::identity();
    m[3] = {x, y, z, 1};
    return m;
}

void expectCorner(const TQuadBatch& b, int i, float x, float y, float z, float s, float t) {
    EXPECT_NEAR(b.positions[size_t(i) * 3], x, 1e-5f) << "corner " << i;
    EXPECT_NEAR(b.positions[size_t(i) * 3 + 1], y, 1e-5f) << "corner " << i;
    EXPECT_NEAR(b.positions[size_t(i) * 3 + 2], z, 1e-5f) << "corner " << i;
    EXPECT_FLOAT_EQ(b.texCoords[size_t(i) * 2], s) << "corner " << i;
    EXPECT_FLOAT_EQ(b.texCoords[size_t(i) * 2 + 1], t) << "corner " << i;
}

TEST(SpriteBatch, CornersFaceTheEyeAndFollowTheScale) {
    TGLSprite s(nullptr);
    s.SetSize(2, 1);
    TMatrix mv = translation(1, 2, -5);
    mv[0] = {0, 0, 3, 0};  // the object's x axis, scaled by 3, points along the eye's z
    TQuadBatch b;
    s.AppendToBatch(b, mv);
    ASSERT_EQ(b.positions.size(), 12u);
    // Counter-clockwise from the bottom left, in the eye's XY plane.
    expectCorner(b, 0, -2, 1.5f, -5, 0, 0);
    expectCorner(b, 1, 4, 1.5f, -5, 1, 0);
    expectCorner(b, 2, 4, 2.5f, -5, 1, 1);
    expectCorner(b, 3, -2, 2.5f, -5, 0, 1);
    EXPECT_EQ(b.normals.size(), 12u);
    EXPECT_TRUE(b.colors.empty());

    b.clear();
    s.MirrorU = true;
    s.SetRotation(90);  // counter-clockwise: the bottom-left corner goes to the bottom right
    s.AppendToBatch(b, translation(0, 0, 0));
    expectCorner(b, 0, 0.5f, -1, 0, 1, 0);
    expectCorner(b, 2, -0.5f, 1, 0, 0, 1);
}

TEST(SpriteBatch, HudCornersInDevice) {
    TGLHUDSprite s(nullptr);
    EXPECT_EQ(s.Width(), 16);
    EXPECT_EQ(s.Height(), 16);
    s.SetPosition({50, 25, 0.5f});
    s.MirrorV = true;
    s.XTiles = 3;
    TGLRenderContextInfo rci;
    rci.viewportWidth = 200;
    rci.viewportHeight = 100;
    rci.renderDPI = 192;  // twice the places and sizes
    TQuadBatch b;
    s.AppendToBatch(b, s.OverlayModelView(rci));
    // Centre (100, 50) pixels, 32 x 32: x 84..116, y 34..66 (y down).
    expectCorner(b, 0, 2 * 84 / 200.0f - 1, 1 - 2 * 66 / 100.0f, 0.5f, 0, 1);
    expectCorner(b, 2, 2 * 116 / 200.0f - 1, 1 - 2 * 34 / 100.0f, 0.5f, 3, 0);
}

TEST(SpriteBatch, OnlyLibraryMaterialsWithDepthWritesShareRuns) {
    TGLMaterialLibrary lib(nullptr);
    TGLLibMaterial& m = lib.Materials().Add();
    TGLSprite a(nullptr), b(nullptr), plain(nullptr);
    a.Material.SetLibMaterial(&lib, m.Name());
    b.Material.SetLibMaterial(&lib, m.Name());
    EXPECT_NE(a.BatchKey(), nullptr);
    EXPECT_EQ(a.BatchKey(), b.BatchKey());
    EXPECT_EQ(plain.BatchKey(), nullptr);
    b.NoZWrite = true;
    EXPECT_EQ(b.BatchKey(), nullptr);
}

TEST(TextBatch, HudTextCornersCarryItsColour) {
    TGLBitmapFont font(nullptr);
    font.AddRange().SetStopASCII(127);
    TPicture p;
    p.Width = 256;
    p.Height = 128;
    p.RGBA.resize(256 * 128 * 4, 0);
    font.SetGlyphs(std::move(p));
    TGLHUDText t(nullptr);
    t.SetBitmapFont(&font);
    t.SetText("AB");
    t.ModulateColor = {1, 0, 0, 0.5f};
    t.SetPosition({10, 20, 0});
    t.SetRotation(90);
    TGLRenderContextInfo rci;
    rci.viewportWidth = 100;
    rci.viewportHeight = 100;
    TQuadBatch b;
    t.AppendToBatch(b, t.OverlayModelView(rci));
    ASSERT_EQ(b.positions.size(), 2u * 4 * 3);
    ASSERT_EQ(b.colors.size(), 2u * 4 * 4);
    EXPECT_FLOAT_EQ(b.colors[3], 0.5f);
    EXPECT_TRUE(b.normals.empty());
    // B's top-right corner: glyph pixel (33, 0) turned up the screen from
    // the start, pixel (10, 20 - 33); code 66 is the cell at (32, 64).
    expectCorner(b, 7, 2 * 10 / 100.0f - 1, 1 - 2 * -13 / 100.0f, 0, 48 / 256.0f, 64 / 128.0f);
    EXPECT_EQ(t.BatchKey(), &font);
    t.SetBitmapFont(nullptr);
    EXPECT_EQ(t.BatchKey(), nullptr);
}

}  // namespace
}  // namespace tv

// Copies of scene objects with their subtrees: every kind with copies comes
// back as its own kind with its settings, below the copy, in order.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/effects/thor_fx.h"
#include "platform/fonts/bitmap_text.h"
#include "platform/fonts/space_text.h"
#include "platform/scene/camera.h"
#include "platform/scene/dummy_cube.h"
#include "platform/scene/light_source.h"
#include "platform/scene/object_copy.h"
#include "platform/scene/object_effects.h"
#include "platform/scene/primitives/cube.h"
#include "platform/scene/primitives/cylinder.h"
#include "platform/scene/primitives/disk.h"
#include "platform/scene/primitives/frustrum.h"
#include "platform/scene/primitives/plane.h"
#include "platform/scene/primitives/polyhedra.h"
#include "platform/scene/primitives/sphere.h"
#include "platform/scene/primitives/teapot.h"
#include "platform/scene/primitives/torus.h"
#include "platform/scene/scene.h"
#include "platform/scene/sprite.h"

using namespace tv;

namespace {

// Every stock solid, each with every setting away from its default, so that
// a setting the copy forgets shows in its geometry.
std::vector<std::function<TGLSceneObject*(TGLScene&)>> solids() {
    return {
        [](TGLScene& s) {
            auto* o = new TGLCube(&s);
            o->SetCubeWidth(2), o->SetCubeHeight(3), o->SetCubeDepth(4);
            o->SetNormalDirection(TNormalDirection::ndInside);
            o->SetPart(TCubePart::cpTop, false);
            return o;
        },
        [](TGLScene& s) {
            auto* o = new TGLSphere(&s);
            o->SetRadius(2), o->SetSlices(7), o->SetStacks(5);
            o->SetAngleLimits(10, 300, 60, -30);
            o->SetNormalDirection(TNormalDirection::ndInside);
            return o;
        },
        [](TGLScene& s) {
            auto* o = new TGLCylinder(&s);
            o->SetBottomRadius(2), o->SetTopRadius(1), o->SetHeight(3);
            o->SetSlices(5), o->SetStacks(2), o->SetLoops(3);
            o->SetPart(TCylinderPart::cyTop, false);
            o->SetAlignment(TCylinderAlignment::caTop);
            o->SetNormalDirection(TNormalDirection::ndInside);
            return o;
        },
        [](TGLScene& s) {
            auto* o = new TGLCone(&s);
            o->SetBottomRadius(2), o->SetHeight(3), o->SetSlices(6), o->SetStacks(3), o->SetLoops(2);
            o->SetPart(TConePart::coBottom, false);
            return o;
        },
        [](TGLScene& s) {
            auto* o = new TGLAnnulus(&s);
            o->SetBottomRadius(2), o->SetTopRadius(1.5f), o->SetBottomInnerRadius(1), o->SetTopInnerRadius(0.5f);
            o->SetHeight(2), o->SetSlices(9);
            o->SetPart(TAnnulusPart::anTop, false);
            return o;
        },
        [](TGLScene& s) {
            auto* o = new TGLTorus(&s);
            o->SetMinorRadius(0.3f), o->SetMajorRadius(2), o->SetRings(7), o->SetSides(5);
            return o;
        },
        [](TGLScene& s) {
            auto* o = new TGLDisk(&s);
            o->SetInnerRadius(0.5f), o->SetOuterRadius(2), o->SetStartAngle(30), o->SetSweepAngle(200);
            o->SetSlices(7), o->SetLoops(3);
            o->SetNormalDirection(TNormalDirection::ndInside);
            return o;
        },
        [](TGLScene& s) {
            auto* o = new TGLPlane(&s);
            o->SetWidth(3), o->SetHeight(2), o->SetXTiles(4), o->SetYTiles(3);
            o->SetStyle({TPlaneStyle::psTileTexture});
            return o;
        },
        [](TGLScene& s) {
            auto* o = new TGLFrustrum(&s);
            o->SetBaseWidth(3), o->SetBaseDepth(2), o->SetApexHeight(4), o->SetHeight(1);
            o->SetNormalDirection(TNormalDirection::ndInside);
            o->SetPart(TFrustrumPart::fpTop, false);
            return o;
        },
        [](TGLScene& s) { return new TGLTeapot(&s); },
        [](TGLScene& s) { return new TGLDodecahedron(&s); },
        [](TGLScene& s) { return new TGLIcosahedron(&s); },
    };
}

void expectSameGeometry(const TPrimitiveGeometry& a, const TPrimitiveGeometry& b, const std::string& kind) {
    ASSERT_EQ(a.vertexCount(), b.vertexCount()) << kind;
    ASSERT_EQ(a.indices, b.indices) << kind;
    for (size_t i = 0; i < a.vertexCount(); ++i) {
        EXPECT_EQ(a.vertices[i], b.vertices[i]) << kind << " vertex " << i;
        EXPECT_EQ(a.normals[i], b.normals[i]) << kind << " normal " << i;
    }
}

class ObjectCopy : public ::testing::Test {
protected:
    TGLScene scene;
    TGLDummyCube& source = add<TGLDummyCube>(scene.Objects());
    TGLDummyCube& copy = add<TGLDummyCube>(scene.Objects());

    template <class T>
    T& add(TGLBaseSceneObject& parent) {
        auto* o = new T(&scene);
        parent.AddChild(o);
        return *o;
    }
};

}  // namespace

TEST_F(ObjectCopy, EveryStockSolidComesBackWithItsGeometryAndPlace) {
    const auto makers = solids();
    for (const auto& make : makers) {
        TGLSceneObject* o = make(scene);
        source.AddChild(o);
        o->SetPosition({1, 2, 3});
        o->Material.FrontProperties.Diffuse = {0.25f, 0.5f, 0.75f, 1};
    }
    CopySceneObjectTree(copy, source);
    ASSERT_EQ(copy.Count(), source.Count());
    for (int i = 0; i < source.Count(); ++i) {
        const auto* from = static_cast<const TGLSceneObject*>(source.Children()[size_t(i)]);
        const auto* to = dynamic_cast<const TGLSceneObject*>(copy.Children()[size_t(i)]);
        ASSERT_NE(to, nullptr);
        const std::string kind = from->KindName();
        EXPECT_EQ(std::string(to->KindName()), kind);
        expectSameGeometry(from->Geometry(), to->Geometry(), kind);
        EXPECT_EQ(to->Position(), from->Position()) << kind;
        EXPECT_EQ(to->Material.FrontProperties.Diffuse, from->Material.FrontProperties.Diffuse) << kind;
    }
}

TEST_F(ObjectCopy, LightsSpritesAndGroupsKeepTheirSettingsAndGrandchildren) {
    auto& light = add<TGLLightSource>(source);
    light.LightStyle = TLightStyle::lsParallel;
    light.Diffuse = {0.5f, 0.25f, 1, 1};
    light.SetSpotCutOff(30);
    light.LinearAttenuation = 0.5f;
    auto& group = add<TGLDummyCube>(source);
    group.SetCubeSize(3);
    group.VisibleAtRunTime = true;
    group.CamInvarianceMode = TGLCameraInvarianceMode::cimPosition;
    auto& sprite = add<TGLSprite>(group);
    sprite.SetSize(4, -2);
    sprite.SetRotation(30);
    sprite.MirrorU = true;
    auto& hud = add<TGLHUDSprite>(source);
    hud.XTiles = 3;
    auto& eye = add<TGLCamera>(source);
    eye.SetFocalLength(120);
    eye.SetTargetObject(&group);
    add<TGLBaseSceneObject>(source);  // a kind with no copies

    CopySceneObjectTree(copy, source);
    ASSERT_EQ(copy.Count(), 4) << "the plain object is left out";
    const auto* l = dynamic_cast<const TGLLightSource*>(copy.Children()[0]);
    ASSERT_NE(l, nullptr);
    EXPECT_EQ(l->LightStyle, TLightStyle::lsParallel);
    EXPECT_EQ(l->Diffuse, light.Diffuse);
    EXPECT_EQ(l->SpotCutOff(), 30.0f);
    EXPECT_EQ(l->LinearAttenuation, 0.5f);
    EXPECT_NE(l->LightSlot(), light.LightSlot()) << "each light drives a slot of its own";
    const auto* g = dynamic_cast<const TGLDummyCube*>(copy.Children()[1]);
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->CubeSize(), 3.0f);
    EXPECT_TRUE(g->VisibleAtRunTime);
    EXPECT_EQ(g->CamInvarianceMode, TGLCameraInvarianceMode::cimPosition);
    ASSERT_EQ(g->Count(), 1);
    const auto* s = dynamic_cast<const TGLSprite*>(g->Children()[0]);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->Width(), 4.0f);
    EXPECT_EQ(s->Height(), -2.0f);
    EXPECT_EQ(s->Rotation(), 30.0f);
    EXPECT_TRUE(s->MirrorU);
    const auto* h = dynamic_cast<const TGLHUDSprite*>(copy.Children()[2]);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(h->XTiles, 3);
    EXPECT_EQ(h->Width(), 16.0f);
    const auto* c = dynamic_cast<const TGLCamera*>(copy.Children()[3]);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->FocalLength(), 120.0f);
    EXPECT_EQ(c->TargetObject(), &group) << "aimed at the source's target, as the source is";
}

TEST_F(ObjectCopy, EffectsAreCopiedOntoTheCopyWithTheirManager) {
    auto* manager = new TGLThorFXManager(&scene);
    auto* fx = new TGLBThorFX(&scene);
    fx->SetManager(manager);
    source.GetOrCreateEffects().Add(*fx);
    CopySceneObjectTree(copy, source);
    ASSERT_NE(copy.Effects(), nullptr);
    ASSERT_EQ(copy.Effects()->Count(), 1);
    auto* copied = dynamic_cast<TGLBThorFX*>(&(*copy.Effects())[0]);
    ASSERT_NE(copied, nullptr);
    EXPECT_NE(copied, fx);
    EXPECT_EQ(copied->Manager(), manager);
    EXPECT_EQ(source.Effects()->Count(), 1) << "the source keeps its own";
    delete manager;
    EXPECT_EQ(copied->Manager(), nullptr) << "a freed manager is dropped by the copies too";
}

TEST_F(ObjectCopy, ACopyInsideItsOwnSourceDoesNotCopyItself) {
    add<TGLCube>(source);
    auto& inner = add<TGLDummyCube>(source);
    CopySceneObjectTree(inner, source);
    // The cube is copied; `inner` itself is skipped, so nothing recurses.
    ASSERT_EQ(inner.Count(), 1);
    EXPECT_NE(dynamic_cast<const TGLCube*>(inner.Children()[0]), nullptr);
}

TEST_F(ObjectCopy, TextsShareTheirFontAndKeepTheirWords) {
    auto* font = new TGLBitmapFont(&scene);
    auto& hud = add<TGLHUDText>(source);
    hud.SetBitmapFont(font);
    hud.SetText("Score 10");
    hud.ModulateColor = {1, 0, 0, 0.5f};
    hud.SetRotation(15);
    auto& flat = add<TGLFlatText>(source);
    flat.SetBitmapFont(font);
    flat.SetText("Exit");
    flat.TwoSided = true;
    auto& solid = add<TGLSpaceText>(source);
    solid.SetFontName("Liberation Serif");
    solid.SetText("3D");
    solid.SetExtrusion(0.5f);

    CopySceneObjectTree(copy, source);
    ASSERT_EQ(copy.Count(), 3);
    const auto* h = dynamic_cast<const TGLHUDText*>(copy.Children()[0]);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(h->BitmapFont(), font);
    EXPECT_EQ(h->Text(), "Score 10");
    EXPECT_EQ(h->ModulateColor, hud.ModulateColor);
    EXPECT_EQ(h->Rotation(), 15.0f);
    const auto* f = dynamic_cast<const TGLFlatText*>(copy.Children()[1]);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->Text(), "Exit");
    EXPECT_TRUE(f->TwoSided);
    const auto* t = dynamic_cast<const TGLSpaceText*>(copy.Children()[2]);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->Font().Name, "Liberation Serif");
    EXPECT_EQ(t->Text(), "3D");
    EXPECT_EQ(t->Extrusion(), 0.5f);
    delete font;
    EXPECT_EQ(h->BitmapFont(), nullptr) << "a freed font is dropped by the copies too";
}

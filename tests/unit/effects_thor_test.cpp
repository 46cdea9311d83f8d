// Lightning managers and the effects objects carry: the bolt each step
// builds, point storage, attaching effects, and what outlives what.
#include <gtest/gtest.h>

#include <cmath>

#include "platform/effects/thor_fx.h"
#include "platform/scene/dummy_cube.h"
#include "platform/scene/scene.h"

namespace tv {
namespace {

void step(TGLThorFXManager& m) { m.DoProgress({0, 0}); }

TEST(ThorManager, DefaultsAndNoBoltBeforeTheFirstStep) {
    TGLThorFXManager m(nullptr);
    EXPECT_EQ(m.Maxpoints(), 64);
    EXPECT_FLOAT_EQ(m.GlowSize(), 0.2f);
    EXPECT_EQ(m.Vibrate(), 0.0f);
    EXPECT_EQ(m.Wildness(), 1.0f);
    EXPECT_EQ(m.Target().y, 1.0f);
    EXPECT_TRUE(m.Core && m.Glow && !m.Disabled);
    EXPECT_EQ(m.OuterColor.z, 1.0f);
    EXPECT_EQ(m.OuterColor.w, 0.0f);
    EXPECT_EQ(m.PointCount(), 0);
}

TEST(ThorManager, StraightSteadyBoltAlongTheTarget) {
    TGLThorFXManager m(nullptr);
    m.SetWildness(0);
    m.SetVibrate(0);
    step(m);
    ASSERT_EQ(m.PointCount(), 64);
    for (int i = 0; i < 64; ++i) {
        const TAffineVector p = m.Points()[i];
        EXPECT_EQ(p.x, 0.0f);
        EXPECT_EQ(p.z, 0.0f);
        EXPECT_EQ(p.y, static_cast<float>(i) / 64.0f);
    }
    EXPECT_EQ(m.Points()[63].y, 63.0f / 64.0f);
    step(m);
    EXPECT_EQ(m.Points()[63].y, 63.0f / 64.0f);
}

TEST(ThorManager, WildnessWandersSidewaysOnlyAndFlickers) {
    TGLThorFXManager m(nullptr);
    m.SetTarget({0, 0, 4});
    step(m);
    std::vector<TAffineVector> first(m.Points(), m.Points() + m.PointCount());
    EXPECT_EQ(first[0].x, 0.0f);
    EXPECT_EQ(first[0].z, 0.0f);
    float widest = 0;
    for (int i = 0; i < 64; ++i) {
        // Along the bolt every point keeps its share of the distance.
        EXPECT_FLOAT_EQ(first[i].z, 4.0f * i / 64.0f) << i;
        widest = std::max({widest, std::fabs(first[i].x), std::fabs(first[i].y)});
    }
    EXPECT_GT(widest, 0.01f);
    EXPECT_LT(widest, 4.0f);
    step(m);
    int moved = 0;
    for (int i = 1; i < 64; ++i) moved += m.Points()[i].x != first[i].x;
    EXPECT_GT(moved, 32);

    // Disabled: the shape is no longer renewed.
    m.Disabled = true;
    const float kept = m.Points()[30].x;
    step(m);
    EXPECT_EQ(m.Points()[30].x, kept);
}

TEST(ThorManager, VibrateJittersWithinHalfItsAmount) {
    TGLThorFXManager m(nullptr);
    m.SetWildness(0);
    m.SetVibrate(0.5f);
    for (int s = 0; s < 20; ++s) {
        step(m);
        for (int i = 0; i < m.PointCount(); ++i) {
            const TAffineVector p = m.Points()[i];
            EXPECT_LE(std::fabs(p.x), 0.25f);
            EXPECT_LE(std::fabs(p.y - i / 64.0f), 0.25f);
        }
    }
}

TEST(ThorManager, EachManagerHasItsOwnGenerator) {
    TGLThorFXManager a(nullptr), b(nullptr);
    a.Seed(7);
    b.Seed(7);
    step(a);
    // Another manager's steps do not change what a draws next.
    TGLThorFXManager other(nullptr);
    for (int i = 0; i < 5; ++i) step(other);
    step(b);
    for (int i = 0; i < 64; ++i) EXPECT_EQ(a.Points()[i].x, b.Points()[i].x);
}

TEST(ThorManager, PointCountsBadAndGood) {
    TGLThorFXManager m(nullptr);
    step(m);
    struct Case {
        int set, kept;
    } cases[] = {{2, 2}, {0, 1}, {-1, 1}, {1, 1}, {1000, 1000}};
    for (const Case& c : cases) {
        m.SetMaxpoints(c.set);
        EXPECT_EQ(m.Maxpoints(), c.kept);
        EXPECT_LE(m.PointCount(), c.kept);  // never past the stored points
        step(m);
        EXPECT_EQ(m.PointCount(), c.kept);
    }
    EXPECT_THROW(m.SetMaxpoints(1000000000), std::exception);
    EXPECT_EQ(m.Maxpoints(), 1000);
    // Lowering the count keeps only the first points until the next step.
    m.SetMaxpoints(10);
    EXPECT_EQ(m.PointCount(), 10);
    EXPECT_THROW(m.SetGlowSize(NAN), std::exception);
    EXPECT_THROW(m.SetTarget({0, INFINITY, 0}), std::exception);
    EXPECT_THROW(m.SetWildness(NAN), std::exception);
    EXPECT_EQ(m.Target().y, 1.0f);
}

TEST(ThorManager, TheCadencerStepsIt) {
    TGLScene scene;
    TGLCadencer cadencer;
    cadencer.SetScene(&scene);
    auto* m = new TGLThorFXManager(&scene);
    m->SetCadencer(&cadencer);
    m->SetWildness(0);
    cadencer.Reset();
    cadencer.Progress();
    EXPECT_EQ(m->PointCount(), 64);
    delete m;  // the cadencer forgets it
    EXPECT_TRUE(cadencer.Subscribers().empty());
    cadencer.Progress();
}

class Effects : public ::testing::Test {
protected:
    TGLDummyCube& cube() {
        auto* c = new TGLDummyCube(&scene);
        scene.Objects().AddChild(c);
        return *c;
    }
    TGLBThorFX& effect(TGLThorFXManager* m) {
        auto* fx = new TGLBThorFX(&scene);
        fx->SetManager(m);
        return *fx;
    }
    TGLScene scene;
};

TEST_F(Effects, AttachingMovesAndNeverDoubles) {
    auto* m = new TGLThorFXManager(&scene);
    TGLDummyCube &a = cube(), &b = cube();
    TGLBThorFX &e = effect(m), &f = effect(m);
    EXPECT_EQ(a.Effects(), nullptr);
    a.GetOrCreateEffects().Add(e);
    a.GetOrCreateEffects().Add(f);
    EXPECT_EQ(e.OwnerBaseSceneObject(), &a);
    EXPECT_EQ(e.Owner(), a.Effects());
    a.Effects()->Add(e);  // again: once, and last
    ASSERT_EQ(a.Effects()->Count(), 2);
    EXPECT_EQ(&(*a.Effects())[1], &e);
    EXPECT_TRUE(a.Effects()->CanAdd(e));
    b.GetOrCreateEffects().Add(e);
    EXPECT_EQ(a.Effects()->Count(), 1);
    EXPECT_EQ(b.Effects()->Count(), 1);
    EXPECT_EQ(e.OwnerBaseSceneObject(), &b);
    EXPECT_EQ(m->Effects().size(), 2u);
}

TEST_F(Effects, FreeingTheObjectFreesItsEffectsAndTheManagerForgetsThem) {
    auto* m = new TGLThorFXManager(&scene);
    TGLDummyCube& a = cube();
    TGLBThorFX& e = effect(m);
    effect(m);  // registered, never attached: steps skip it
    a.GetOrCreateEffects().Add(e);
    step(*m);
    delete &a;
    EXPECT_EQ(m->Effects().size(), 1u);
    step(*m);
}

TEST_F(Effects, AFreedManagerLeavesItsEffectsWithout) {
    auto* m = new TGLThorFXManager(&scene);
    TGLDummyCube& a = cube();
    TGLBThorFX& e = effect(m);
    a.GetOrCreateEffects().Add(e);
    delete m;
    EXPECT_EQ(e.Manager(), nullptr);
    EXPECT_EQ(a.Effects()->Count(), 1);
}

}  // namespace
}  // namespace tv

#include "platform/render/render_pass.h"

#include <algorithm>
#include <cmath>

#include "platform/render/gl.h"
#include "platform/scene/custom_scene_object.h"
#include "platform/scene/light_source.h"

namespace tv {

namespace {

bool isBlended(const TGLBaseSceneObject& obj) {
    auto* custom = dynamic_cast<const TGLCustomSceneObject*>(&obj);
    if (!custom) return false;
    switch (effectiveMaterial(custom->Material).BlendingMode) {
        case TBlendingMode::bmTransparency:
        case TBlendingMode::bmAdditive:
        case TBlendingMode::bmModulate:
            return true;
        default:
            return false;
    }
}

struct Pass {
    TGLRenderContextInfo& rci;
    TGLObjectsSorting sorting;
    TGLVisibilityCulling culling;
    std::vector<TGLBaseSceneObject*>* names;

    // The largest scale the model-view applies, for the bounding radius.
    static float maxScale(const TMatrix& m) {
        float s = 0;
        for (int i = 0; i < 3; ++i) s = std::max(s, length(m[i].xyz()));
        return s;
    }

    bool culled(const TGLBaseSceneObject& obj, const TMatrix& mv) const {
        if (culling != TGLVisibilityCulling::vcObjectBased && culling != TGLVisibilityCulling::vcHierarchical)
            return false;
        float r = obj.BoundingSphereRadius();
        if (!(r >= 0)) return false;
        return !sphereInFrustum(rci.projectionMatrix, mv[3].xyz(), r * maxScale(mv));
    }

    void drawOne(TGLBaseSceneObject& obj, const TMatrix& mv) {
        glMatrixMode(GL_MODELVIEW);
        glLoadMatrixf(mv.data());
        if (names) {
            glLoadName(static_cast<GLuint>(names->size()));
            names->push_back(&obj);
        }
        if (auto* custom = dynamic_cast<TGLCustomSceneObject*>(&obj)) {
            applyMaterial(custom->Material, rci);
            do {
                obj.BuildList(rci);
            } while (unApplyMaterial(custom->Material, rci));
        } else {
            obj.BuildList(rci);
        }
    }

    void draw(TGLBaseSceneObject& obj, const TMatrix& parentMv) {
        if (!obj.Visible) return;
        const TMatrix mv = obj.RenderModelView(parentMv, rci);
        const bool out = culled(obj, mv);
        if (out && culling == TGLVisibilityCulling::vcHierarchical) return;
        if (!out) drawOne(obj, mv);
        if (!obj.RendersChildren()) drawChildren(obj, mv);
    }

    void drawChildren(TGLBaseSceneObject& parent, const TMatrix& mv) {
        const auto& children = parent.Children();
        if (children.empty()) return;
        switch (sorting) {
            case TGLObjectsSorting::osNone:
                for (auto* c : std::vector<TGLBaseSceneObject*>(children)) draw(*c, mv);
                return;
            case TGLObjectsSorting::osRenderFarthestFirst:
            case TGLObjectsSorting::osRenderNearestFirst: {
                std::vector<std::pair<float, TGLBaseSceneObject*>> order;
                order.reserve(children.size());
                for (auto* c : children) {
                    TAffineVector d = c->AbsolutePosition() - rci.cameraPosition;
                    order.emplace_back(dot(d, d), c);
                }
                const bool farthest = sorting == TGLObjectsSorting::osRenderFarthestFirst;
                std::stable_sort(order.begin(), order.end(), [farthest](const auto& a, const auto& b) {
                    return farthest ? a.first > b.first : a.first < b.first;
                });
                for (auto& [dist, c] : order) draw(*c, mv);
                return;
            }
            default: {  // blended last (also what "inherited" means at the root)
                std::vector<TGLBaseSceneObject*> blended;
                for (auto* c : std::vector<TGLBaseSceneObject*>(children)) {
                    if (isBlended(*c))
                        blended.push_back(c);
                    else
                        draw(*c, mv);
                }
                for (auto* c : blended) draw(*c, mv);
                return;
            }
        }
    }
};

// Expects the view matrix as GL_MODELVIEW: light positions are taken
// through it.
void setupLighting(TGLScene& scene, const TRenderPassSettings& s) {
    if (!s.lighting) {
        glDisable(GL_LIGHTING);
        return;
    }
    glEnable(GL_LIGHTING);
    glLightModelfv(GL_LIGHT_MODEL_AMBIENT, &s.ambient.x);
    applySceneLights(scene);
}

void setupFog(const TRenderPassSettings& s) {
    if (!s.fogEnable) {
        glDisable(GL_FOG);
        return;
    }
    glEnable(GL_FOG);
    glFogi(GL_FOG_MODE, GL_LINEAR);
    glFogf(GL_FOG_START, s.fogStart);
    glFogf(GL_FOG_END, s.fogEnd);
    glFogfv(GL_FOG_COLOR, &s.fogColor.x);
    glHint(GL_FOG_HINT, GL_NICEST);
}

}  // namespace

bool sphereInFrustum(const TMatrix& p, const TAffineVector& c, float radius) {
    // Clip planes of the projection in eye space, from its columns (row
    // vectors: clip_j = sum_i eye_i * p[i][j]).
    auto column = [&](int j) { return TVector{p[0][j], p[1][j], p[2][j], p[3][j]}; };
    const TVector c0 = column(0), c1 = column(1), c2 = column(2), c3 = column(3);
    const TVector planes[6] = {
        {c3.x + c0.x, c3.y + c0.y, c3.z + c0.z, c3.w + c0.w}, {c3.x - c0.x, c3.y - c0.y, c3.z - c0.z, c3.w - c0.w},
        {c3.x + c1.x, c3.y + c1.y, c3.z + c1.z, c3.w + c1.w}, {c3.x - c1.x, c3.y - c1.y, c3.z - c1.z, c3.w - c1.w},
        {c3.x + c2.x, c3.y + c2.y, c3.z + c2.z, c3.w + c2.w}, {c3.x - c2.x, c3.y - c2.y, c3.z - c2.z, c3.w - c2.w},
    };
    for (const TVector& pl : planes) {
        float n = length(pl.xyz());
        if (!(n > 1e-12f)) continue;  // a plane at infinity bounds nothing
        float d = (pl.x * c.x + pl.y * c.y + pl.z * c.z + pl.w) / n;
        if (d < -radius) return false;
    }
    return true;
}

void renderScene(TGLScene& scene, TGLRenderContextInfo& rci, const TRenderPassSettings& settings,
                 std::vector<TGLBaseSceneObject*>* selectionNames) {
    rci.scene = &scene;
    glMatrixMode(GL_MODELVIEW);
    glLoadMatrixf(rci.modelViewMatrix.data());
    // Lights and fog are placed with the view matrix alone.
    setupLighting(scene, settings);
    setupFog(settings);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LESS);
    glDepthMask(GL_TRUE);
    glEnable(GL_NORMALIZE);

    TGLObjectsSorting sorting = scene.ObjectsSorting;
    if (sorting == TGLObjectsSorting::osInherited) sorting = TGLObjectsSorting::osRenderBlendedLast;
    Pass pass{rci, sorting, scene.VisibilityCulling, selectionNames};
    if (selectionNames) {
        glInitNames();
        glPushName(0);
    }
    pass.drawChildren(scene.Objects(), rci.modelViewMatrix);
    if (selectionNames) glPopName();
    glMatrixMode(GL_MODELVIEW);
    glLoadMatrixf(rci.modelViewMatrix.data());
}

}  // namespace tv

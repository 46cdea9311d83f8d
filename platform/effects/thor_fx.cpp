#include "platform/effects/thor_fx.h"

#include <cmath>
#include <string>

#include "platform/core/error.h"
#include "platform/render/gl.h"
#include "platform/render/projection.h"
#include "platform/render/render_stats.h"
#include "platform/scene/base_scene_object.h"
#include "platform/scene/scene.h"

namespace tv {

namespace {

uint64_t splitMix(uint64_t& state) {
    uint64_t z = (state += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

// Each manager starts its generator from a seed of its own, the same in
// every run, so bolts are reproducible and no two managers flicker alike.
uint64_t nextManagerSeed() {
    static uint64_t managers = 0x5EED;
    return splitMix(managers);
}

void requireFiniteValue(float v, const char* what) {
    if (!std::isfinite(v)) fail(std::string(what) + " must be a finite number");
}

}  // namespace

// --- manager ----------------------------------------------------------------

TGLThorFXManager::TGLThorFXManager(TComponent* owner)
    : TGLCadencedComponent(owner), points_(size_t(maxpoints_)), random_(nextManagerSeed()) {}

TGLThorFXManager::~TGLThorFXManager() {
    beginDestroy();  // effects drop their manager, the cadencer its subscriber
    for (TGLBThorFX* fx : effects_) fx->RemoveFreeNotification(this);
    effects_.clear();
}

void TGLThorFXManager::SetTarget(const TAffineVector& t) {
    requireFinite(t, "The bolt's target");
    target_ = t;
}

void TGLThorFXManager::SetMaxpoints(int n) {
    if (n > kMaxPoints)
        fail("A bolt holds at most " + std::to_string(kMaxPoints) + " points, not " + std::to_string(n));
    maxpoints_ = std::max(n, 1);
    points_.resize(size_t(maxpoints_));
    built_ = std::min(built_, maxpoints_);
}

void TGLThorFXManager::SetGlowSize(float v) {
    requireFiniteValue(v, "The glow size");
    glowSize_ = v;
}

void TGLThorFXManager::SetVibrate(float v) {
    requireFiniteValue(v, "The vibration");
    vibrate_ = v;
}

void TGLThorFXManager::SetWildness(float v) {
    requireFiniteValue(v, "The wildness");
    wildness_ = v;
}

void TGLThorFXManager::SetCadencer(TGLCadencer* cadencer) {
    if (TGLCadencer* old = cadencer_.get()) old->UnSubscribe(this);
    cadencer_.set(this, cadencer);
    if (cadencer) cadencer->Subscribe(this);
}

void TGLThorFXManager::notifyFreed(TComponent* freed) {
    cadencer_.drop(freed);
    auto it = std::find(effects_.begin(), effects_.end(), freed);
    if (it != effects_.end()) effects_.erase(it);
}

void TGLThorFXManager::registerEffect(TGLBThorFX* fx) {
    if (std::find(effects_.begin(), effects_.end(), fx) != effects_.end()) return;
    effects_.push_back(fx);
    fx->FreeNotification(this);
}

void TGLThorFXManager::unregisterEffect(TGLBThorFX* fx) {
    auto it = std::find(effects_.begin(), effects_.end(), fx);
    if (it == effects_.end()) return;
    effects_.erase(it);
    fx->RemoveFreeNotification(this);
}

float TGLThorFXManager::centred() {
    // The top 24 bits: every value exact in a float.
    return static_cast<float>(splitMix(random_) >> 40) * (1.0f / 16777216.0f) - 0.5f;
}

// Midpoint subdivision: the middle of each span moves sideways from the
// average of its ends by up to half the span's length times Wildness, so
// the bolt wanders widely and kinks finely.
void TGLThorFXManager::wander(int lo, int hi, float length) {
    if (hi - lo < 2) return;
    const int mid = lo + (hi - lo) / 2;
    const float spread = wildness_ * length * static_cast<float>(hi - lo) / static_cast<float>(maxpoints_);
    sideU_[size_t(mid)] = (sideU_[size_t(lo)] + sideU_[size_t(hi)]) * 0.5f + centred() * spread;
    sideV_[size_t(mid)] = (sideV_[size_t(lo)] + sideV_[size_t(hi)]) * 0.5f + centred() * spread;
    wander(lo, mid, length);
    wander(mid, hi, length);
}

void TGLThorFXManager::DoProgress(const TProgressTimes& t) {
    (void)t;
    // The drawing reads the points at every frame: no object needs telling,
    // and effects that no object carries simply draw nowhere.
    if (Disabled) return;
    const int n = maxpoints_;
    points_.resize(size_t(n));
    const float length = std::sqrt(dot(target_, target_));
    const bool wanders = wildness_ != 0 && length > 0;
    TAffineVector u{0, 0, 0}, v{0, 0, 0};
    if (wanders) {
        // Two directions across the bolt.
        const TAffineVector along = target_ * (1.0f / length);
        const TAffineVector helper = std::fabs(along.x) < 0.9f ? TAffineVector{1, 0, 0} : TAffineVector{0, 1, 0};
        u = normalized(cross(along, helper));
        v = cross(along, u);
        sideU_.assign(size_t(n) + 1, 0.0f);
        sideV_.assign(size_t(n) + 1, 0.0f);
        wander(0, n, length);
    }
    const float invN = 1.0f / static_cast<float>(n);
    for (int i = 0; i < n; ++i) {
        TAffineVector p = target_ * (static_cast<float>(i) * invN);
        if (wanders) p = p + u * sideU_[size_t(i)] + v * sideV_[size_t(i)];
        if (vibrate_ != 0) p = p + TAffineVector{centred() * vibrate_, centred() * vibrate_, centred() * vibrate_};
        points_[size_t(i)] = p;
    }
    built_ = n;
}

// --- effect -----------------------------------------------------------------

TGLBThorFX::TGLBThorFX(TComponent* owner) : TGLObjectEffect(owner) {}

TGLBThorFX::~TGLBThorFX() {
    beginDestroy();
    manager_.set(this, nullptr);
}

void TGLBThorFX::SetManager(TGLThorFXManager* manager) {
    if (TGLThorFXManager* old = manager_.get()) old->unregisterEffect(this);
    manager_.set(this, manager);
    if (manager) manager->registerEffect(this);
}

void TGLBThorFX::notifyFreed(TComponent* freed) { manager_.drop(freed); }

void TGLBThorFX::Render(TGLRenderContextInfo& rci, const TMatrix& modelView) {
    (void)rci;
    TGLThorFXManager* m = manager_.get();
    if (!m) return;
    const int n = m->PointCount();
    if (n < 2 || (!m->Core && !m->Glow)) return;
    const TAffineVector* pts = m->Points();

    glPushAttrib(GL_ENABLE_BIT | GL_CURRENT_BIT | GL_LINE_BIT | GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glPushClientAttrib(GL_CLIENT_VERTEX_ARRAY_BIT);
    GLint arrayBuffer = 0;
    if (gl::has(gl::Group::Buffers)) {
        glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &arrayBuffer);
        gl::BindBuffer(GL_ARRAY_BUFFER, 0);
    }
    glDisable(GL_LIGHTING);
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_CULL_FACE);
    glDisableClientState(GL_NORMAL_ARRAY);
    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    glDisableClientState(GL_COLOR_ARRAY);
    glEnableClientState(GL_VERTEX_ARRAY);

    if (m->Core) {
        glDisable(GL_BLEND);
        glLineWidth(3);
        glColor4f(m->CoreColor.x, m->CoreColor.y, m->CoreColor.z, m->CoreColor.w);
        glVertexPointer(3, GL_FLOAT, sizeof(TAffineVector), pts);
        glDrawArrays(GL_LINE_STRIP, 0, n);
        countDraw(GL_LINE_STRIP, uint64_t(n));
    }
    TMatrix inverse;
    if (m->Glow && invertMatrix(modelView, inverse)) {
        // The eye's right and up in the object's frame: glows face the camera.
        const float size = m->GlowSize();
        const TAffineVector right = inverse[0].xyz() * size, up = inverse[1].xyz() * size;
        constexpr int kRim = 8;
        TAffineVector rim[kRim + 1];
        for (int k = 0; k <= kRim; ++k) {
            const double a = 2 * 3.14159265358979323846 * k / kRim;
            rim[k] = right * static_cast<float>(std::cos(a)) + up * static_cast<float>(std::sin(a));
        }
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE);
        glDepthMask(GL_FALSE);
        glEnableClientState(GL_COLOR_ARRAY);
        const TColorVector in = m->InnerColor, out = m->OuterColor;
        // In chunks, so a bolt of a million points needs no giant arrays.
        constexpr int kChunk = 2048;
        constexpr int kPerPoint = kRim * 3;
        vertices_.resize(size_t(kChunk) * kPerPoint * 3);
        colours_.resize(size_t(kChunk) * kPerPoint * 4);
        for (int first = 0; first < n; first += kChunk) {
            const int count = std::min(kChunk, n - first);
            float* vp = vertices_.data();
            float* cp = colours_.data();
            auto put = [&](const TAffineVector& p, const TColorVector& c) {
                *vp++ = p.x, *vp++ = p.y, *vp++ = p.z;
                *cp++ = c.x, *cp++ = c.y, *cp++ = c.z, *cp++ = c.w;
            };
            for (int i = first; i < first + count; ++i) {
                const TAffineVector& c = pts[i];
                for (int k = 0; k < kRim; ++k) {
                    put(c, in);
                    put(c + rim[k], out);
                    put(c + rim[k + 1], out);
                }
            }
            glVertexPointer(3, GL_FLOAT, 0, vertices_.data());
            glColorPointer(4, GL_FLOAT, 0, colours_.data());
            glDrawArrays(GL_TRIANGLES, 0, count * kPerPoint);
            countDraw(GL_TRIANGLES, uint64_t(count) * kPerPoint);
        }
    }
    if (gl::has(gl::Group::Buffers)) gl::BindBuffer(GL_ARRAY_BUFFER, static_cast<GLuint>(arrayBuffer));
    glPopClientAttrib();
    glPopAttrib();
}

TGLObjectEffect* TGLBThorFX::NewCopy() const {
    auto* copy = new TGLBThorFX(nullptr);
    copy->SetManager(Manager());
    return copy;
}

}  // namespace tv

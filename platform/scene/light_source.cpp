#include "platform/scene/light_source.h"

#include "platform/render/gl.h"
#include "platform/scene/scene.h"

namespace tv {

TGLLightSource::~TGLLightSource() {
    // The base destructor can no longer reach this override, so the slot is
    // given back here.
    if (Scene()) Scene()->ReleaseLightSlot(this);
    slot_ = -1;
}

void TGLLightSource::sceneChanged(TGLScene* oldScene, TGLScene* newScene) {
    if (oldScene) oldScene->ReleaseLightSlot(this);
    slot_ = newScene ? newScene->AcquireLightSlot(this) : -1;
}

void TGLLightSource::SetSpotCutOff(float degrees) {
    if ((degrees >= 0 && degrees <= 90) || degrees == 180) spotCutOff_ = degrees;
}

void TGLLightSource::SetSpotDirection(const TAffineVector& d) {
    requireFinite(d, "a spot direction");
    spotDirection_ = TVector(d, 0);
}

TLightGLState TGLLightSource::glState() const {
    TLightGLState s;
    s.enabled = Shining && slot_ >= 0;
    s.ambient = Ambient;
    s.diffuse = Diffuse;
    s.specular = Specular;
    s.constant = ConstAttenuation;
    s.linear = LinearAttenuation;
    s.quadratic = QuadraticAttenuation;
    const TMatrix parent = Parent() ? Parent()->AbsoluteMatrix() : TMatrix::identity();
    switch (LightStyle) {
        case TLightStyle::lsSpot:
        case TLightStyle::lsOmni:
            s.position = Position() * parent;
            s.position.w = 1;
            if (LightStyle == TLightStyle::lsSpot && spotCutOff_ != 180) {
                s.spotCutoff = spotCutOff_;
                // GL refuses exponents outside 0..128 and would keep a stale one.
                s.spotExponent = SpotExponent < 0 ? 0 : (SpotExponent > 128 ? 128 : SpotExponent);
                s.spotDirection = (spotDirection_ * parent).xyz();
            }
            break;
        case TLightStyle::lsParallel:
            s.position = spotDirection_ * AbsoluteMatrix();
            s.position.w = 0;
            break;
    }
    return s;
}

void TGLLightSource::applyToGL(int index) const {
    GLenum light = static_cast<GLenum>(GL_LIGHT0 + index);
    TLightGLState s = glState();
    if (!s.enabled) {
        glDisable(light);
        return;
    }
    glLightfv(light, GL_POSITION, &s.position.x);
    glLightfv(light, GL_AMBIENT, &s.ambient.x);
    glLightfv(light, GL_DIFFUSE, &s.diffuse.x);
    glLightfv(light, GL_SPECULAR, &s.specular.x);
    const float dir[3] = {s.spotDirection.x, s.spotDirection.y, s.spotDirection.z};
    glLightfv(light, GL_SPOT_DIRECTION, dir);
    glLightf(light, GL_SPOT_CUTOFF, s.spotCutoff);
    glLightf(light, GL_SPOT_EXPONENT, s.spotExponent);
    glLightf(light, GL_CONSTANT_ATTENUATION, s.constant);
    glLightf(light, GL_LINEAR_ATTENUATION, s.linear);
    glLightf(light, GL_QUADRATIC_ATTENUATION, s.quadratic);
    glEnable(light);
}

void applySceneLights(TGLScene& scene) {
    for (int i = 0; i < TGLScene::kMaxLights; ++i) {
        if (auto* light = dynamic_cast<TGLLightSource*>(scene.LightInSlot(i)))
            light->applyToGL(i);
        else
            glDisable(static_cast<GLenum>(GL_LIGHT0 + i));
    }
}

// The copy takes a light slot of its own when it joins the scene's tree.
TGLBaseSceneObject* TGLLightSource::NewCopy(TComponent* owner) const {
    auto* c = new TGLLightSource(owner);
    c->LightStyle = LightStyle;
    c->Shining = Shining;
    c->Ambient = Ambient, c->Diffuse = Diffuse, c->Specular = Specular;
    c->ConstAttenuation = ConstAttenuation, c->LinearAttenuation = LinearAttenuation;
    c->QuadraticAttenuation = QuadraticAttenuation;
    c->SpotExponent = SpotExponent;
    c->spotCutOff_ = spotCutOff_;
    c->spotDirection_ = spotDirection_;
    return c;
}

}  // namespace tv

#pragma once
// Effects carried by scene objects: each object has an ordered collection of
// them, made when first needed, that owns them and frees them with the
// object. The render pass draws an object's effects right after the object,
// in the object's local frame.
#include <vector>

#include "platform/core/component.h"
#include "platform/core/kind.h"
#include "platform/core/vector_math.h"

namespace tv {

class TGLBaseSceneObject;
class TGLObjectEffects;
struct TGLRenderContextInfo;

class TGLObjectEffect : public TComponent {
public:
    using TComponent::TComponent;
    ~TGLObjectEffect() override;
    TV_KIND("object effect")

    // The collection holding the effect, and that collection's object (null
    // while it belongs to none).
    TGLObjectEffects* Collection() const { return collection_; }
    TGLBaseSceneObject* OwnerBaseSceneObject() const;

    // A new, unattached effect with this one's settings, for copies of the
    // object carrying it; null for kinds that have no copies.
    virtual TGLObjectEffect* NewCopy() const { return nullptr; }
    // Kinds of which an object may carry only one say so here.
    virtual bool UniquePerObject() const { return false; }
    // Draws the effect; `modelView` (the object's) is loaded.
    virtual void Render(TGLRenderContextInfo& rci, const TMatrix& modelView) {
        (void)rci;
        (void)modelView;
    }

private:
    friend class TGLObjectEffects;
    TGLObjectEffects* collection_ = nullptr;
};

class TGLObjectEffects : public TComponent {
public:
    explicit TGLObjectEffects(TGLBaseSceneObject& object) : TComponent(nullptr), object_(object) {}
    ~TGLObjectEffects() override;
    TV_KIND("object effects")

    TGLBaseSceneObject& Object() const { return object_; }
    int Count() const { return static_cast<int>(items_.size()); }
    bool empty() const { return items_.empty(); }
    TGLObjectEffect& operator[](int i) const { return *items_[static_cast<size_t>(i)]; }

    // Whether the collection takes an item of the effect's kind: always,
    // unless the kind is one per object and another of it is here already.
    bool CanAdd(const TGLObjectEffect& effect) const;
    // Appends the effect and becomes its owner, taking it out of the
    // collection it was in first; one already here moves to the end.
    void Add(TGLObjectEffect& effect);

    void Render(TGLRenderContextInfo& rci, const TMatrix& modelView);

private:
    friend class TGLObjectEffect;
    void forget(TGLObjectEffect& effect);

    TGLBaseSceneObject& object_;
    std::vector<TGLObjectEffect*> items_;
};

}  // namespace tv

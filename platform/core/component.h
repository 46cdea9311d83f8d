#pragma once
// Components: ownership and free notification.
//
// An owner frees the components it owns when it is freed, the newest first.
// Any component may observe another; when the observed one is freed, every
// observer is told (notification) and drops its reference. Both links are kept
// on both sides, so whichever of the two goes first leaves nothing dangling.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace tv {

class TComponent {
public:
    explicit TComponent(TComponent* owner = nullptr);
    virtual ~TComponent();

    static constexpr const char* StaticKindName = "component";
    // What the host calls this kind of component, for messages.
    virtual const char* KindName() const { return StaticKindName; }

    TComponent(const TComponent&) = delete;
    TComponent& operator=(const TComponent&) = delete;

    TComponent* Owner() const { return owner_; }
    // Owned components, oldest first.
    std::vector<TComponent*> Components() const;
    size_t ComponentCount() const { return ownedCount_; }

    // The id the host knows this component by (0: none). The handle registry
    // sets it and is told through freeHook when the component is freed.
    uint32_t handleId = 0;
    static inline void (*freeHook)(TComponent*) = nullptr;

    // Hands this component to another owner (or none).
    void setOwner(TComponent* owner);

    // `observer` is told through notifyFreed() when this component is freed.
    void FreeNotification(TComponent* observer);
    void RemoveFreeNotification(TComponent* observer);

    std::string Name;

    // True from the start of the destructor on: observers must not call back.
    bool destroying() const { return destroying_; }

protected:
    // Called on an observer when a component it observes is being freed.
    virtual void notifyFreed(TComponent* freed) {}

    // Frees every owned component, newest first. Derived destructors call this
    // when their owned components must go before their own members.
    void freeOwnedComponents();

    // Marks destruction as begun and tells every observer. Derived destructors
    // that free other things first call this at their start; ~TComponent
    // calls it too (once).
    void beginDestroy();

private:
    void detachOwned(TComponent* c);

    TComponent* owner_ = nullptr;
    // Owned components as an intrusive list, so that freeing any one is O(1)
    // even when the scene owns hundreds of thousands.
    TComponent* firstOwned_ = nullptr;
    TComponent* lastOwned_ = nullptr;
    TComponent* prevSibling_ = nullptr;
    TComponent* nextSibling_ = nullptr;
    size_t ownedCount_ = 0;
    std::vector<TComponent*> observers_;  // told when this one is freed
    std::vector<TComponent*> observing_;  // this one is told when they are freed
    bool destroying_ = false;
    bool notified_ = false;
};

// A component that adds nothing: an owner for components that must not belong
// to the scene.
class TEmpty : public TComponent {
public:
    using TComponent::TComponent;
    static constexpr const char* StaticKindName = "holder component";
    const char* KindName() const override { return StaticKindName; }
};

// An observed reference that drops to null when its target is freed. The
// holder forwards its notifyFreed() to reset().
template <class T>
class Observed {
public:
    T* get() const { return ptr_; }
    T* operator->() const { return ptr_; }
    explicit operator bool() const { return ptr_ != nullptr; }

    void set(TComponent* self, T* target) {
        if (ptr_ == target) return;
        if (ptr_) ptr_->RemoveFreeNotification(self);
        ptr_ = target;
        if (ptr_) ptr_->FreeNotification(self);
    }
    // Returns true when `freed` was the target (the reference is now null).
    bool drop(TComponent* freed) {
        if (ptr_ && static_cast<TComponent*>(ptr_) == freed) {
            ptr_ = nullptr;
            return true;
        }
        return false;
    }

private:
    T* ptr_ = nullptr;
};

}  // namespace tv

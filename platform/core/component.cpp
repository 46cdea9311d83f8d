#include "platform/core/component.h"

#include <algorithm>

namespace tv {

namespace {
void eraseOne(std::vector<TComponent*>& v, TComponent* c) {
    auto it = std::find(v.begin(), v.end(), c);
    if (it != v.end()) v.erase(it);
}
}  // namespace

TComponent::TComponent(TComponent* owner) { setOwner(owner); }

TComponent::~TComponent() {
    beginDestroy();
    if (handleId && freeHook) freeHook(this);
    freeOwnedComponents();
    if (owner_) owner_->detachOwned(this);
    for (TComponent* o : observing_) eraseOne(o->observers_, this);
    observing_.clear();
}

void TComponent::beginDestroy() {
    destroying_ = true;
    if (notified_) return;
    notified_ = true;
    // Observers may unsubscribe while being told, so walk a copy.
    std::vector<TComponent*> told = std::move(observers_);
    observers_.clear();
    for (TComponent* o : told) {
        eraseOne(o->observing_, this);
        o->notifyFreed(this);
    }
}

void TComponent::freeOwnedComponents() {
    while (lastOwned_) delete lastOwned_;  // its destructor unlinks it
}

std::vector<TComponent*> TComponent::Components() const {
    std::vector<TComponent*> out;
    out.reserve(ownedCount_);
    for (TComponent* c = firstOwned_; c; c = c->nextSibling_) out.push_back(c);
    return out;
}

void TComponent::setOwner(TComponent* owner) {
    if (owner_ == owner) return;
    if (owner_) owner_->detachOwned(this);
    owner_ = owner;
    if (!owner_) return;
    prevSibling_ = owner_->lastOwned_;
    nextSibling_ = nullptr;
    (prevSibling_ ? prevSibling_->nextSibling_ : owner_->firstOwned_) = this;
    owner_->lastOwned_ = this;
    ++owner_->ownedCount_;
}

void TComponent::detachOwned(TComponent* c) {
    if (c->owner_ != this) return;
    (c->prevSibling_ ? c->prevSibling_->nextSibling_ : firstOwned_) = c->nextSibling_;
    (c->nextSibling_ ? c->nextSibling_->prevSibling_ : lastOwned_) = c->prevSibling_;
    c->prevSibling_ = c->nextSibling_ = nullptr;
    c->owner_ = nullptr;
    --ownedCount_;
}

void TComponent::FreeNotification(TComponent* observer) {
    if (!observer || observer == this || destroying_) return;
    if (std::find(observers_.begin(), observers_.end(), observer) != observers_.end()) return;
    observers_.push_back(observer);
    observer->observing_.push_back(this);
}

void TComponent::RemoveFreeNotification(TComponent* observer) {
    if (!observer) return;
    eraseOne(observers_, observer);
    eraseOne(observer->observing_, this);
}

}  // namespace tv

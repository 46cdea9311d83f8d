#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "platform/core/component.h"

using namespace tv;

namespace {

// Records the order components are freed in, and what it was told.
struct Probe : TComponent {
    Probe(TComponent* owner, std::vector<std::string>* log, std::string name) : TComponent(owner), log_(log) {
        Name = std::move(name);
    }
    ~Probe() override { log_->push_back("free " + Name); }
    void notifyFreed(TComponent* c) override {
        log_->push_back(Name + " told " + c->Name);
        target.drop(c);
    }
    Observed<TComponent> target;
    std::vector<std::string>* log_;
};

}  // namespace

TEST(Component, OwnerFreesOwnedNewestFirst) {
    std::vector<std::string> log;
    auto* owner = new Probe(nullptr, &log, "owner");
    new Probe(owner, &log, "a");
    new Probe(owner, &log, "b");
    new Probe(owner, &log, "c");
    EXPECT_EQ(owner->ComponentCount(), 3u);
    delete owner;
    EXPECT_EQ(log, (std::vector<std::string>{"free owner", "free c", "free b", "free a"}));
}

TEST(Component, FreeingOneUnlinksItFromItsOwner) {
    std::vector<std::string> log;
    Probe owner(nullptr, &log, "owner");
    auto* a = new Probe(&owner, &log, "a");
    auto* b = new Probe(&owner, &log, "b");
    auto* c = new Probe(&owner, &log, "c");
    delete b;
    ASSERT_EQ(owner.Components(), (std::vector<TComponent*>{a, c}));
    c->setOwner(nullptr);
    EXPECT_EQ(owner.Components(), (std::vector<TComponent*>{a}));
    delete c;
}

TEST(Component, ObserverIsToldAndDropsItsReference) {
    std::vector<std::string> log;
    auto* target = new Probe(nullptr, &log, "target");
    Probe watcher(nullptr, &log, "watcher");
    watcher.target.set(&watcher, target);
    delete target;
    EXPECT_EQ(watcher.target.get(), nullptr);
    EXPECT_NE(std::find(log.begin(), log.end(), "watcher told target"), log.end());
}

TEST(Component, ObserverFreedFirstLeavesNothingDangling) {
    std::vector<std::string> log;
    auto* target = new Probe(nullptr, &log, "target");
    auto* watcher = new Probe(nullptr, &log, "watcher");
    watcher->target.set(watcher, target);
    delete watcher;
    delete target;  // must not tell the freed watcher
    EXPECT_EQ(log, (std::vector<std::string>{"free watcher", "free target"}));
}

TEST(Component, RetargetingUnsubscribes) {
    std::vector<std::string> log;
    Probe a(nullptr, &log, "a");
    auto* b = new Probe(nullptr, &log, "b");
    Probe watcher(nullptr, &log, "watcher");
    watcher.target.set(&watcher, b);
    watcher.target.set(&watcher, &a);
    delete b;
    EXPECT_EQ(watcher.target.get(), &a);
    EXPECT_EQ(log, (std::vector<std::string>{"free b"}));
}

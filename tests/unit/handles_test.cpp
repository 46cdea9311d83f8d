#include <gtest/gtest.h>

#include <vector>

#include "platform/core/kind.h"
#include "src/frame/guard.h"
#include "src/frame/handles.h"

using namespace tv;

namespace {
struct Camera : TComponent {
    using TComponent::TComponent;
    TV_KIND("camera")
};
struct Cube : TComponent {
    using TComponent::TComponent;
    TV_KIND("cube")
};

std::string failureOf(double handle) {
    try {
        frame::get<Camera>(handle);
    } catch (const EngineError& e) {
        return e.what();
    }
    return "";
}
}  // namespace

TEST(Handles, NameTheirComponentUntilItIsFreed) {
    auto* cam = new Camera;
    double h = frame::handleOf(cam);
    EXPECT_GT(h, 0);
    EXPECT_EQ(frame::handleOf(cam), h);  // registered once
    EXPECT_EQ(&frame::get<Camera>(h), cam);
    EXPECT_EQ(&frame::get<Camera>(h + 0.9), cam);  // the Integer argument rule
    delete cam;
    EXPECT_EQ(frame::resolve(h), nullptr);
    EXPECT_EQ(failureOf(h), "handle " + std::to_string(int(h)) + " names an object that has been freed");
    // Ids are never reused.
    auto* other = new Camera;
    EXPECT_GT(frame::handleOf(other), h);
    delete other;
}

TEST(Handles, BadHandlesSayWhatIsWrong) {
    Cube cube;
    double h = frame::handleOf(&cube);
    EXPECT_EQ(failureOf(h), "handle " + std::to_string(int(h)) + " is a cube, not a camera");
    EXPECT_EQ(failureOf(0), "handle 0 names no object: a camera is needed");
    EXPECT_EQ(failureOf(1e9), "handle 1000000000 names no object");
    EXPECT_EQ(failureOf(-7), "handle -7 names no object");
    EXPECT_EQ(failureOf(std::numeric_limits<double>::quiet_NaN()), "handle 0 names no object: a camera is needed");
    EXPECT_EQ(frame::getOrNull<Camera>(0), nullptr);
    EXPECT_THROW(frame::getOrNull<Camera>(h), EngineError);
}

TEST(Handles, OwnerFreeingItsComponentsMakesTheirHandlesStale) {
    auto* owner = new TEmpty;
    double a = frame::handleOf(new Camera(owner));
    double b = frame::handleOf(new Cube(owner));
    size_t live = frame::liveHandleCount();
    delete owner;
    EXPECT_EQ(frame::liveHandleCount(), live - 2);
    EXPECT_EQ(frame::resolve(a), nullptr);
    EXPECT_EQ(frame::resolve(b), nullptr);
}

TEST(Guard, TurnsFailuresIntoZeroAndAMessage) {
    EXPECT_EQ(frame::guard([] { return 1.0; }), 1.0);
    EXPECT_EQ(frame::guard([]() -> double { fail("it broke"); }), 0.0);
    EXPECT_EQ(frame::lastError(), "it broke");
    EXPECT_EQ(frame::guard([]() -> double { throw std::bad_alloc(); }), 0.0);
    EXPECT_EQ(frame::lastError(), "out of memory");
    EXPECT_STREQ(frame::guardText([]() -> const char* { throw 42; }), "");
    EXPECT_EQ(frame::lastError(), "unknown failure");
}

TEST(Handles, StayExactThroughManyCreationsAndFreesInAnyOrder) {
    // Enough components, freed in a scrambled order and replaced, that live
    // ids collide in the registry's table and its runs wrap and close up.
    std::vector<std::pair<Camera*, double>> live;
    std::vector<double> freed;
    uint32_t seed = 12345;
    const auto rnd = [&seed] { return seed = seed * 1664525u + 1013904223u; };
    for (int round = 0; round < 20000; ++round) {
        if (live.empty() || rnd() % 3 != 0) {
            auto* c = new Camera;
            live.emplace_back(c, frame::handleOf(c));
        } else {
            const size_t i = (rnd() >> 8) % live.size();
            freed.push_back(live[i].second);
            delete live[i].first;
            live[i] = live.back();
            live.pop_back();
        }
    }
    for (const auto& [c, h] : live) ASSERT_EQ(frame::resolve(h), c) << h;
    for (double h : freed) ASSERT_EQ(failureOf(h), "handle " + std::to_string(int(h)) + " names an object that has been freed");
    const size_t count = frame::liveHandleCount();
    for (const auto& [c, h] : live) delete c;
    EXPECT_EQ(frame::liveHandleCount(), count - live.size());
    for (const auto& [c, h] : live) ASSERT_EQ(frame::resolve(h), nullptr) << h;
}

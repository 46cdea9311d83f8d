// Calls from a thread other than the engine's are refused with a message,
// and touch nothing; the engine's own thread carries on as before.
#include <gtest/gtest.h>

#include <string>
#include <thread>

#include "torvane.h"

namespace {

struct Answer {
    double result = -1;
    std::string message;
};

template <class F>
Answer fromAnotherThread(F call) {
    Answer a;
    std::thread t([&] {
        a.result = call();
        a.message = EngineGetLastError();
    });
    t.join();
    return a;
}

}  // namespace

TEST(ThreadGate, AnotherThreadIsRefusedWhileTheEngineLives) {
    ASSERT_EQ(EngineCreate(), 1.0);
    static double cube = 0;
    cube = CubeCreate(1, 1, 1, 0);
    ASSERT_NE(cube, 0.0);

    for (auto call : {+[] { return CubeCreate(1, 1, 1, 0); }, +[] { return Update(0.1); },
                      +[] { return ObjectRotate(cube, 30, 0, 0); }, +[] { return EngineDestroy(); },
                      +[] { return EngineCreate(); }}) {
        const Answer a = fromAnotherThread(call);
        EXPECT_EQ(a.result, 0.0);
        EXPECT_NE(a.message.find("thread other than the one that called EngineCreate"), std::string::npos)
            << a.message;
    }

    // The engine's thread sees its own last error, not the refusal, and its
    // objects are as it left them.
    EXPECT_EQ(ObjectMove(-1, 1), 0.0);
    const std::string own = EngineGetLastError();
    EXPECT_EQ(own.find("thread"), std::string::npos) << own;
    EXPECT_EQ(ObjectGetPitch(cube), 0.0);
    EXPECT_EQ(EngineDestroy(), 1.0);
}

TEST(ThreadGate, WithoutAnEngineAnyThreadMayCreateOne) {
    Answer a = fromAnotherThread([] { return EngineCreate(); });
    ASSERT_EQ(a.result, 1.0) << a.message;
    // Now that thread's engine: this one is refused until it is destroyed.
    EXPECT_EQ(Update(0.1), 0.0);
    a = fromAnotherThread([] { return EngineDestroy(); });
    EXPECT_EQ(a.result, 1.0) << a.message;
    ASSERT_EQ(EngineCreate(), 1.0);
    EXPECT_EQ(Update(0.1), 1.0);
    EXPECT_EQ(EngineDestroy(), 1.0);
}

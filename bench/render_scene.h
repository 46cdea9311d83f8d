#pragma once
// The scene both sides of the render benchmarks draw: n unit cubes, unlit, in
// layers of 10 x 10 spaced 1.5 apart, seen from 20 units away, in a 320 x 240
// window.
namespace bench {

constexpr int kWidth = 320, kHeight = 240;
constexpr float kSpacing = 1.5f, kDistance = 20;

struct CubePlace {
    float x, y, layer;  // layer: how far behind the front layer
};

inline CubePlace cubePlace(int i) {
    return {(static_cast<float>(i % 10) - 4.5f) * kSpacing, (static_cast<float>((i / 10) % 10) - 4.5f) * kSpacing,
            static_cast<float>(i / 100) * kSpacing};
}

}  // namespace bench

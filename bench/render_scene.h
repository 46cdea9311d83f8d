#pragma once
// The scene both sides of the render benchmarks draw: n unit cubes, each its
// own object, lit by one point light at the camera, in layers of 10 x 10
// spaced 1.5 apart, seen from 20 units away in a 640 x 480 window. Every
// layer lies inside the view depth, so both sides draw every cube; one
// column lies on the line of sight, so a pick at the centre finds a cube.
//
// Materials match on both sides: diffuse 0.8 grey, ambient 0.2 grey, no
// specular, no emission, under a scene ambient of 0.2; the light is white
// (no ambient or specular part) without attenuation. Faces are drawn from
// both sides (this engine culls no faces).
#include <vector>

#include "torvane.h"

namespace bench {

constexpr int kWidth = 640, kHeight = 480;
constexpr float kSpacing = 1.5f, kDistance = 20, kViewDepth = 1000;
// The turn each cube makes every frame in the turning figures, in degrees.
constexpr float kPitch = 1, kTurn = 2, kRoll = 3;

struct CubePlace {
    float x, y, layer;  // layer: how far behind the front layer
};

inline CubePlace cubePlace(int i) {
    return {(static_cast<float>(i % 10) - 5) * kSpacing, (static_cast<float>((i / 10) % 10) - 5) * kSpacing,
            static_cast<float>(i / 100) * kSpacing};
}

// The torvane side of the scene, built through the exports as a host does.
struct TorvaneScene {
    double viewer = 0, camera = 0, light = 0;
    std::vector<double> cubes;

    TorvaneScene(int count, double hostWindow) {
        viewer = ViewerCreate(0, 0, kWidth, kHeight, hostWindow);
        ViewerEnableVSync(viewer, 1);  // 1: swaps do not wait for the retrace
        camera = CameraCreate(0);
        ObjectSetPosition(camera, 0, 0, kDistance);
        CameraSetViewDepth(camera, kViewDepth);
        ViewerSetCamera(viewer, camera);
        ViewerSetLighting(viewer, 1);
        ViewerSetAmbientColor(viewer, 0x333333);  // 0.2 grey
        light = LightCreate(1, 0);
        ObjectSetPosition(light, 0, 0, kDistance);
        cubes.reserve(static_cast<size_t>(count));
        for (int i = 0; i < count; ++i) {
            CubePlace p = cubePlace(i);
            double c = CubeCreate(1, 1, 1, 0);
            ObjectSetPosition(c, p.x, p.y, -p.layer);
            cubes.push_back(c);
        }
    }
    void turnAll() const {
        for (double c : cubes) ObjectRotate(c, kPitch, kTurn, kRoll);
    }
};

}  // namespace bench

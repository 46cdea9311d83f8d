// Dummy cubes and the stock solids: creators and their few setters.
#include <initializer_list>

#include "platform/scene/dummy_cube.h"
#include "platform/scene/primitives/cube.h"
#include "platform/scene/primitives/cylinder.h"
#include "platform/scene/primitives/disk.h"
#include "platform/scene/primitives/frustrum.h"
#include "platform/scene/primitives/plane.h"
#include "platform/scene/primitives/polyhedra.h"
#include "platform/scene/primitives/sphere.h"
#include "platform/scene/primitives/teapot.h"
#include "platform/scene/primitives/torus.h"
#include "src/engine/state.h"
#include "src/frame/args.h"
#include "src/frame/create.h"
#include "src/frame/guard.h"
#include "torvane.h"

using namespace tv;
using tv::frame::guard;
using tv::frame::toInt;
using tv::frame::toSingle;

namespace {

const frame::ModeRow<TGLCameraInvarianceMode> kCameraModes[] = {
    {0, TGLCameraInvarianceMode::cimNone},
    {1, TGLCameraInvarianceMode::cimPosition},
    {2, TGLCameraInvarianceMode::cimOrientation},
};

// Code 0 is outside: the reverse of the enumeration's own order.
const frame::ModeRow<TNormalDirection> kNormalDirections[] = {
    {0, TNormalDirection::ndOutside},
    {1, TNormalDirection::ndInside},
};

const frame::ModeRow<TPlaneStyles> kPlaneStyles[] = {
    {0, TPlaneStyles{TPlaneStyle::psTileTexture}},
    {1, TPlaneStyles{TPlaneStyle::psSingleQuad, TPlaneStyle::psTileTexture}},
};

// Sizes are checked before anything is created, so a NaN or an overflowing
// size fails without leaving a stray object in the scene.
void requireFiniteSizes(std::initializer_list<float> sizes) {
    for (float s : sizes) requireFinite(s, "sizes and angles");
}

template <class T>
T& create(double parent) {
    return frame::createSceneObject<T>(engine::scene(), parent);
}

}  // namespace

// --- dummy cube ------------------------------------------------------------

double TV_CALL DummycubeCreate(double parent) {
    return guard([&] { return frame::handleOf(&create<TGLDummyCube>(parent)); });
}

double TV_CALL DummycubeAmalgamate(double h, double on) {
    return guard([&] {
        frame::get<TGLDummyCube>(h).SetAmalgamate(frame::toFlag(on));
        return 1.0;
    });
}

double TV_CALL DummycubeSetCameraMode(double h, double mode) {
    return guard([&] {
        TGLDummyCube& d = frame::get<TGLDummyCube>(h);
        frame::matchReal(mode, kCameraModes, d.CamInvarianceMode);
        return 1.0;
    });
}

double TV_CALL DummycubeSetVisible(double h, double visible) {
    return guard([&] {
        frame::get<TGLDummyCube>(h).VisibleAtRunTime = frame::toFlag(visible);
        return 1.0;
    });
}

double TV_CALL DummycubeSetEdgeColor(double h, double color) {
    return guard([&] {
        frame::get<TGLDummyCube>(h).EdgeColor = frame::toColour(color);
        return 1.0;
    });
}

double TV_CALL DummycubeSetCubeSize(double h, double size) {
    return guard([&] {
        frame::get<TGLDummyCube>(h).SetCubeSize(toSingle(size));
        return 1.0;
    });
}

// --- solids ----------------------------------------------------------------

double TV_CALL CubeCreate(double width, double height, double depth, double parent) {
    return guard([&] {
        float w = toSingle(width), hh = toSingle(height), d = toSingle(depth);
        requireFiniteSizes({w, hh, d});
        TGLCube& c = create<TGLCube>(parent);
        c.SetCubeWidth(w);
        c.SetCubeHeight(hh);
        c.SetCubeDepth(d);
        return frame::handleOf(&c);
    });
}

double TV_CALL CubeSetNormalDirection(double h, double direction) {
    return guard([&] {
        TGLCube& c = frame::get<TGLCube>(h);
        TNormalDirection d = c.NormalDirection();
        if (frame::matchReal(direction, kNormalDirections, d)) c.SetNormalDirection(d);
        return 1.0;
    });
}

double TV_CALL PlaneCreate(double style, double width, double height, double xTiles, double yTiles, double parent) {
    return guard([&] {
        float w = toSingle(width), hh = toSingle(height);
        requireFiniteSizes({w, hh});
        TGLPlane& p = create<TGLPlane>(parent);
        TPlaneStyles s = p.Style();
        if (frame::matchReal(style, kPlaneStyles, s)) p.SetStyle(s);
        p.SetWidth(w);
        p.SetHeight(hh);
        p.SetXTiles(toInt(xTiles));
        p.SetYTiles(toInt(yTiles));
        return frame::handleOf(&p);
    });
}

double TV_CALL SphereCreate(double radius, double slices, double stacks, double parent) {
    return guard([&] {
        float r = toSingle(radius);
        requireFiniteSizes({r});
        TGLSphere& s = create<TGLSphere>(parent);
        s.SetRadius(r);
        s.SetSlices(toInt(slices));
        s.SetStacks(toInt(stacks));
        return frame::handleOf(&s);
    });
}

double TV_CALL SphereSetAngleLimits(double h, double start, double stop, double top, double bottom) {
    return guard([&] {
        frame::get<TGLSphere>(h).SetAngleLimits(toInt(start), toInt(stop), toInt(top), toInt(bottom));
        return 1.0;
    });
}

namespace {
// Slices, stacks and loops, as every cylinder-like creator takes them.
void setTessellation(TGLCylinderBase& c, double slices, double stacks, double loops) {
    c.SetSlices(toInt(slices));
    c.SetStacks(toInt(stacks));
    c.SetLoops(toInt(loops));
}
}  // namespace

double TV_CALL CylinderCreate(double topRadius, double bottomRadius, double height, double slices, double stacks,
                              double loops, double parent) {
    return guard([&] {
        float rt = toSingle(topRadius), rb = toSingle(bottomRadius), hh = toSingle(height);
        requireFiniteSizes({rt, rb, hh});
        TGLCylinder& c = create<TGLCylinder>(parent);
        c.SetTopRadius(rt);
        c.SetBottomRadius(rb);
        c.SetHeight(hh);
        setTessellation(c, slices, stacks, loops);
        return frame::handleOf(&c);
    });
}

double TV_CALL ConeCreate(double bottomRadius, double height, double slices, double stacks, double loops,
                          double parent) {
    return guard([&] {
        float rb = toSingle(bottomRadius), hh = toSingle(height);
        requireFiniteSizes({rb, hh});
        TGLCone& c = create<TGLCone>(parent);
        c.SetBottomRadius(rb);
        c.SetHeight(hh);
        setTessellation(c, slices, stacks, loops);
        return frame::handleOf(&c);
    });
}

double TV_CALL AnnulusCreate(double innerRadius, double outerRadius, double height, double slices, double stacks,
                             double loops, double parent) {
    return guard([&] {
        float ri = toSingle(innerRadius), ro = toSingle(outerRadius), hh = toSingle(height);
        requireFiniteSizes({ri, ro, hh});
        TGLAnnulus& a = create<TGLAnnulus>(parent);
        a.SetBottomInnerRadius(ri);
        a.SetTopInnerRadius(ri);
        a.SetBottomRadius(ro);
        a.SetTopRadius(ro);
        a.SetHeight(hh);
        setTessellation(a, slices, stacks, loops);
        return frame::handleOf(&a);
    });
}

double TV_CALL TorusCreate(double minorRadius, double majorRadius, double rings, double sides, double parent) {
    return guard([&] {
        float rmin = toSingle(minorRadius), rmaj = toSingle(majorRadius);
        requireFiniteSizes({rmin, rmaj});
        TGLTorus& t = create<TGLTorus>(parent);
        t.SetMinorRadius(rmin);
        t.SetMajorRadius(rmaj);
        t.SetRings(toInt(rings));
        t.SetSides(toInt(sides));
        return frame::handleOf(&t);
    });
}

double TV_CALL DiskCreate(double innerRadius, double outerRadius, double startAngle, double sweepAngle, double loops,
                          double slices, double parent) {
    return guard([&] {
        float ri = toSingle(innerRadius), ro = toSingle(outerRadius), a0 = toSingle(startAngle),
              sweep = toSingle(sweepAngle);
        requireFiniteSizes({ri, ro, a0, sweep});
        TGLDisk& d = create<TGLDisk>(parent);
        d.SetInnerRadius(ri);
        d.SetOuterRadius(ro);
        d.SetStartAngle(a0);
        d.SetSweepAngle(sweep);
        d.SetLoops(toInt(loops));
        d.SetSlices(toInt(slices));
        return frame::handleOf(&d);
    });
}

double TV_CALL FrustrumCreate(double baseWidth, double baseDepth, double apexHeight, double height, double parent) {
    return guard([&] {
        float bw = toSingle(baseWidth), bd = toSingle(baseDepth), ah = toSingle(apexHeight), hh = toSingle(height);
        requireFiniteSizes({bw, bd, ah, hh});
        TGLFrustrum& f = create<TGLFrustrum>(parent);
        f.SetBaseWidth(bw);
        f.SetBaseDepth(bd);
        f.SetApexHeight(ah);
        f.SetHeight(hh);
        return frame::handleOf(&f);
    });
}

double TV_CALL DodecahedronCreate(double parent) {
    return guard([&] { return frame::handleOf(&create<TGLDodecahedron>(parent)); });
}

double TV_CALL IcosahedronCreate(double parent) {
    return guard([&] { return frame::handleOf(&create<TGLIcosahedron>(parent)); });
}

double TV_CALL TeapotCreate(double parent) {
    return guard([&] { return frame::handleOf(&create<TGLTeapot>(parent)); });
}

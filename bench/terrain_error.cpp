// The error side of the terrain benchmark: the platform draws the frame the
// exports would, records its triangles, and measures them.
#include "bench/terrain_error.h"

#include <algorithm>
#include <cmath>

#include "platform/os/gl_context.h"
#include "platform/render/gl.h"
#include "platform/render/render_pass.h"
#include "platform/render/scene_buffer.h"
#include "platform/scene/camera.h"
#include "platform/scene/dummy_cube.h"
#include "platform/scene/scene.h"
#include "platform/terrain/terrain_renderer.h"

namespace bench {

double maxScreenError(const std::vector<float>& t, const std::function<double(int, int)>& trueHeight,
                      const std::function<bool(double, double, double, double&, double&)>& project) {
    double worst = 0;
    for (size_t i = 0; i + 8 < t.size(); i += 9) {
        const double u0 = t[i], v0 = t[i + 1], h0 = t[i + 2], u1 = t[i + 3], v1 = t[i + 4], h1 = t[i + 5];
        const double u2 = t[i + 6], v2 = t[i + 7], h2 = t[i + 8];
        const double det = (v1 - v2) * (u0 - u2) + (u2 - u1) * (v0 - v2);
        if (det == 0) continue;
        const int ua = int(std::floor(std::min({u0, u1, u2}))), ub = int(std::ceil(std::max({u0, u1, u2})));
        const int va = int(std::floor(std::min({v0, v1, v2}))), vb = int(std::ceil(std::max({v0, v1, v2})));
        for (int v = va; v <= vb; ++v)
            for (int u = ua; u <= ub; ++u) {
                const double a = ((v1 - v2) * (u - u2) + (u2 - u1) * (v - v2)) / det;
                const double b = ((v2 - v0) * (u - u2) + (u0 - u2) * (v - v2)) / det;
                const double c = 1 - a - b;
                if (a < -1e-9 || b < -1e-9 || c < -1e-9) continue;
                const double drawn = a * h0 + b * h1 + c * h2, truth = trueHeight(u, v);
                double x0, y0, x1, y1;
                if (!project(u, v, truth, x0, y0) || !project(u, v, drawn, x1, y1)) continue;
                worst = std::max(worst, std::hypot(x1 - x0, y1 - y0));
            }
    }
    return worst;
}

LodFrame torvaneFrame(const char* bmp, int side, int precision, const TerrainCamera& c, int width, int height,
                      double viewDepth) {
    using namespace tv;
    LodFrame out;
    if (!gl::ensureContext()) return out;
    TGLScene scene;
    auto* hds = new TGLBitmapHDS(&scene);
    hds->LoadFromFile(bmp);
    hds->SetInfiniteWrap(false);
    auto* terrain = new TGLTerrainRenderer(&scene);
    scene.Objects().AddChild(terrain);
    terrain->SetHeightDataSource(hds);
    terrain->SetCLODPrecision(precision);
    terrain->RecordTriangles = true;
    auto* target = new TGLDummyCube(&scene);
    scene.Objects().AddChild(target);
    target->SetPosition({float(c.tx), float(c.ty), float(c.tz)});
    auto* cam = new TGLCamera(&scene);
    scene.Objects().AddChild(cam);
    cam->SetPosition({float(c.x), float(c.y), float(c.z)});
    cam->SetDepthOfView(float(viewDepth));
    cam->SetTargetObject(target);
    TGLRenderContextInfo rci;
    rci.projectionMatrix = cam->ApplyPerspective(width, height, kScreenDpi);
    rci.modelViewMatrix = cam->ViewMatrix();
    rci.cameraPosition = cam->AbsolutePosition();
    rci.viewportWidth = width, rci.viewportHeight = height;
    glMatrixMode(GL_PROJECTION);
    glLoadMatrixf(rci.projectionMatrix.data());
    renderScene(scene, rci, TRenderPassSettings{});
    out.triangles = terrain->LastTriangleCount();
    std::vector<float> tris;
    tris.reserve(terrain->RecordedTriangles.size() * 3);
    for (const TAffineVector& p : terrain->RecordedTriangles) tris.insert(tris.end(), {p.x, p.y, p.z});
    const TMatrix vp = rci.modelViewMatrix * rci.projectionMatrix;
    auto project = [&](double u, double v, double h, double& sx, double& sy) {
        const TVector clip = TVector(float(u), float(v), float(h), 1) * vp;
        if (!(clip.w > 0)) return false;
        const double nx = clip.x / clip.w, ny = clip.y / clip.w;
        if (std::fabs(nx) > 1 || std::fabs(ny) > 1) return false;
        sx = (nx + 1) * 0.5 * width, sy = (1 - ny) * 0.5 * height;
        return true;
    };
    auto truth = [&](int u, int v) { return double(hds->Sample(u, v)) - 128; };
    out.maxErrorPixels = maxScreenError(tris, truth, project);
    return out;
}

}  // namespace bench

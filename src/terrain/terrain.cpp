// Height data from bitmaps and the level-of-detail terrain.
#include "platform/terrain/height_data.h"
#include "platform/terrain/terrain_renderer.h"
#include "src/engine/state.h"
#include "src/frame/args.h"
#include "src/frame/create.h"
#include "src/frame/guard.h"
#include "torvane.h"

using namespace tv;
using tv::frame::guard;

double TV_CALL BmpHDSCreate(const char* fileName) {
    return guard([&] {
        std::string name = frame::textIn(fileName);
        // The source stays in the scene, with an empty picture, when loading fails.
        auto* hds = new TGLBitmapHDS(&engine::scene());
        hds->MaxPoolSize = 8388608;
        const double handle = frame::handleOf(hds);
        hds->LoadFromFile(name);
        return handle;
    });
}

double TV_CALL BmpHDSSetInfiniteWarp(double hds, double wrap) {
    return guard([&] {
        frame::get<TGLBitmapHDS>(hds).SetInfiniteWrap(frame::toFlag(wrap));
        return 1.0;
    });
}

double TV_CALL BmpHDSInvert(double hds) {
    return guard([&] {
        frame::get<TGLBitmapHDS>(hds).Invert();
        return 1.0;
    });
}

double TV_CALL TerrainCreate(double parent) {
    return guard([&] { return frame::handleOf(&frame::createSceneObject<TGLTerrainRenderer>(engine::scene(), parent)); });
}

double TV_CALL TerrainSetHeightData(double terrain, double hds) {
    return guard([&] {
        TGLTerrainRenderer& t = frame::get<TGLTerrainRenderer>(terrain);
        t.SetHeightDataSource(frame::getOrNull<THeightDataSource>(hds));
        return 1.0;
    });
}

double TV_CALL TerrainSetTileSize(double terrain, double size) {
    return guard([&] {
        frame::get<TGLTerrainRenderer>(terrain).SetTileSize(frame::toInt(size));
        return 1.0;
    });
}

double TV_CALL TerrainSetTilesPerTexture(double terrain, double tiles) {
    return guard([&] {
        frame::get<TGLTerrainRenderer>(terrain).TilesPerTexture = frame::toSingle(tiles);
        return 1.0;
    });
}

double TV_CALL TerrainSetQualityDistance(double terrain, double distance) {
    return guard([&] {
        frame::get<TGLTerrainRenderer>(terrain).QualityDistance = frame::toSingle(distance);
        return 1.0;
    });
}

double TV_CALL TerrainSetQualityStyle(double terrain, double style) {
    return guard([&] {
        static constexpr frame::ModeRow<TTerrainHighResStyle> kStyles[] = {
            {0, TTerrainHighResStyle::hrsFullGeometry}, {1, TTerrainHighResStyle::hrsTesselated}};
        TGLTerrainRenderer& t = frame::get<TGLTerrainRenderer>(terrain);
        TTerrainHighResStyle s;
        if (frame::matchReal(style, kStyles, s)) t.SetQualityStyle(s);
        return 1.0;
    });
}

double TV_CALL TerrainSetMaxCLodTriangles(double terrain, double count) {
    return guard([&] {
        frame::get<TGLTerrainRenderer>(terrain).MaxCLODTriangles = frame::toInt(count);
        return 1.0;
    });
}

double TV_CALL TerrainSetCLodPrecision(double terrain, double precision) {
    return guard([&] {
        frame::get<TGLTerrainRenderer>(terrain).SetCLODPrecision(frame::toInt(precision));
        return 1.0;
    });
}

double TV_CALL TerrainSetOcclusionFrameSkip(double terrain, double frames) {
    return guard([&] {
        frame::get<TGLTerrainRenderer>(terrain).SetOcclusionFrameSkip(frame::toInt(frames));
        return 1.0;
    });
}

double TV_CALL TerrainSetOcclusionTesselate(double terrain, double mode) {
    return guard([&] {
        static constexpr frame::ModeRow<TTerrainOcclusionTesselate> kModes[] = {
            {0, TTerrainOcclusionTesselate::totTesselateAlways}, {1, TTerrainOcclusionTesselate::totTesselateIfVisible}};
        TGLTerrainRenderer& t = frame::get<TGLTerrainRenderer>(terrain);
        frame::matchReal(mode, kModes, t.OcclusionTesselate);
        return 1.0;
    });
}

double TV_CALL TerrainGetHeightAtObjectPosition(double terrain, double object) {
    return guard([&] {
        TGLTerrainRenderer& t = frame::get<TGLTerrainRenderer>(terrain);
        const TGLBaseSceneObject& obj = frame::get<TGLBaseSceneObject>(object);
        return static_cast<double>(t.HeightAtWorldPoint(obj.Position().xyz()));
    });
}

double TV_CALL TerrainGetLastTriCount(double terrain) {
    return guard([&] { return static_cast<double>(frame::get<TGLTerrainRenderer>(terrain).LastTriangleCount()); });
}

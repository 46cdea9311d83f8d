# A terrain from a height map written here: rolling hills round a valley,
# seen from above its rim, drawn with a green checker texture.
import math
import struct


def write_heights(path, side=64):
    pixels = bytearray()
    for y in range(side):
        for x in range(side):
            r = math.hypot(x - side / 2, y - side / 2)
            g = 90 + 4 * r + 14 * math.sin(x * 0.35) * math.cos(y * 0.27)
            g = max(0, min(255, int(g)))
            pixels += bytes((g, g, g))
    header = struct.pack("<2sIHHIIiiHHIIiiII", b"BM", 54 + len(pixels), 0, 0, 54, 40, side, side, 1, 24, 0,
                         len(pixels), 2835, 2835, 0, 0)
    open(path, "wb").write(header + pixels)


def scene(tv, ctx):
    heights = str(ctx.assets / "valley.bmp")
    write_heights(heights)
    tv.MaterialCreate("grass", ctx.checker("grass.bmp", ((70, 150, 60), (40, 110, 50))))
    hds = tv.BmpHDSCreate(heights)
    if not hds:
        raise RuntimeError("BmpHDSCreate: " + tv.last_error())
    tv.BmpHDSSetInfiniteWarp(hds, 0)
    land = tv.TerrainCreate(0)
    tv.TerrainSetHeightData(land, hds)
    tv.TerrainSetTileSize(land, 16)
    tv.TerrainSetTilesPerTexture(land, 1)
    # Samples lie in the terrain's XY plane, heights along Z: turned so that
    # the heights rise, and centred on the origin.
    tv.ObjectRotate(land, 90, 0, 0)
    tv.ObjectSetScale(land, 0.1, 0.1, 0.008)
    tv.ObjectSetPosition(land, -3.2, -0.8, 3.2)
    tv.ObjectSetMaterial(land, "grass")
    target = tv.DummycubeCreate(0)
    camera = ctx.aimed_camera(tv, target, 0, 5.5, 5.5)
    ctx.studio_lights(tv, camera)
    return camera

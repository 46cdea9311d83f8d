# The engine-wide pieces: a PAK archive mounted with SetPakArchive serves the
# texture "textures/tiles.bmp" that the material library then loads, and
# Update steps the scene before the picture.
import struct


def scene(tv, ctx):
    picture = open(ctx.checker("tiles.bmp", colours=((220, 220, 220), (160, 40, 40)), square=16), "rb").read()
    entry = b"textures/tiles.bmp".ljust(120, b"\0") + struct.pack("<ii", 12, len(picture))
    pak = ctx.assets / "engine.pak"
    pak.write_bytes(b"PACK" + struct.pack("<ii", 12 + len(picture), len(entry)) + picture + entry)
    tv.SetPakArchive(str(pak), 0)
    library = tv.MaterialLibraryCreate()
    tv.MaterialLibraryActivate(library)
    tv.MaterialCreate("tiles", "textures/tiles.bmp")
    cube = tv.CubeCreate(1.4, 1.4, 1.4, 0)
    tv.ObjectSetMaterial(cube, "tiles")
    tv.ObjectRotate(cube, 25, 35, 0)
    for _ in range(10):
        tv.Update(1 / 60)
    camera = ctx.aimed_camera(tv, cube, 0, 1.5, 3.5)
    ctx.studio_lights(tv, camera)
    return camera

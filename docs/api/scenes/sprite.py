# Sprites face the camera whatever their own turn: a row of checkered
# sprites of growing size over a floor, one turned and one mirrored, and a
# HUD sprite pinned to the top-left corner of the picture in pixels.
def scene(tv, ctx):
    ctx.checker("tile.bmp")
    ctx.checker("badge.bmp", colours=((240, 240, 240), (200, 40, 60)), square=16)
    library = tv.MaterialLibraryCreate()
    tv.MaterialLibraryActivate(library)
    tv.MaterialLibrarySetTexturePaths(library, str(ctx.assets))
    tv.MaterialCreate("tile", "tile.bmp")
    tv.MaterialCreate("badge", "badge.bmp")
    centre = tv.DummycubeCreate(0)
    for i in range(5):
        sprite = tv.SpriteCreate("tile", 1, 1, 0)
        tv.ObjectSetPosition(sprite, -3 + 1.5 * i, -0.4 + 0.2 * i, -0.5 * i)
        tv.SpriteScale(sprite, 0.25 * i, 0.25 * i)
        if i == 2:
            tv.SpriteSetRotation(sprite, 30)
        if i == 3:
            tv.SpriteMirror(sprite, 1, 0)
    floor = tv.PlaneCreate(1, 10, 6, 5, 3, 0)
    tv.ObjectSetPosition(floor, 0, -1.2, -1)
    tv.ObjectRotate(floor, 90, 0, 0)
    tv.ObjectSetMaterial(floor, "badge")
    # A HUD sprite's material is lit like any other; unlit, it shows its
    # picture as it is.
    tv.MaterialCreate("badge-unlit", "badge.bmp")
    tv.MaterialSetOptions("badge-unlit", 0, 1)
    hud = tv.HUDSpriteCreate("badge-unlit", 64, 64, 0)
    tv.ObjectSetPosition(hud, 44, 44, 0)
    tv.SpriteSetRotation(hud, 15)
    camera = ctx.aimed_camera(tv, centre, 0.5, 1.2, 5)
    ctx.studio_lights(tv, camera)
    return camera

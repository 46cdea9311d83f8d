# The three kinds of text in one font: extruded space text standing on a
# floor, flat text lying on it, and HUD text over the picture in pixels. On
# a dark background when a display is there.
def scene(tv, ctx):
    font = tv.WindowsBitmapfontCreate("Arial", -28, 32, 127)
    hud = tv.HUDTextCreate(font, "HUD text\rline two, tinted", 0)
    tv.ObjectSetPosition(hud, 16, 12, 0)
    tv.HUDTextSetColor(hud, 0x60D0FF, 1)
    centre = tv.DummycubeCreate(0)
    tv.ObjectSetPosition(centre, 0, 0.2, 0)
    solid = tv.SpaceTextCreate(font, "torvane", 0.3, 0)
    tv.ObjectSetPosition(solid, -1.75, -0.1, 0)
    flat = tv.FlatTextCreate(font, "flat text", 0)
    # One unit per glyph pixel: scaled down, and laid on the floor.
    tv.ObjectSetScale(flat, 0.016, 0.016, 0.016)
    tv.ObjectRotate(flat, 90, 0, 0)
    tv.ObjectSetPosition(flat, -1.0, -0.29, 1.3)
    tv.FlatTextSetColor(flat, 0x2020E0, 1)
    floor = tv.PlaneCreate(0, 8, 6, 8, 6, 0)
    tv.ObjectSetPosition(floor, 0, -0.3, 0)
    tv.ObjectRotate(floor, 90, 0, 0)
    camera = ctx.aimed_camera(tv, centre, 0.8, 1.8, 4.2)
    ctx.studio_lights(tv, camera)
    ctx.dark_viewer(tv, camera)
    return camera

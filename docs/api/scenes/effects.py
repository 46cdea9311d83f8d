# Lightning: two managers, each bolt drawn from its carrier's origin towards
# the manager's target in the carrier's frame. A wild blue bolt from a
# sphere down to the floor, and a calm orange one of fewer points, shared by
# two carriers turned to face each other, between pillars. On a dark
# background when a display is there.
def scene(tv, ctx):
    floor = tv.PlaneCreate(0, 10, 10, 10, 10, 0)
    tv.ObjectSetPosition(floor, 0, -1, 0)
    tv.ObjectRotate(floor, 90, 0, 0)
    centre = tv.DummycubeCreate(0)
    ball = tv.SphereCreate(0.4, 24, 16, 0)
    tv.ObjectSetPosition(ball, -1.2, 1.2, 0)
    blue = tv.ThorFXManagerCreate()
    tv.ThorFXSetColor(blue, 0xFFE0C0, 1, 0xFF4010, 0, 0xFFFFFF, 1)
    tv.ThorFXSetWildness(blue, 1.6)
    tv.ThorFXSetTarget(blue, 0.6, -2.2, 0.3)
    tv.ObjectSetEffect(ball, tv.ThorFXCreate(blue))
    orange = tv.ThorFXManagerCreate()
    tv.ThorFXSetColor(orange, 0x40C0FF, 1, 0x0040FF, 0, 0xC0F0FF, 1)
    tv.ThorFXSetMaxParticles(orange, 24)
    tv.ThorFXSetGlowSize(orange, 0.18)
    tv.ThorFXSetWildness(orange, 0.6)
    tv.ThorFXSetTarget(orange, 0, 0, -1.4)
    for x, turn in ((0.9, 90), (2.3, -90)):
        pillar = tv.CylinderCreate(0.12, 0.12, 2, 16, 1, 1, 0)
        tv.ObjectSetPosition(pillar, x, 0, -0.5)
        top = tv.DummycubeCreate(0)
        tv.ObjectSetPosition(top, x, 0.9, -0.5)
        tv.ObjectRotate(top, 0, turn, 0)
        tv.ObjectSetEffect(top, tv.ThorFXCreate(orange))
    camera = ctx.aimed_camera(tv, centre, 0.3, 1.4, 4.8)
    ctx.studio_lights(tv, camera)
    ctx.dark_viewer(tv, camera)
    return camera

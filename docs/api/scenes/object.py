# A hierarchy: a dummy cube carries five cubes, each turned, scaled and
# moved in its own frame; the whole group is then turned as one.
def scene(tv, ctx):
    group = tv.DummycubeCreate(0)
    for i in range(5):
        cube = tv.CubeCreate(0.8, 0.8, 0.8, group)
        tv.ObjectRotate(cube, 0, i * 72, 0)
        tv.ObjectMove(cube, 1.8)
        tv.ObjectSetScale(cube, 1, 0.5 + 0.35 * i, 1)
        tv.ObjectRotate(cube, 15 * i, 0, 0)
    tv.ObjectRotate(group, 15, 0, 10)
    hub = tv.SphereCreate(0.5, 24, 16, group)
    camera = ctx.aimed_camera(tv, hub, 0, 3, 5)
    ctx.studio_lights(tv, camera)
    return camera

# Every primitive in a ring around a dummy cube, which the camera looks at.
def scene(tv, ctx):
    centre = tv.DummycubeCreate(0)
    shapes = [
        tv.CubeCreate(1, 1, 1, 0),
        tv.SphereCreate(0.6, 32, 24, 0),
        tv.CylinderCreate(0.4, 0.5, 1.2, 24, 1, 1, 0),
        tv.ConeCreate(0.6, 1.2, 24, 1, 1, 0),
        tv.AnnulusCreate(0.3, 0.6, 1, 24, 1, 1, 0),
        tv.TorusCreate(0.2, 0.5, 32, 16, 0),
        tv.DiskCreate(0.2, 0.6, 0, 300, 2, 24, 0),
        tv.FrustrumCreate(1, 1, 1.4, 0.9, 0),
    ]
    for i, shape in enumerate(shapes):
        col, row = i % 4, i // 4
        tv.ObjectSetPosition(shape, (col - 1.5) * 1.6, 0.8 - row * 1.6, 0)
        tv.ObjectRotate(shape, 20, 25, 0)
    floor = tv.PlaneCreate(0, 8, 5, 8, 5, 0)
    tv.ObjectSetPosition(floor, 0, -1.6, 0)
    tv.ObjectRotate(floor, 90, 0, 0)
    camera = ctx.aimed_camera(tv, centre, 0, 1.5, 6.5)
    ctx.studio_lights(tv, camera)
    return camera

# Rows of pillars seen through a wide-angle camera that has been moved around
# its target with CameraMoveAroundTarget.
def scene(tv, ctx):
    target = tv.DummycubeCreate(0)
    for i in range(5):
        for j in range(5):
            pillar = tv.CylinderCreate(0.25, 0.25, 1 + ((i + j) % 3) * 0.5, 16, 1, 1, 0)
            tv.ObjectSetPosition(pillar, (i - 2) * 1.5, 0, (j - 2) * 1.5)
    floor = tv.PlaneCreate(0, 9, 9, 9, 9, 0)
    tv.ObjectSetPosition(floor, 0, -0.5, 0)
    tv.ObjectRotate(floor, 90, 0, 0)
    camera = ctx.aimed_camera(tv, target, 0, 4, 7)
    tv.CameraSetFocal(camera, 35)
    tv.CameraMoveAroundTarget(camera, 0, 30)
    ctx.studio_lights(tv, camera)
    return camera

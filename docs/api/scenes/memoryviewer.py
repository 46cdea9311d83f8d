# Depth shadows: a memory viewer high beside the scene renders its depths,
# and the viewer's frame is darkened (soft, at 60 % opacity) wherever that
# caster cannot see. Shadows need a viewer in a window: without a display
# the picture is the same scene through its camera, without shadows.
def scene(tv, ctx):
    floor = tv.PlaneCreate(0, 10, 10, 10, 10, 0)
    tv.ObjectSetPosition(floor, 0, -1, 0)
    tv.ObjectRotate(floor, 90, 0, 0)
    centre = tv.DummycubeCreate(0)
    cube = tv.CubeCreate(1, 1, 1, 0)
    tv.ObjectSetPosition(cube, -1.4, -0.3, 0)
    tv.ObjectRotate(cube, 0, 30, 0)
    ball = tv.SphereCreate(0.6, 32, 24, 0)
    tv.ObjectSetPosition(ball, 0.4, 0, 0.6)
    ring = tv.TorusCreate(0.15, 0.5, 32, 16, 0)
    tv.ObjectSetPosition(ring, 1.6, 0.2, -0.6)
    tv.ObjectRotate(ring, 30, 0, 0)
    camera = ctx.aimed_camera(tv, centre, 0, 2.6, 4.6)
    ctx.studio_lights(tv, camera)
    window = ctx.window()
    if window:
        viewer = tv.ViewerCreate(0, 0, 480, 320, window)
        tv.ViewerSetCamera(viewer, camera)
        tv.ViewerSetBackgroundColor(viewer, 0x402010)
        sun = ctx.aimed_camera(tv, centre, -3, 7, 2)
        tv.CameraSetFocal(sun, 30)
        tv.CameraSetViewDepth(sun, 20)
        caster = tv.MemoryViewerCreate(512, 512)
        tv.MemoryViewerSetCamera(caster, sun)
        shadows = tv.ZShadowsCreate(viewer, caster, 480, 320)
        tv.ZShadowsSetColor(shadows, 0x200808, 0.6)
        tv.ZShadowsSetSoft(shadows, 1)
        tv.ZShadowsSetTolerance(shadows, 0.06)
        if not tv.ZShadowsCast(shadows):
            raise RuntimeError("ZShadowsCast: " + tv.last_error())
        ctx.use_viewer(viewer)
    return camera

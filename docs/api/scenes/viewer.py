# A viewer in a host window, with a dark blue background, linear fog the
# colour of the background and a warm ambient light: columns fade with
# distance. Rendered through the viewer (ViewerRenderToFile) when there is a
# display; otherwise off screen through its camera, without the fog.
def scene(tv, ctx):
    target = tv.DummycubeCreate(0)
    for i in range(8):
        column = tv.CubeCreate(0.6, 2, 0.6, 0)
        tv.ObjectSetPosition(column, -1.2 if i % 2 else 1.2, 0, -i * 2.2)
    camera = ctx.aimed_camera(tv, target, 0, 0.8, 4)
    tv.ObjectSetPosition(target, 0, 0, -4)
    ctx.studio_lights(tv, camera)
    window = ctx.window()
    if window:
        viewer = tv.ViewerCreate(0, 0, 480, 320, window)
        tv.ViewerSetCamera(viewer, camera)
        tv.ViewerSetBackgroundColor(viewer, 0x402010)
        tv.ViewerSetAmbientColor(viewer, 0x203040)
        tv.ViewerEnableFog(viewer, 1)
        tv.ViewerSetFogColor(viewer, 0x402010)
        tv.ViewerSetFogDistance(viewer, 1, 20)
        ctx.use_viewer(viewer)
    return camera

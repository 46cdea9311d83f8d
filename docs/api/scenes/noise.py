# Noise materials on three panels: the plain pattern, the same seed cut into
# blotches (MinCut and sharpness), and a seamless pattern of another seed
# tiled twice each way without a visible seam.
def scene(tv, ctx):
    library = tv.MaterialLibraryCreate()
    tv.MaterialLibraryActivate(library)
    tv.MaterialNoiseCreate("plain")
    tv.MaterialNoiseRandomSeed("plain", 5)
    tv.MaterialNoiseCreate("cut")
    tv.MaterialNoiseRandomSeed("cut", 5)
    tv.MaterialNoiseSetMinCut("cut", 120)
    tv.MaterialNoiseSetSharpness("cut", 0.95)
    tv.MaterialNoiseCreate("tiles")
    tv.MaterialNoiseRandomSeed("tiles", 11)
    tv.MaterialNoiseSetDimensions("tiles", 64, 64)
    tv.MaterialNoiseSetSeamless("tiles", 1)
    centre = tv.DummycubeCreate(0)
    for x, name, style in ((-2.3, "plain", 0), (0, "cut", 0), (2.3, "tiles", 1)):
        panel = tv.PlaneCreate(style, 2, 2, 2, 2, 0)
        tv.ObjectSetPosition(panel, x, 0, 0)
        tv.ObjectSetMaterial(panel, name)
    camera = ctx.aimed_camera(tv, centre, 0, 0, 4.6)
    ctx.studio_lights(tv, camera)
    return camera

# Three coarse spheres under one light: fixed-function lighting per vertex
# (left), the Phong shader per pixel (middle, a round highlight where the
# left one smears it), and the cel shader's three bands with outlines (right).
def scene(tv, ctx):
    library = tv.MaterialLibraryCreate()
    tv.MaterialLibraryActivate(library)
    for name in ("vertex", "phong", "cel"):
        tv.MaterialCreate(name, "")
        tv.MaterialSetShininess(name, 40)
        tv.MaterialSetSpecularColor(name, 0xFFFFFF)
    tv.MaterialSetShader("phong", tv.PhongShaderCreate())
    cel = tv.CelShaderCreate()
    tv.CelShaderSetLineColor(cel, 0x802010)
    tv.CelShaderSetLineWidth(cel, 3)
    tv.MaterialSetShader("cel", cel)
    centre = tv.DummycubeCreate(0)
    for x, name in ((-2.2, "vertex"), (0, "phong"), (2.2, "cel")):
        ball = tv.SphereCreate(0.95, 12, 8, 0)
        tv.ObjectSetPosition(ball, x, 0, 0)
        tv.ObjectSetMaterial(ball, name)
    camera = ctx.aimed_camera(tv, centre, 0, 0.6, 5.2)
    light = tv.LightCreate(1, 0)
    tv.ObjectSetPosition(light, 1.5, 3, 4)
    tv.LightSetSpecularColor(light, 0xFFFFFF)
    return camera

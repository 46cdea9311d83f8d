# A real model file, read by the engine's own reader: the Wuson OBJ of
# Debian's assimp test models when it is installed, else a small generated
# OBJ (a stepped pyramid).
def scene(tv, ctx):
    path = ctx.model("OBJ/WusonOBJ.obj")
    if path is None:
        path = str(ctx.assets / "steps.obj")
        lines = []
        for level in range(4):
            s, y0, y1 = 2 - level * 0.5, level * 0.4, level * 0.4 + 0.4
            base = len(lines) and sum(1 for l in lines if l.startswith("v "))
            for y in (y0, y1):
                for x, z in ((-s, -s), (s, -s), (s, s), (-s, s)):
                    lines.append(f"v {x} {y} {z}")
            b = base + 1
            for q in ((0, 1, 2, 3), (4, 7, 6, 5), (0, 4, 5, 1), (1, 5, 6, 2), (2, 6, 7, 3), (3, 7, 4, 0)):
                lines.append("f " + " ".join(str(b + i) for i in q))
        open(path, "w").write("\n".join(lines) + "\n")
    library = tv.MaterialLibraryCreate()
    tv.MaterialLibraryActivate(library)
    model = tv.FreeformCreate(path, library, 0, 0)
    if not model:
        raise RuntimeError("FreeformCreate: " + tv.last_error())
    tv.ObjectRotate(model, 0, -30, 0)
    # The model's origin lies at its feet: look at a point above it.
    target = tv.DummycubeCreate(0)
    tv.ObjectSetPosition(target, 0, 0.6, 0)
    camera = ctx.aimed_camera(tv, target, 0, 1.5, 4.5)
    ctx.studio_lights(tv, camera)
    return camera

# An animated actor: Sydney of Debian's assimp test models when they are
# installed, caught mid-run, else a small generated Quake II model (a top
# whose waist bobs over eight frames).
import struct


def write_top(path):
    tris = ((0, 2, 1), (0, 3, 2), (0, 4, 3), (0, 1, 4), (5, 1, 2), (5, 2, 3), (5, 3, 4), (5, 4, 1))
    waves = (0, 3, 5, 6, 5, 3, 0, -2)
    frame_size = 40 + 4 * 6
    st = struct.pack("<6h", 0, 0, 8, 0, 4, 8)
    tri = b"".join(struct.pack("<6h", *t, 0, 1, 2) for t in tris)
    frames = b""
    for i, w in enumerate(waves):
        waist = 110 + 10 * w
        verts = [(128, 128, 255), (255, 128, waist), (128, 255, waist), (0, 128, waist), (128, 0, waist), (128, 128, 0)]
        frames += struct.pack("<6f16s", *(2 / 255,) * 3, -1, -1, 0, b"bob%02d" % (i + 1))
        frames += b"".join(bytes((x, y, z, 0)) for x, y, z in verts)
    ofs_st = 68
    ofs_tris = ofs_st + len(st)
    ofs_frames = ofs_tris + len(tri)
    ofs_gl = ofs_frames + len(frames)
    header = struct.pack("<4s16i", b"IDP2", 8, 8, 8, frame_size, 0, 6, 3, len(tris), 1, len(waves), ofs_st, ofs_st,
                         ofs_tris, ofs_frames, ofs_gl, ofs_gl + 4)
    open(path, "wb").write(header + st + tri + frames + b"\0" * 4)


def scene(tv, ctx):
    library = tv.MaterialLibraryCreate()
    tv.MaterialLibraryActivate(library)
    path = ctx.model("MD2/sydney.md2")
    if path is None:
        path = str(ctx.assets / "top.md2")
        write_top(path)
    actor = tv.ActorCreate(path, library, 0)
    if not actor:
        raise RuntimeError("ActorCreate: " + tv.last_error())
    if ctx.model("MD2/sydney.bmp"):
        tv.MaterialCreate("sydney", ctx.model("MD2/sydney.bmp"))
        tv.ObjectSetMaterial(actor, "sydney")
        tv.ActorSwitchToAnimationName(actor, "run0", 0)
    # Quake II models stand on their Z axis; a tenth of a second on, the
    # frames blend halfway between the first two of the run.
    tv.ObjectRotate(actor, 90, 60, 0)
    tv.ObjectSetScale(actor, 0.04, 0.04, 0.04) if ctx.model("MD2/sydney.md2") else tv.ObjectSetScale(actor, 1, 1, 1)
    tv.Update(0.05)
    target = tv.DummycubeCreate(0)
    tv.ObjectSetPosition(target, 0, 0.2, 0)
    camera = ctx.aimed_camera(tv, target, 0.4, 0.7, 3.0)
    ctx.studio_lights(tv, camera)
    return camera

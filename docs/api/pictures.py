#!/usr/bin/env python3
"""Renders the picture of each family page through the engine's exports, with
the Python binding, and checks that each shows something.

Each docs/api/scenes/NAME.py defines scene(tv, ctx): it builds its scene
after EngineCreate and returns the camera to shoot through. The picture is
rendered off screen through that camera, or, when the scene called
ctx.use_viewer(viewer), through that viewer (ctx.window() gives a host window
for one when a display is there). Each lands in OUT/pictures/NAME.png.

usage: pictures.py SCENES_DIR OUT_DIR   (with the binding on PYTHONPATH and
TORVANE_LIBRARY naming the library, as the `docs` build target sets them)
Prints one line per picture and closes with 'N passed, N failed'.
"""
import ctypes
import ctypes.util
import importlib.util
import os
import struct
import sys
import tempfile
from pathlib import Path

import torvane as tv

sys.dont_write_bytecode = True  # the scenes and helpers live in the source tree
sys.path.insert(0, str(Path(__file__).resolve().parents[2] / "scripts"))
import bmp_to_png  # noqa: E402

WIDTH, HEIGHT = 480, 320


class Context:
    """What a scene may ask of the harness."""

    def __init__(self, assets):
        self.assets = Path(assets)
        self.viewer = None
        self._x = None

    def use_viewer(self, viewer):
        self.viewer = viewer

    def window(self, width=WIDTH, height=HEIGHT):
        """A mapped host window on the display, or 0 without one."""
        if not os.environ.get("DISPLAY"):
            return 0
        if self._x is None:
            x = ctypes.CDLL(ctypes.util.find_library("X11") or "libX11.so.6")
            x.XOpenDisplay.restype = ctypes.c_void_p
            x.XOpenDisplay.argtypes = [ctypes.c_char_p]
            x.XDefaultRootWindow.restype = ctypes.c_ulong
            x.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
            x.XCreateSimpleWindow.restype = ctypes.c_ulong
            x.XCreateSimpleWindow.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int,
                                              ctypes.c_uint, ctypes.c_uint, ctypes.c_uint, ctypes.c_ulong,
                                              ctypes.c_ulong]
            x.XMapWindow.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
            x.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
            display = x.XOpenDisplay(None)
            if not display:
                return 0
            self._x = (x, display)
        x, display = self._x
        w = x.XCreateSimpleWindow(display, x.XDefaultRootWindow(display), 0, 0, width, height, 0, 0, 0)
        x.XMapWindow(display, w)
        x.XSync(display, 0)
        return w

    def dark_viewer(self, tv, camera, background=0x402010):
        """Shoots through a viewer with a dark background when a display is
        there (additive glows and light letters read better on it); without
        one the picture is taken through the camera as usual."""
        window = self.window()
        if not window:
            return 0
        viewer = tv.ViewerCreate(0, 0, WIDTH, HEIGHT, window)
        tv.ViewerSetCamera(viewer, camera)
        tv.ViewerSetBackgroundColor(viewer, background)
        self.use_viewer(viewer)
        return viewer

    def checker(self, name, colours=((255, 200, 40), (30, 120, 200)), size=64, square=8):
        """A 24-bit checkerboard BMP in the assets folder; returns its path."""
        row = size * 3
        pixels = bytearray()
        for y in range(size):
            for x in range(size):
                r, g, b = colours[((x // square) + (y // square)) % 2]
                pixels += bytes((b, g, r))
        header = struct.pack("<2sIHHIIiiHHIIiiII", b"BM", 54 + len(pixels), 0, 0, 54, 40, size, size, 1, 24, 0,
                             len(pixels), 2835, 2835, 0, 0)
        path = self.assets / name
        path.write_bytes(header + pixels)
        return str(path)

    @staticmethod
    def studio_lights(tv, camera):
        """A key light beside the camera and a dimmer fill from behind the
        scene, so no side of an object goes black."""
        key = tv.LightCreate(1, camera)
        tv.ObjectSetPosition(key, 2, 2, 0)
        tv.LightSetDiffuseColor(key, 0xF0F0F0)
        fill = tv.LightCreate(1, 0)
        tv.ObjectSetPosition(fill, -6, 4, -8)
        tv.LightSetDiffuseColor(fill, 0x705850)
        return key, fill

    @staticmethod
    def aimed_camera(tv, target, x, y, z):
        camera = tv.CameraCreate(0)
        tv.ObjectSetPosition(camera, x, y, z)
        tv.CameraSetTargetObject(camera, target)
        return camera

    @staticmethod
    def model(relative):
        """A real model file from Debian's assimp test models, or None."""
        path = Path("/usr/share/assimp/models") / relative
        return str(path) if path.exists() else None


def distinct_colours(path):
    width, height, rows = bmp_to_png.read_bmp(Path(path).read_bytes())
    seen = set()
    for r in rows[::4]:
        for i in range(0, len(r), 12):
            seen.add(r[i:i + 3])
    return len(seen)


def shoot(name, scene_file, out, assets):
    module_spec = importlib.util.spec_from_file_location(f"scene_{name}", scene_file)
    module = importlib.util.module_from_spec(module_spec)
    module_spec.loader.exec_module(module)
    ctx = Context(assets)
    bmp = Path(assets) / f"{name}.bmp"
    if bmp.exists():
        bmp.unlink()
    if tv.EngineCreate() != 1:
        raise RuntimeError("EngineCreate: " + tv.last_error())
    try:
        # The picture's material goes into whichever library is active after
        # the scene is built: this one unless the scene activates its own.
        tv.MaterialLibraryActivate(tv.MaterialLibraryCreate())
        camera = module.scene(tv, ctx)
        tv.Update(0)
        if ctx.viewer:
            tv.ViewerRender(ctx.viewer)
            ok = tv.ViewerRenderToFile(ctx.viewer, str(bmp), WIDTH, HEIGHT)
            what = "ViewerRenderToFile"
        else:
            tv.MaterialCreate("docs-picture", "")
            ok = tv.CameraCopyToTexture(camera, "docs-picture", WIDTH, HEIGHT) and \
                tv.MaterialSaveTexture("docs-picture", str(bmp))
            what = "CameraCopyToTexture"
        if not ok:
            raise RuntimeError(f"{what}: {tv.last_error()}")
    finally:
        tv.EngineDestroy()
    colours = distinct_colours(bmp)
    if colours < 8:
        raise RuntimeError(f"the picture shows next to nothing ({colours} colours)")
    (out / "pictures").mkdir(parents=True, exist_ok=True)
    bmp_to_png.convert(bmp, out / "pictures" / f"{name}.png")
    return colours


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    scenes, out = Path(sys.argv[1]), Path(sys.argv[2])
    passed = failed = 0
    with tempfile.TemporaryDirectory() as assets:
        for scene_file in sorted(scenes.glob("*.py")):
            name = scene_file.stem
            try:
                colours = shoot(name, scene_file, out, assets)
                print(f"ok   {name}: pictures/{name}.png ({colours} colours)")
                passed += 1
            except Exception as e:  # one family's failure must not hide the others'
                print(f"FAIL {name}: {e}")
                failed += 1
    print(f"{passed} passed, {failed} failed")
    sys.exit(1 if failed else 0)


if __name__ == "__main__":
    main()

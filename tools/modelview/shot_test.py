#!/usr/bin/env python3
"""modelview as a script or a bug report uses it: --shot on real model files
(Debian's assimp test models), checked as pictures, plus --list and the
failures a user meets.

usage: shot_test.py --work DIR [--wine] -- VIEWER_COMMAND...
Closes with 'N passed, N failed'; exits 77 (skipped) without the models.
"""
import argparse
import shutil
import struct
import subprocess
import sys
from pathlib import Path

MODELS = Path("/usr/share/assimp/models")
FILES = ["OBJ/WusonOBJ.obj", "OBJ/spider.obj", "MD2/faerie.md2", "MD2/sydney.md2", "MS3D/jeep1.ms3d", "PLY/Wuson.ply",
         "STL/Spider_binary.stl", "3DS/fels.3ds"]
BACKGROUND = (0x20, 0x28, 0x30)  # the viewer's 0x302820, as red, green, blue
passed = failed = 0


def check(ok, what):
    global passed, failed
    print(("ok   " if ok else "FAIL ") + what, flush=True)
    passed, failed = passed + bool(ok), failed + (not ok)
    return ok


def read_bmp(path):
    data = path.read_bytes()
    offset = struct.unpack_from("<I", data, 10)[0]
    width, height = struct.unpack_from("<ii", data, 18)
    step = struct.unpack_from("<H", data, 28)[0] // 8
    stride = (width * step + 3) & ~3
    pixels = []
    for y in range(height):
        row = data[offset + y * stride: offset + y * stride + width * step]
        pixels += [(row[i + 2], row[i + 1], row[i]) for i in range(0, width * step, step)]
    return width, height, pixels


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--work", required=True)
    ap.add_argument("viewer", nargs="+")
    args = ap.parse_args()
    wine = Path(args.viewer[0]).name.startswith("wine")
    host = (lambda p: "Z:" + str(p)) if wine else str  # Wine sees the Linux tree as drive Z:
    if not MODELS.is_dir():
        print("the assimp test models are not installed (Debian package assimp-testmodels)")
        sys.exit(77)
    work = Path(args.work)
    shutil.rmtree(work, ignore_errors=True)
    work.mkdir(parents=True)

    def run(*extra):
        return subprocess.run(args.viewer + [str(e) for e in extra], capture_output=True, text=True, timeout=300)

    for name in FILES:
        model = MODELS / name
        if not model.exists():
            check(False, f"{name} is installed")
            continue
        out = work / (name.replace("/", "_") + ".bmp")
        r = run("--shot", host(out), "--size", "160x120", "--turn", "30", host(model))
        if not check(r.returncode == 0, f"{name}: --shot succeeds {r.stderr.strip()}"):
            continue
        check("triangles in all" in r.stdout and "mesh 0" in r.stdout, f"{name}: the listing names meshes and triangles")
        if name.endswith(".md2"):
            # Quake II models open as actors, one animation per frame-name stem.
            check(r.stdout.startswith("actor:") and r.stdout.count('  animation "') > 1,
                  f"{name}: opens as an actor and lists its animations {r.stdout[:60]!r}")
        if name == "MD2/sydney.md2":
            check('animation "stand"' in r.stdout and 'animation "attack"' in r.stdout, f"{name}: her stand and attack animations are listed")
        width, height, pixels = read_bmp(out)
        check((width, height) == (160, 120), f"{name}: the picture is 160 x 120 ({width} x {height})")
        covered = [p for p in pixels if max(abs(a - b) for a, b in zip(p, BACKGROUND)) > 12]
        share = len(covered) / len(pixels)
        # Framed to fill the view without leaving it: a good part of the picture, not all of it.
        check(0.05 < share < 0.95, f"{name}: the model fills {share:.0%} of the picture")
        bright = sorted(max(p) for p in covered)
        # Lit, not black: dark textures (the spider's) stay dark, but the brightest
        # tenth of any lit model stands well above what the ambient light alone gives.
        top = bright[len(bright) * 9 // 10] if bright else 0
        check(top > 40, f"{name}: the model is lit (brightest tenth from {top})")

    # Wireframe: far fewer pixels covered than the solid picture of the same view.
    model = MODELS / "PLY" / "Wuson.ply"
    if model.exists():
        solid, wire = work / "solid.bmp", work / "wire.bmp"
        run("--shot", host(solid), "--size", "400x300", host(model))
        run("--shot", host(wire), "--size", "400x300", "--wireframe", host(model))
        if solid.exists() and wire.exists():
            def cover(p):
                return sum(1 for px in read_bmp(p)[2] if max(abs(a - b) for a, b in zip(px, BACKGROUND)) > 12)
            check(cover(wire) < 0.8 * cover(solid), f"--wireframe draws lines ({cover(wire)} against {cover(solid)} pixels)")
        else:
            check(False, "the solid and wireframe shots are written")
        r = run("--list", host(model))
        check(r.returncode == 0 and "face group 0" in r.stdout, "--list prints face groups")

    # What a user gets wrong.
    r = run("--shot", host(work / "x.bmp"), host(work / "missing.obj"))
    check(r.returncode == 1 and "missing.obj" in r.stderr, f"a missing file is reported: {r.stderr.strip()}")
    bad = work / "bad.stl"  # a binary STL that claims a million facets and holds none
    bad.write_bytes(b"\0" * 80 + struct.pack("<I", 1000000))
    r = run("--shot", host(work / "y.bmp"), host(bad))
    check(r.returncode == 1 and r.stderr.startswith("modelview:"), f"a malformed file is reported: {r.stderr.strip()}")
    r = run("--size", "0x5", host(model))
    check(r.returncode == 2 and "usage" in r.stderr, "bad options print the usage")
    empty = work / "empty.obj"
    empty.write_text("# nothing\n")
    r = run("--shot", host(work / "z.bmp"), host(empty))
    check(r.returncode == 1 and "no triangles" in r.stderr, f"a model without triangles is reported: {r.stderr.strip()}")


if __name__ == "__main__":
    main()
    print(f"{passed} passed, {failed} failed")
    sys.exit(1 if failed else 0)

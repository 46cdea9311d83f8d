"""The Python binding as a user meets it: `pip install bindings/python` into a
fresh virtual environment, offline, then the README's three-line example and
the binding's promises (every export of the table, types of results, errors).

usage: test_binding.py --library PATH --api torvane_api.json --work DIR
Prints one line per check and closes with 'N passed, N failed'.
"""
import argparse
import inspect
import json
import os
import shutil
import struct
import subprocess
import sys
import venv
from pathlib import Path

HERE = Path(__file__).resolve().parent.parent  # bindings/python
passed = failed = 0


def check(ok, what):
    global passed, failed
    print(("ok   " if ok else "FAIL ") + what, flush=True)
    if ok:
        passed += 1
    else:
        failed += 1
    return ok


def bmp_pixels(path):
    data = Path(path).read_bytes()
    offset = struct.unpack_from("<I", data, 10)[0]
    width, height = struct.unpack_from("<ii", data, 18)
    step = struct.unpack_from("<H", data, 28)[0] // 8
    stride = (width * step + 3) & ~3

    def at(x, y):  # y from the top
        p = offset + (height - 1 - y) * stride + x * step
        return tuple(data[p:p + 3])
    return width, height, at


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--library", required=True)
    ap.add_argument("--api", required=True)
    ap.add_argument("--work", required=True)
    args = ap.parse_args()
    work = Path(args.work)
    shutil.rmtree(work, ignore_errors=True)
    work.mkdir(parents=True)

    # A fresh environment with pip, and the package installed the plain way.
    env_dir = work / "venv"
    venv.EnvBuilder(with_pip=True).create(env_dir)
    python = env_dir / ("Scripts/python.exe" if os.name == "nt" else "bin/python")
    run_env = dict(os.environ, TORVANE_LIBRARY=str(Path(args.library).resolve()),
                   PIP_NO_INDEX="1", PIP_DISABLE_PIP_VERSION_CHECK="1")
    pip = subprocess.run([str(python), "-m", "pip", "install", str(HERE)], env=run_env,
                         capture_output=True, text=True)
    if not check(pip.returncode == 0, "pip install bindings/python succeeds offline"):
        print(pip.stdout[-3000:], pip.stderr[-3000:])
        return

    # The three-line example, run where a user would run it.
    example = HERE / "examples" / "lit_cube.py"
    check(len(example.read_text().strip().splitlines()) == 3, "the example is three lines")
    shot_dir = work / "shot"
    shot_dir.mkdir()
    result = subprocess.run([str(python), str(example)], cwd=shot_dir, env=run_env, capture_output=True, text=True)
    check(result.returncode == 0, "the example runs: " + result.stderr.strip()[-500:])
    picture = shot_dir / "cube.bmp"
    if check(picture.exists(), "the example writes cube.bmp"):
        width, height, at = bmp_pixels(picture)
        check((width, height) == (640, 480), f"the picture is 640 x 480 ({width} x {height})")
        background = at(2, 2)
        centre = at(width // 2, height // 2)
        check(centre != background, f"the cube covers the centre ({centre} against {background})")
        # Lit from the camera's side: the faces it sees differ in shade, and
        # none of them is black.
        shades = {at(x, y) for x in range(width // 2 - 60, width // 2 + 60, 6)
                  for y in range(height // 2 - 60, height // 2 + 60, 6)} - {background}
        check(len(shades) >= 2, f"the cube shows at least two shades of lit faces ({len(shades)})")
        check(max(max(s) for s in shades) > 60, "the lit faces are not black")

    # The binding's promises, checked inside the installed package.
    api = json.loads(Path(args.api).read_text())
    probe = work / "probe.py"
    probe.write_text(PROBE)
    result = subprocess.run([str(python), str(probe), str(Path(args.api).resolve())], cwd=work, env=run_env, capture_output=True, text=True)
    print(result.stdout, end="")
    for line in result.stdout.splitlines():
        global passed, failed
        if line.startswith("ok   "):
            passed += 1
        elif line.startswith("FAIL "):
            failed += 1
    check(result.returncode == 0, "the probe ran to its end " + result.stderr.strip()[-800:])
    check(len(api["exports"]) > 0, f"the table has {len(api['exports'])} exports")


PROBE = r'''
import inspect, json, sys
import torvane as tv
api = json.load(open(sys.argv[1]))
def check(ok, what):
    print(("ok   " if ok else "FAIL ") + what)
missing = [e["name"] for e in api["exports"] if not callable(getattr(tv, e["name"], None))]
check(not missing, f"every export of the table is a function ({len(api['exports'])}); missing: {missing}")
wrong = [e["name"] for e in api["exports"]
         if [p.rstrip("_") for p in inspect.signature(getattr(tv, e["name"])).parameters] != [a["name"] for a in e["arguments"]]]
check(not wrong, f"every function takes the table's arguments by name; wrong: {wrong}")
check(tv.EngineGetVersion() == api["version"] == tv.__version__, f"version {tv.EngineGetVersion()!r} is the table's")
check(tv.EngineCreate() == 1.0, "EngineCreate returns 1")
cube = tv.CubeCreate(1, 1, 1, 0)
check(type(cube) is int and cube > 0, f"a creator returns its handle as int ({cube!r})")
check(type(tv.FreeformMeshObjectsCount(tv.FreeformCreate("", 0, 0, 0))) is int, "counts come back as int")
check(tv.ObjectSetPosition(cube, 1.5, 2, 3) == 1.0, "a setter takes int and float and returns 1")
check(type(tv.last_error()) is str, "last_error() is a str")
check(tv.CameraSetFocal(cube, 50) == 0.0, "a handle of the wrong kind fails with 0")
check("camera" in tv.last_error(), f"and last_error() says why: {tv.last_error()!r}")
check(tv.ObjectSetMaterial(cube, None) == tv.ObjectSetMaterial(cube, "") == 1.0, "a None text is an empty text")
try:
    tv.ObjectSetMaterial(cube, 5)
    check(False, "a number for a text raises TypeError")
except TypeError:
    check(True, "a number for a text raises TypeError")
check(tv.EngineDestroy() == 1.0, "EngineDestroy returns 1")
check(tv.ObjectSetPosition(cube, 0, 0, 0) == 0.0 and "freed" in tv.last_error(), "handles are stale after EngineDestroy: " + tv.last_error())
'''

if __name__ == "__main__":
    main()
    print(f"{passed} passed, {failed} failed")
    sys.exit(1 if failed else 0)

#!/usr/bin/env python3
"""The demo seen from four sides of its orbit: at each, the last frame it
saves must show its objects lit, not dark against the background.

usage: demo_lit_test.py DEMO WORK_DIR
Closes with 'N passed, N failed'.
"""
import struct
import subprocess
import sys
from pathlib import Path

passed = failed = 0


def check(ok, what):
    global passed, failed
    print(("ok   " if ok else "FAIL ") + what, flush=True)
    passed, failed = passed + bool(ok), failed + (not ok)


def main():
    demo, work = str(Path(sys.argv[1]).resolve()), Path(sys.argv[2])
    work.mkdir(parents=True, exist_ok=True)
    # The camera turns one degree a frame at 60 frames a second: 1.5 s is a
    # quarter of the orbit.
    for seconds in (0.05, 1.5, 3.0, 4.5):
        picture = work / f"demo-{seconds}.bmp"
        r = subprocess.run([demo, str(seconds), str(picture)], cwd=work, capture_output=True, text=True, timeout=300)
        check(r.returncode == 0 and picture.exists(), f"after {seconds} s the demo saves its last frame {r.stdout[-300:]}")
        if not picture.exists():
            continue
        data = picture.read_bytes()
        offset = struct.unpack_from("<I", data, 10)[0]
        width, height = struct.unpack_from("<ii", data, 18)
        step = struct.unpack_from("<H", data, 28)[0] // 8
        stride = (width * step + 3) & ~3
        # The middle third of the picture holds the cube, sphere, torus and gem.
        values = []
        for y in range(height // 3, 2 * height // 3, 4):
            row = data[offset + y * stride: offset + y * stride + width * step]
            for x in range(width // 3, 2 * width // 3, 4):
                b, g, r_ = row[x * step: x * step + 3]
                values.append(max(r_, g, b))
        values.sort()
        median = values[len(values) // 2]
        check(median > 90, f"after {seconds} s the middle of the scene is lit (median brightness {median})")


if __name__ == "__main__":
    main()
    print(f"{passed} passed, {failed} failed")
    sys.exit(1 if failed else 0)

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
    # The camera starts a quarter of its orbit further round each time and
    # runs a few frames (it turns one degree a frame), so every side is seen
    # without running the whole orbit.
    seconds = 0.1
    for start in (0, 90, 180, 270):
        picture = work / f"demo-{start}.bmp"
        r = subprocess.run([demo, str(seconds), str(picture), str(start)], cwd=work, capture_output=True, text=True,
                           timeout=300)
        side = f"from {start} degrees round the orbit"
        check(r.returncode == 0 and picture.exists(), f"{side} the demo saves its last frame {r.stdout[-300:]}")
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
        check(median > 90, f"{side} the middle of the scene is lit (median brightness {median})")


if __name__ == "__main__":
    main()
    print(f"{passed} passed, {failed} failed")
    sys.exit(1 if failed else 0)

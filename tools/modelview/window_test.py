#!/usr/bin/env python3
"""modelview's window driven as a user drives it, with real pointer and key
input from xdotool on the test display: the first view is saved (s), the
model is dragged round by a quarter turn, zoomed with the wheel, switched to
wireframe (w) and saved again, listed (l), and the window closed (q). Then
an actor (Sydney's MD2) is opened: a steps through her animations, and two
views saved half a second apart differ because she moves.

usage: window_test.py --work DIR -- MODELVIEW
Closes with 'N passed, N failed'; exits 77 (skipped) without a display,
xdotool or the model.
"""
import argparse
import os
import queue
import shutil
import struct
import subprocess
import sys
import threading
import time
from pathlib import Path

MODEL = Path("/usr/share/assimp/models/PLY/Wuson.ply")
ACTOR = Path("/usr/share/assimp/models/MD2/sydney.md2")
BACKGROUND = (0x20, 0x28, 0x30)
passed = failed = 0


def check(ok, what):
    global passed, failed
    print(("ok   " if ok else "FAIL ") + what, flush=True)
    passed, failed = passed + bool(ok), failed + (not ok)
    return ok


def pixels(path):
    data = Path(path).read_bytes()
    offset = struct.unpack_from("<I", data, 10)[0]
    width, height = struct.unpack_from("<ii", data, 18)
    step = struct.unpack_from("<H", data, 28)[0] // 8
    stride = (width * step + 3) & ~3
    out = []
    for y in range(height):
        row = data[offset + y * stride: offset + y * stride + width * step]
        out += [(row[i + 2], row[i + 1], row[i]) for i in range(0, width * step, step)]
    return out


def covered(path):
    return [max(abs(a - b) for a, b in zip(p, BACKGROUND)) > 12 for p in pixels(path)]


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--work", required=True)
    ap.add_argument("viewer", nargs="+")
    args = ap.parse_args()
    if not os.environ.get("DISPLAY") or not shutil.which("xdotool") or not MODEL.exists():
        print("needs a display, xdotool and the assimp test models")
        sys.exit(77)
    work = Path(args.work)
    shutil.rmtree(work, ignore_errors=True)
    work.mkdir(parents=True)
    prefix = work / "view"
    wine = Path(args.viewer[0]).name.startswith("wine")
    host = (lambda p: "Z:" + str(p)) if wine else str  # Wine sees the Linux tree as drive Z:
    proc, wait_for = launch(args, work, host, MODEL, prefix)
    try:
        run_session(wine, proc, wait_for)
    finally:
        if proc.poll() is None:
            proc.kill()
    if ACTOR.exists():
        animations(args, work, host, wine)


def launch(args, work, host, model, prefix):
    proc = subprocess.Popen(args.viewer + ["--size", "320x240", "--save", host(prefix), host(model)],
                            stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
    lines = queue.Queue()
    threading.Thread(target=lambda: [lines.put(l.rstrip("\n")) for l in proc.stdout], daemon=True).start()

    def wait_for(start, seconds=30):
        end = time.time() + seconds
        while time.time() < end:
            try:
                line = lines.get(timeout=0.2)
            except queue.Empty:
                continue
            if line.startswith(start):
                return line
        return None
    return proc, wait_for


def xdo(*a):
    subprocess.run(["xdotool"] + [str(x) for x in a], check=True)


def find_window(line, wine):
    if wine:
        found = subprocess.run(["xdotool", "search", "--name", "^modelview - "], capture_output=True, text=True)
        return int(found.stdout.split()[-1]) if found.stdout.split() else None
    return int(line.split()[1], 16)


def animations(args, work, host, wine):
    proc, wait_for = launch(args, work, host, ACTOR, work / "actor")
    try:
        line = wait_for("window ")
        if not check(line is not None, "the actor's window opens"):
            return
        time.sleep(1)
        window = find_window(line, wine)
        if not check(window is not None, "the actor's window is found"):
            return
        xdo("windowraise", window)
        xdo("mousemove", "--window", window, 160, 120)
        xdo("key", "a")
        first = wait_for('playing "')
        check(first == 'playing "stand"', f"a plays her first animation: {first}")
        xdo("key", "a")
        second = wait_for('playing "')
        check(second is not None and second != first, f"a again plays the next one: {second}")
        xdo("key", "s")
        one = wait_for("saved ")
        time.sleep(0.5)
        xdo("key", "s")
        two = wait_for("saved ")
        if check(one is not None and two is not None, "both views are saved"):
            local = (lambda n: n[2:] if n.startswith("Z:") else n)
            a, b = pixels(local(one.split()[1])), pixels(local(two.split()[1]))
            changed = sum(x != y for x, y in zip(a, b)) / len(a)
            check(changed > 0.002, f"she moves between them ({changed:.1%} of pixels changed)")
        xdo("key", "q")
        proc.wait(timeout=30)
        check(proc.returncode == 0, f"q closes the actor's window (exit {proc.returncode})")
    finally:
        if proc.poll() is None:
            proc.kill()


def run_session(wine, proc, wait_for):
    line = wait_for("window ")
    if not check(line is not None, "the window opens and names itself"):
        return
    time.sleep(1)
    if wine:
        # The handle printed is the Win32 one; the X window is found by its title.
        found = subprocess.run(["xdotool", "search", "--name", "^modelview - "], capture_output=True, text=True)
        if not check(found.stdout.split() != [], "Wine's X window for it is found"):
            return
        window = int(found.stdout.split()[-1])
    else:
        window = int(line.split()[1], 16)
    # Real input goes to the window under the pointer: put it over the model.
    xdo("windowraise", window)
    xdo("mousemove", "--window", window, 160, 120)
    xdo("key", "s")
    first = wait_for("saved ")
    check(first is not None, "s saves the view: " + str(first))
    # A quarter turn: half a degree per pixel dragged, staying inside the
    # window (keys go to the window under the pointer).
    xdo("mousemove", "--window", window, 60, 120)
    xdo("mousedown", 1)
    for step in range(1, 19):
        xdo("mousemove", "--window", window, 60 + step * 10, 120)
        time.sleep(0.02)
    xdo("mouseup", 1)
    xdo("click", 4)  # the wheel, away from the user: closer
    xdo("click", 4)
    xdo("key", "w")
    time.sleep(0.5)
    xdo("key", "s")
    second = wait_for("saved ")
    check(second is not None, "s saves the turned wireframe view: " + str(second))
    xdo("key", "l")
    check(wait_for("    face group 0") is not None, "l lists the face groups")
    xdo("key", "q")
    try:
        proc.wait(timeout=30)
    except subprocess.TimeoutExpired:
        pass
    check(proc.returncode == 0, f"q closes the window (exit {proc.returncode})")
    if first and second:
        local = (lambda n: n[2:] if n.startswith("Z:") else n)
        a, b = covered(local(first.split()[1])), covered(local(second.split()[1]))
        check(len(a) == len(b) == 320 * 240, "both pictures are the window's size, 320 x 240")
        changed = sum(x != y for x, y in zip(a, b)) / len(a)
        check(changed > 0.05, f"the drag, the wheel and w changed what the window shows ({changed:.0%} of pixels)")
        # Wireframe and closer: the outline grows while the pixels it covers thin out.
        rows_a = {i // 320 for i, x in enumerate(a) if x}
        rows_b = {i // 320 for i, x in enumerate(b) if x}
        check(len(rows_b) > len(rows_a), f"the wheel brought the model closer ({len(rows_a)} -> {len(rows_b)} rows)")


if __name__ == "__main__":
    main()
    print(f"{passed} passed, {failed} failed")
    sys.exit(1 if failed else 0)

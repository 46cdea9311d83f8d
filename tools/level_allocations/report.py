#!/usr/bin/env python3
"""Groups the blocks level_allocations.c found live after a level.

usage: report.py DUMP FIRST LAST [STACKS]

Counts the blocks made in levels FIRST..LAST that were still live when DUMP
was written, and the pages they sit on, by whose they are: the module that
called the allocator, ours, the driver's (Mesa, LLVM, EGL, X) or the font
libraries' (fontconfig, FreeType). Then prints the STACKS (default 15) stacks
that hold the most pages, with the engine's frames that led to each. A block made in the last level may still be freed by the
next one; blocks of earlier levels are the ones that stay.
"""
import collections
import os
import subprocess
import sys

DRIVER = ("swrast_dri", "libLLVM", "libEGL", "libGL", "libglapi", "libgallium", "libX11", "libxcb", "libdrm")
FONTS = ("libfontconfig", "libfreetype", "libexpat")


def load(path, first, last):
    blocks, stacks = [], {}
    with open(path) as f:
        for line in f:
            if line.startswith("B "):
                _, lv, size, addr, st = line.split()
                if first <= int(lv) <= last:
                    blocks.append((int(lv), int(size), int(addr, 16), int(st)))
            elif line.startswith("S "):
                parts = line.split()
                stacks[int(parts[1])] = parts[2:]
    return blocks, stacks


def symbolize(frames):
    by_module = collections.defaultdict(list)
    for f in frames:
        if "+" in f and not f.startswith("?"):
            module, offset = f.rsplit("+", 1)
            by_module[module].append(offset)
    names = {}
    for module, offsets in by_module.items():
        if not os.path.exists(module):
            continue
        out = subprocess.run(["addr2line", "-f", "-C", "-e", module] + ["0x" + o for o in offsets],
                             capture_output=True, text=True).stdout.splitlines()
        for i, o in enumerate(offsets):
            fn = out[2 * i][:100] if 2 * i < len(out) else "?"
            where = os.path.basename(out[2 * i + 1]) if 2 * i + 1 < len(out) else "?"
            names[module + "+" + o] = "%s %s (%s)" % (os.path.basename(module), fn, where)
    return names


ALLOCATOR = ("libc.so", "libstdc++", "level_allocations")


def owner(frames):
    """Whose the block is: the module of the first frame past the allocator."""
    for f in frames:
        if any(a in f for a in ALLOCATOR):
            continue
        if "libtorvane" in f:
            return "ours"
        if any(d in f for d in FONTS):
            return "fonts"
        if any(d in f for d in DRIVER):
            return "driver"
        return "other"
    return "other"


def pages(addr, size):
    return range(addr >> 12, ((addr + max(size, 1) - 1) >> 12) + 1)


def main():
    path, first, last = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
    shown = int(sys.argv[4]) if len(sys.argv) > 4 else 15
    blocks, stacks = load(path, first, last)
    names = symbolize({f for b in blocks for f in stacks.get(b[3], [])})
    levels = last - first + 1
    groups = collections.defaultdict(lambda: [0, 0, set()])
    per_stack = collections.defaultdict(lambda: [0, 0, set(), collections.Counter()])
    for lv, size, addr, st in blocks:
        g = groups[owner(stacks.get(st, []))]
        s = per_stack[st]
        g[0] += 1
        g[1] += size
        s[0] += 1
        s[1] += size
        s[3][lv] += 1
        for p in pages(addr, size):
            g[2].add(p)
            s[2].add(p)
    print("blocks made in levels %d..%d and live at the dump, %d levels" % (first, last, levels))
    for who, (n, size, pg) in sorted(groups.items(), key=lambda kv: -len(kv[1][2])):
        print("  %-7s %6d blocks %9d bytes %6d pages (%.1f pages a level)" % (who, n, size, len(pg), len(pg) / levels))
    for st, (n, size, pg, lv) in sorted(per_stack.items(), key=lambda kv: -len(kv[1][2]))[:shown]:
        frames = [names.get(f, f) for f in stacks.get(st, [])]
        ours = [f for f in frames if "libtorvane" in f][:4]
        print("\n%d blocks, %d bytes, %d pages, %s; levels %s" % (n, size, len(pg), owner(stacks.get(st, [])),
                                                                 dict(sorted(lv.items()))))
        for f in frames[:6]:
            print("    " + f)
        for f in ours:
            if f not in frames[:6]:
                print("  > " + f)


if __name__ == "__main__":
    main()

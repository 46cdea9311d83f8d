#!/usr/bin/env bash
# Makes the Windows release folder: torvane.dll, its header, import library,
# .def file and the export table as data, the model viewer, the session
# replay tool, the Python binding for 32-bit Pythons, and a README for hosts.
# Then checks it as a host would: a small C program built from the folder
# alone loads the DLL under Wine and compares versions, with its calls
# recorded, and the folder's replay.exe plays them back.
#
# usage: release_windows.sh [--build-dir DIR] [--out DIR]
#   --build-dir DIR  take the DLL from an existing Windows build instead of
#                    building the windows preset first
#   --out DIR        where to make the folder (default build/release)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build="" out="$root/build/release"
while [ $# -gt 0 ]; do
  case "$1" in
    --build-dir) build=$(cd "$2" && pwd); shift 2 ;;
    --out) out=$2; shift 2 ;;
    *) echo "usage: release_windows.sh [--build-dir DIR] [--out DIR]" >&2; exit 2 ;;
  esac
done
if [ -z "$build" ]; then
  cd "$root"
  bash scripts/winlibs.sh
  cmake --preset windows >/dev/null
  cmake --build --preset windows -j4 --target torvane modelview replay torvane_python
  build=$root/build/windows
fi

version=$(tr -d '[:space:]' <"$root/VERSION")
folder=$out/torvane-$version-win32
rm -rf "$folder"
mkdir -p "$folder/python"
cp "$build/torvane.dll" "$build/generated/torvane.h" "$build/generated/torvane.def" \
   "$build/generated/torvane_api.json" "$folder/"
# The import library keeps the decorated stdcall names that C compilers refer to.
cp "$build/libtorvane_host.a" "$folder/libtorvane.dll.a"
cp "$build/tools/modelview/modelview.exe" "$build/tools/replay/replay.exe" "$folder/"
cp -r "$build/python/torvane" "$folder/python/"
sed "s/@VERSION@/$version/g" "$root/scripts/release_readme.txt" >"$folder/README.txt"
echo "release folder: $folder"
ls -l "$folder"

# The check: a host built from the folder alone, run under Wine.
check=$(mktemp -d)
trap 'rm -rf "$check"' EXIT
cat >"$check/host.c" <<'HOST'
#include <stdio.h>
#include <string.h>
#include "torvane.h"
int main(void) {
    int ok = EngineCreate() == 1 && CubeCreate(1, 1, 1, 0) > 0 &&
             strcmp(EngineGetVersion(), TORVANE_VERSION_STRING) == 0 &&
             CameraSetFocal(1, 50) == 0 && strstr(EngineGetLastError(), "camera") != NULL &&
             EngineDestroy() == 1;
    printf("%s: torvane %s from the release folder\n", ok ? "ok" : "FAIL", EngineGetVersion());
    return !ok;
}
HOST
i686-w64-mingw32-gcc -I"$folder" -o "$check/host.exe" "$check/host.c" -L"$folder" -ltorvane.dll -static-libgcc
cp "$folder/torvane.dll" "$check/"
if command -v wine >/dev/null; then
  run() { if [ -n "${DISPLAY:-}" ] || ! command -v xvfb-run >/dev/null; then "$@"; else xvfb-run -a "$@"; fi; }
  (cd "$check" && WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" TORVANE_RECORD=host.tvr run wine host.exe)
  # replay.exe finds the DLL beside it in the folder.
  replayed=$(cd "$check" && WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" run wine "$folder/replay.exe" host.tvr)
  echo "$replayed"
  case "$replayed" in *"every result equal"*) echo "ok: the folder's replay.exe replays the host's session" ;; esac
else
  echo "wine is not installed: the release host was built but not run"
fi

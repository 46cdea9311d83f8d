#!/usr/bin/env bash
# A recording made with one build replays on the other: the demo recorded by
# the Linux library is replayed by replay.exe against the DLL under Wine, and
# the demo recorded by the DLL is replayed by the Linux replay. Every result
# must be equal (the demo's results are handles, flags, counts, pixels from
# the same driver and texts the engine keeps; see docs/recording.md for what
# cannot carry over). Run on a display; scripts/test.sh does, after both builds.
#
# usage: replay_cross_test.sh LINUX_BUILD WINDOWS_BUILD WORK_FOLDER
set -euo pipefail
linux=$(cd "$1" && pwd) windows=$(cd "$2" && pwd) work=$3
export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" WINEPATH="Z:$windows"
rm -rf "$work" && mkdir -p "$work/from_linux" "$work/from_windows"
work=$(cd "$work" && pwd)

check() {  # check WHAT OUTPUT
  echo "$1: $2"
  case "$2" in *"every result equal"*) ;; *) echo "FAIL: $1"; exit 1 ;; esac
}

cd "$work/from_linux"
TORVANE_RECORD=session.tvr "$linux/examples/torvane_demo" 0.2 demo.bmp >demo.log
rm -f demo.bmp  # as before the session, or the replay would ask to overwrite it
check "recorded on Linux, replayed on Windows" "$(wine "$windows/tools/replay/replay.exe" session.tvr)"

cd "$work/from_windows"
TORVANE_RECORD=session.tvr wine "$windows/examples/torvane_demo.exe" 0.2 demo.bmp >demo.log
rm -f demo.bmp
check "recorded on Windows, replayed on Linux" "$("$linux/tools/replay/replay" session.tvr)"

#!/usr/bin/env bash
# Builds both targets and runs every test: the Linux unit and API tests (also
# under address and undefined-behaviour sanitizers) and the Windows DLL's
# host test under Wine. Rendering tests run on a virtual X display.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc)

run_display() {
  # A virtual display for the tests that open windows, unless one is given.
  if [ -n "${DISPLAY:-}" ]; then "$@"; else xvfb-run -a -s "-screen 0 1280x1024x24" "$@"; fi
}

echo "== Linux build"
cmake --preset linux >/dev/null
cmake --build --preset linux -j"$jobs"
echo "== Linux tests"
run_display ctest --test-dir build/linux --output-on-failure -j"$jobs"

echo "== Linux tests under sanitizers"
cmake --preset linux-asan >/dev/null
cmake --build --preset linux-asan -j"$jobs"
# Leak checks on; tests/lsan.supp names the one test that abandons an engine
# by design.
ASAN_OPTIONS=detect_leaks=1 LSAN_OPTIONS="suppressions=$PWD/tests/lsan.supp:print_suppressions=0" \
  run_display ctest --test-dir build/linux-asan --output-on-failure -j"$jobs"

echo "== Fuzz targets, a few seconds each on seeds from real files"
bash scripts/fuzz_smoke.sh

echo "== Windows build"
bash scripts/winlibs.sh
cmake --preset windows >/dev/null
cmake --build --preset windows -j"$jobs"
echo "== Windows tests under Wine"
# A new Wine prefix would offer to install its .NET and HTML engines in a
# dialog that nobody answers; the tests need neither.
export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
run_display wineboot --init >/dev/null 2>&1 || true
run_display ctest --test-dir build/windows --output-on-failure

echo "== A session recorded on each build, replayed on the other"
run_display bash tools/replay/replay_cross_test.sh build/linux build/windows build/replay_cross

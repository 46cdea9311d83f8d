#!/usr/bin/env bash
# Says which allocations made during a level of the soak outlive it, and whose
# they are: runs the soak (build/linux, built beforehand) for SOAK_LEVELS
# levels (default 22) with tools/level_allocations preloaded, recording from
# level FROM (default 11, after the warm-up), and reports the blocks of the
# recorded levels still live after the last EngineDestroy. Stacks are symbolised
# with addr2line (binutils); the report names ours, the driver's and the font
# libraries'. About a minute: every recorded allocation takes a stack walk.
set -euo pipefail
cd "$(dirname "$0")/.."
levels=${SOAK_LEVELS:-22}
from=${FROM:-11}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cc -O2 -shared -fPIC -Wall -Wextra -o "$work/level_allocations.so" tools/level_allocations/level_allocations.c -ldl -lpthread
# The soak's own size checks fail under the tracker, whose tables are resident
# too; what counts here is that the levels ran and the dump was written.
( cd build/linux/tests &&
  TORVANE_SOAK_CYCLES=$levels LEVEL_ALLOCS_FROM=$from LEVEL_ALLOCS_DUMP=$levels LEVEL_ALLOCS_OUT="$work/live" \
  LD_PRELOAD="$work/level_allocations.so" xvfb-run -a -s "-screen 0 1280x1024x24" \
  ./api_tests --gtest_filter=Soak.* >"$work/soak.log" 2>&1 ) || true
[ -s "$work/live.$levels" ] || { cat "$work/soak.log"; echo "no allocation dump was written" >&2; exit 1; }
# The last level's blocks may still be freed by a next one; report the others.
python3 tools/level_allocations/report.py "$work/live.$levels" "$from" $((levels - 1)) "${STACKS:-15}"

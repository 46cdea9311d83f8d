#!/usr/bin/env bash
# Builds the library and runs the demo host.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake --preset linux >/dev/null
cmake --build --preset linux -j"$(nproc)" --target torvane_demo
cd build/linux/examples
if [ -n "${DISPLAY:-}" ] || ! command -v xvfb-run >/dev/null; then ./torvane_demo "$@"; else xvfb-run -a ./torvane_demo "$@"; fi

#!/usr/bin/env bash
# Every benchmark figure with its peer's, side by side on this machine: frames
# and picks against Irrlicht (with llvmpipe's LP_NUM_THREADS unset and set to
# 2), model loading through FreeformCreate against assimp on every test model,
# picture decoding against stb_image, material lookup against a plain walk,
# and the call frame and object operations (which have no peer).
#
#   scripts/bench.sh [rounds]        (default 3; ROUNDS, FRAMES also read)
#
# Contenders alternate within each round: the frame figures run torvane and
# the peer in turn, the peer first every other round, and each figure is the
# median over the rounds of the per-round medians; the loading benchmark
# rotates its contenders run by run itself. Builds the Linux preset first.
set -euo pipefail
cd "$(dirname "$0")/.."
rounds=${1:-${ROUNDS:-3}}
frames=${FRAMES:-60}
bin=build/linux/bench

run_display() {
  if [ -n "${DISPLAY:-}" ]; then "$@"; else xvfb-run -a -s "-screen 0 1280x1024x24" "$@"; fi
}

echo "== building (cmake --preset linux)"
cmake --preset linux >/dev/null
cmake --build --preset linux -j4 >/dev/null

# Median over rounds of each figure's two columns, and their ratio. Input
# lines: "<figure name> <ours> <peer> <ratio>".
summarise() {
  awk '
    function median(list,   n, a, i, j, t) {
      n = split(list, a, " ")
      for (i = 1; i <= n; ++i) for (j = i + 1; j <= n; ++j) if (a[j] < a[i]) { t = a[i]; a[i] = a[j]; a[j] = t }
      return n ? a[int((n + 1) / 2)] : 0
    }
    NF >= 4 && $(NF) ~ /^[0-9.]+$/ && $(NF-1) ~ /^[0-9.]+$/ && $(NF-2) ~ /^[0-9.]+$/ {
      name = $1; for (i = 2; i <= NF - 3; ++i) name = name " " $i
      if (!(name in ours)) order[++count] = name
      ours[name] = ours[name] " " $(NF-2); peer[name] = peer[name] " " $(NF-1)
    }
    END {
      printf "%-22s %12s %12s %8s\n", "figure", "torvane ms", "Irrlicht ms", "ratio"
      for (k = 1; k <= count; ++k) {
        n = order[k]; o = median(ours[n]); p = median(peer[n])
        printf "%-22s %12.3f %12.3f %8.2f\n", n, o, p, (p > 0 ? o / p : 0)
      }
    }'
}

frames_against_irrlicht() {
  local label=$1; shift
  if [ ! -x "$bin/bench_render_peer" ]; then
    echo "(bench_render_peer not built: install Debian's libirrlicht-dev)"; return
  fi
  echo "== frames and picks against Irrlicht, 640 x 480, median of $frames frames, $rounds rounds, $label"
  local all=""
  for ((r = 0; r < rounds; ++r)); do
    all+=$(run_display "$@" "$bin/bench_render_peer" "$frames" $((r % 2)))$'\n'
  done
  grep -v "no display" <<<"$all" | summarise
  grep "no display" <<<"$all" | sort -u || true
}

frames_against_irrlicht "LP_NUM_THREADS unset" env -u LP_NUM_THREADS
frames_against_irrlicht "LP_NUM_THREADS=2" env LP_NUM_THREADS=2

echo
echo "== frames and picks through the exports (Google Benchmark), LP_NUM_THREADS unset and 2"
for lp in unset 2; do
  echo "-- LP_NUM_THREADS $lp"
  if [ "$lp" = unset ]; then
    run_display env -u LP_NUM_THREADS "$bin/bench_render" --benchmark_min_time=0.2 2>/dev/null | grep -E "^(BM_|-|Benchmark)"
  else
    run_display env LP_NUM_THREADS=2 "$bin/bench_render" --benchmark_min_time=0.2 2>/dev/null | grep -E "^(BM_|-|Benchmark)"
  fi
done

echo
if [ -x "$bin/bench_meshes" ]; then
  echo "== model loading: FreeformCreate against assimp's aiImportFile(file, 0), ratio = torvane / assimp"
  "$bin/bench_meshes"
else
  echo "(bench_meshes not built: install Debian's libassimp-dev)"
fi

echo
echo "== picture decoding against stb_image (ratio = stb / torvane: above 1 is faster)"
"$bin/bench_images"

echo
echo "== material lookup by name: hashed (torvane) against a first-match walk (peer)"
"$bin/bench_materials" --benchmark_min_time=0.2 2>/dev/null | grep -E "^BM_" | awk '
  { t[$1] = $2 }
  END {
    printf "%-12s %12s %12s %8s\n", "materials", "hashed ns", "walk ns", "ratio"
    for (k in t) if (k ~ /^BM_LookupHashed\//) {
      n = substr(k, length("BM_LookupHashed/") + 1); w = t["BM_LookupLinearWalk/" n]
      if (w > 0) printf "%-12s %12.1f %12.1f %8.2f\n", n, t[k], w, t[k] / w
    }
    if ("BM_ExportSetShininess" in t) printf "MaterialSetShininess through the export: %.1f ns\n", t["BM_ExportSetShininess"]
  }'

echo
echo "== the call frame and object operations (no peer)"
"$bin/bench_frame" --benchmark_min_time=0.2 2>/dev/null | grep -E "^BM_"
"$bin/bench_objects" --benchmark_min_time=0.2 2>/dev/null | grep -E "^BM_"

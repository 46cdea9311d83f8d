#!/usr/bin/env bash
# Every benchmark figure with its peer's, side by side on this machine, in
# this order:
#   1. frames and picks against Irrlicht: the empty frame, 1,000 and 10,000
#      lit cubes static and turned, the pick (bench_render_peer), with
#      llvmpipe's LP_NUM_THREADS unset and set to 2, and the same frames
#      through the exports alone (bench_render, Google Benchmark);
#   2. 100 and 1,000 animated actors against Irrlicht's animated mesh nodes
#      (bench_actors), and the processor against the vertex-program posing
#      path off screen (bench_actors_paths, no peer);
#   3. terrain frames on 513 and 1025 square height maps against Irrlicht's
#      terrain node: frame time, triangles, largest screen-space error and a
#      camera flying across (bench_terrain);
#   4. 1,000 HUD texts rewritten every frame, 10,000 sprites against
#      Irrlicht's billboards, and building an extruded text (bench_text);
#   5. noise regeneration per animation step, and Phong against fixed-function
#      lighting on the 10,000-cube scene (bench_shaders);
#   6. the depth-shadow layer against the frame it darkens, and a lightning
#      step (bench_effects);
#   7. model loading through FreeformCreate against assimp on every test
#      model (bench_meshes), picture decoding against stb_image
#      (bench_images), material lookup against a plain walk
#      (bench_materials), and the call frame and object operations, which
#      have no peer (bench_frame, bench_objects).
# Sections 2 to 6 run with LP_NUM_THREADS as the caller has it.
#
#   scripts/bench.sh [rounds]        (default 3; ROUNDS and FRAMES are read too)
#
# FRAMES (default 60) is the frames per figure of section 1; the other
# programs keep their own frame counts. Contenders alternate within each
# round: in section 1 the peer goes first every other round, and each figure
# is the median over the rounds of the per-round medians; the other programs
# alternate their contenders and take medians themselves. A program that was
# not built (its peer's Debian package is missing) is named and skipped.
# Runs under the current display, or under Xvfb when there is none. Builds
# the Linux preset first. `scripts/bench.sh 1` takes a few minutes.
set -euo pipefail
cd "$(dirname "$0")/.."
rounds=${1:-${ROUNDS:-3}}
frames=${FRAMES:-60}
bin=build/linux/bench

run_display() {
  if [ -n "${DISPLAY:-}" ]; then "$@"; else xvfb-run -a -s "-screen 0 1280x1024x24" "$@"; fi
}

# Runs one benchmark program under the display; a missing program is named
# with the package it needs, and a failing one does not stop the others.
bench() {
  local program=$1 needs=$2; shift 2
  if [ ! -x "$bin/$program" ]; then
    echo "($program not built: install $needs)"
    return
  fi
  run_display "$bin/$program" "$@" || echo "($program exited with status $?)"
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

echo "load average before the frames: $(cut -d' ' -f1-3 /proc/loadavg)"
frames_against_irrlicht "LP_NUM_THREADS unset" env -u LP_NUM_THREADS
frames_against_irrlicht "LP_NUM_THREADS=2" env LP_NUM_THREADS=2

echo
echo "== frames and picks through the exports (Google Benchmark), LP_NUM_THREADS unset and 2"
for lp in unset 2; do
  echo "-- LP_NUM_THREADS $lp"
  if [ "$lp" = unset ]; then
    run_display env -u LP_NUM_THREADS "$bin/bench_render" --benchmark_min_time=0.2 2>/dev/null | grep -E "^(BM_|-|Benchmark)" || true
  else
    run_display env LP_NUM_THREADS=2 "$bin/bench_render" --benchmark_min_time=0.2 2>/dev/null | grep -E "^(BM_|-|Benchmark)" || true
  fi
done

echo
echo "== actor crowds against Irrlicht's animated mesh nodes (ratio = torvane / Irrlicht)"
bench bench_actors "Debian's libirrlicht-dev" 60 "$rounds"
echo "-- posing on the processor against the vertex program, off screen (ratio = shader / processor)"
bench bench_actors_paths "the Linux preset's benchmarks" 30 "$rounds"

echo
echo "== terrain against Irrlicht's terrain node (ratio = torvane / Irrlicht at the same map and camera)"
bench bench_terrain "Debian's libirrlicht-dev" 40 "$rounds"

echo
echo "== text and sprites (sprite ratio = torvane / Irrlicht's billboards)"
bench bench_text "the Linux preset's benchmarks" 30 "$rounds"

echo
echo "== noise regeneration, and Phong against fixed-function lighting on 10,000 cubes"
bench bench_shaders "the Linux preset's benchmarks" "$((rounds + 2))"

echo
echo "== depth shadows (the layer against the frame it darkens) and lightning"
bench bench_effects "the Linux preset's benchmarks" "$((rounds * 10 + 1))"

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
"$bin/bench_frame" --benchmark_min_time=0.2 2>/dev/null | grep -E "^BM_" || true
"$bin/bench_objects" --benchmark_min_time=0.2 2>/dev/null | grep -E "^BM_" || true

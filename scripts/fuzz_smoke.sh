#!/usr/bin/env bash
# Builds every fuzz target (clang, libFuzzer) and runs each for a few seconds
# on a corpus seeded from real files of its format (assimp-testmodels and the
# pictures beside them), so a target that stops building or crashes on its
# seeds fails. FUZZ_SECONDS sets the run time per target (default 3),
# FUZZ_SEED the libFuzzer seed (default 1).
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${FUZZ_SECONDS:-3}
models=/usr/share/assimp/models
cmake -S . -B build/fuzz -G Ninja -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTORVANE_FUZZ=ON -DTORVANE_TESTS=OFF -DTORVANE_BENCH=OFF >/dev/null
# The fuzz targets only: the rest of the tree is not built for libFuzzer.
targets=$(for f in tests/fuzz/*_fuzz.cpp; do basename "$f" .cpp; done)
cmake --build build/fuzz -j"${JOBS:-4}" --target $targets meshconv

# The file extensions each target reads.
declare -A ext=([3ds]="3ds" [bmp]="bmp" [jpeg]="jpg jpeg" [lwo]="lwo" [md2]="md2" [md3]="md3" [ms3d]="ms3d"
  [obj]="obj" [ply]="ply" [smd]="smd" [stl]="stl" [tga]="tga" [q3bsp]="bsp" [oct]="oct" [nmf]="nmf"
  [lod]="lod" [gts]="gts" [tin]="tin" [nurbs]="nurbs" [glsm]="glsm")
failed=0
for target in build/fuzz/tests/fuzz/*_fuzz; do
  name=$(basename "$target" _fuzz)
  corpus=build/fuzz/corpus/$name
  mkdir -p "$corpus"
  for e in ${ext[$name]:-}; do
    # Files up to 512 kB: seeds are for reaching code, not for size.
    find "$models" -iname "*.$e" -size -512k 2>/dev/null | head -40 | while read -r f; do
      cp -f "$f" "$corpus/$(echo "$f" | md5sum | cut -c1-16).$e"
    done
  done
  if [ "$name" = glsm ]; then
    # The engine's own format has no files of its own in the wild: real
    # models converted into it.
    find "$models/OBJ" "$models/PLY" "$models/STL" "$models/3DS" -type f -size -128k 2>/dev/null | head -12 |
      while read -r f; do
        ASAN_OPTIONS=detect_leaks=0 build/fuzz/tools/meshconv/meshconv "$f" \
          "$corpus/$(echo "$f" | md5sum | cut -c1-16).glsm" >/dev/null 2>&1 || true
      done
  fi
  echo "== $name: $(ls "$corpus" | wc -l) seeds, ${seconds}s"
  # Undefined behaviour stops the run too, as a crash would; so does one input
  # that takes ten seconds (a hang). A fixed seed makes every run try the same
  # inputs in the same order, so CI repeats what passed here (longer runs
  # without it are for finding new faults).
  if ! ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 "$target" -seed="${FUZZ_SEED:-1}" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
       -artifact_prefix=build/fuzz/ "$corpus" >build/fuzz/$name.log 2>&1; then
    echo "   FAILED (build/fuzz/$name.log):"; tail -20 build/fuzz/$name.log; failed=1
  else
    grep -E "^#[0-9]+.*DONE" build/fuzz/$name.log | tail -1 || true
  fi
done
exit $failed

#!/usr/bin/env bash
# Cross-builds the Windows (32-bit, MinGW-w64) third-party libraries from
# Debian's source packages into a cache outside the repo. Each library is one
# entry in LIBS: "<source package>|<cmake options>". Built once; a stamp file
# per library records the source version it came from.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/.." && pwd)
cache=${TORVANE_WINLIBS:-$HOME/.cache/torvane/winlibs}
prefix="$cache/i686"
toolchain="$root/cmake/mingw-i686.cmake"

LIBS=(
  "libjpeg-turbo|-DENABLE_SHARED=OFF -DENABLE_STATIC=ON -DWITH_TURBOJPEG=OFF -DWITH_JPEG8=OFF -DCMAKE_SYSTEM_PROCESSOR=x86"
  "freetype|-DBUILD_SHARED_LIBS=OFF -DFT_DISABLE_ZLIB=ON -DFT_DISABLE_BZIP2=ON -DFT_DISABLE_PNG=ON -DFT_DISABLE_HARFBUZZ=ON -DFT_DISABLE_BROTLI=ON"
)

mkdir -p "$cache/src" "$prefix"
for entry in "${LIBS[@]}"; do
  pkg=${entry%%|*}
  opts=${entry#*|}
  ver=$(apt-cache showsrc "$pkg" 2>/dev/null | awk '/^Version:/ {print $2; exit}')
  stamp="$prefix/.$pkg.stamp"
  if [ -f "$stamp" ] && [ "$(cat "$stamp")" = "$ver" ]; then
    continue
  fi
  echo "winlibs: building $pkg $ver"
  work="$cache/src/$pkg"
  rm -rf "$work" && mkdir -p "$work"
  (cd "$work" && apt-get source -qq --download-only "$pkg" >/dev/null 2>&1 &&
     dpkg-source -x --skip-patches ./*.dsc src >/dev/null 2>&1 ||
     dpkg-source -x ./*.dsc src >/dev/null)
  # shellcheck disable=SC2086
  cmake -S "$work/src" -B "$work/build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_INSTALL_PREFIX="$prefix" \
    -DCMAKE_POSITION_INDEPENDENT_CODE=OFF $opts >"$work/configure.log" 2>&1 ||
    { tail -30 "$work/configure.log"; exit 1; }
  cmake --build "$work/build" -j"$(nproc)" >"$work/build.log" 2>&1 || { tail -30 "$work/build.log"; exit 1; }
  cmake --install "$work/build" >/dev/null
  echo "$ver" >"$stamp"
  rm -rf "$work"
done
echo "winlibs: ready in $prefix"

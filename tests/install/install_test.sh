#!/usr/bin/env bash
# Installs the build into a fresh prefix and builds the tiny host against it
# twice, as users do: with pkg-config, and with find_package(torvane).
# usage: install_test.sh BUILD_DIR WORK_DIR C_COMPILER [EXTRA_C_FLAGS [TOOLCHAIN_FILE RUNNER]]
# With a toolchain file (the Windows build) the hosts are cross-built and run
# by RUNNER (wine), with the installed DLL beside them as Windows finds it.
set -euo pipefail
build=$1 work=$2 cc=$3 flags=${4:-} toolchain=${5:-} runner=${6:-}
here=$(cd "$(dirname "$0")" && pwd)
rm -rf "$work"
mkdir -p "$work"
prefix=$work/prefix
cmake --install "$build" --prefix "$prefix" >"$work/install.log"

libdir=$(cd "$prefix" && dirname "$(find . -name torvane.pc -path '*pkgconfig*' | head -1)")
libdir=$prefix/${libdir#./}
libdir=${libdir%/pkgconfig}
for f in include/torvane.h include/torvane_api.json; do
  [ -f "$prefix/$f" ] || { echo "FAIL $f is not installed"; exit 1; }
done
[ -f "$libdir/cmake/torvane/torvaneConfig.cmake" ] || { echo "FAIL no CMake package"; exit 1; }
echo "ok   library, header, torvane_api.json, pkg-config file and CMake package are installed"

# Moved elsewhere, the tree must still be found: nothing in it names the prefix.
mv "$prefix" "$work/moved"
prefix=$work/moved
libdir=${libdir/$work\/prefix/$prefix}

echo "== pkg-config"
export PKG_CONFIG_PATH=$libdir/pkgconfig
[ "$(pkg-config --modversion torvane)" = "$(sed -n 's/#define TORVANE_VERSION_STRING "\(.*\)"/\1/p' "$prefix/include/torvane.h")" ]
# shellcheck disable=SC2046,SC2086
"$cc" $flags -o "$work/host_pkgconfig" "$here/host/host.c" $(pkg-config --cflags --libs torvane)
if [ -n "$runner" ]; then
  cp "$prefix/bin/torvane.dll" "$work/"
  (cd "$work" && $runner ./host_pkgconfig.exe)
else
  LD_LIBRARY_PATH=$libdir "$work/host_pkgconfig"
  # The getting-started page's first host, exactly as the page gives it.
  sed -n '/^\/\* first\.c/,/^```$/p' "$here/../../docs/getting-started.md" | sed '$d' >"$work/first.c"
  # shellcheck disable=SC2046,SC2086
  "$cc" $flags -o "$work/first" "$work/first.c" $(pkg-config --cflags --libs torvane)
  (cd "$work" && LD_LIBRARY_PATH=$libdir ./first && [ -s first.bmp ])
  echo "ok   the getting-started host builds, runs and saves its picture"
fi

echo "== find_package(torvane)"
cross=()  # a cross toolchain searches its own root only: name the package folder
[ -z "$toolchain" ] || cross=(-DCMAKE_TOOLCHAIN_FILE="$toolchain" -Dtorvane_DIR="$libdir/cmake/torvane")
cmake -S "$here/host" -B "$work/cmake_host" -G Ninja -DCMAKE_C_COMPILER="$cc" -DCMAKE_C_FLAGS="$flags" \
      -DCMAKE_EXE_LINKER_FLAGS="$flags" -DCMAKE_PREFIX_PATH="$prefix" "${cross[@]}" >"$work/cmake_host.log"
cmake --build "$work/cmake_host" >>"$work/cmake_host.log"
if [ -n "$runner" ]; then
  cp "$prefix/bin/torvane.dll" "$work/cmake_host/"
  (cd "$work/cmake_host" && $runner ./host.exe)
else
  # The imported target's full path gives the host its run path: no LD_LIBRARY_PATH.
  "$work/cmake_host/host"
fi
echo "both hosts built and ran"

#!/usr/bin/env bash
# One-time machine set-up for building and testing torvane on Debian 12:
# Debian packages for both builds and the tests, then the Windows
# cross-built third-party libraries (scripts/winlibs.sh).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)

SUDO=""
[ "$(id -u)" -eq 0 ] || SUDO=sudo

# Source entries beside the machine's own binary entries, so `apt-get source`
# works without naming any mirror here.
if [ ! -f /etc/apt/sources.list.d/torvane-src.sources ]; then
  for f in /etc/apt/sources.list.d/debian.sources; do
    [ -f "$f" ] && sed 's/^Types: deb$/Types: deb-src/' "$f"
  done | $SUDO tee /etc/apt/sources.list.d/torvane-src.sources >/dev/null
  if [ ! -s /etc/apt/sources.list.d/torvane-src.sources ] && [ -f /etc/apt/sources.list ]; then
    grep -E '^deb ' /etc/apt/sources.list | sed 's/^deb /deb-src /' |
      $SUDO tee /etc/apt/sources.list.d/torvane-src.list >/dev/null
    $SUDO rm -f /etc/apt/sources.list.d/torvane-src.sources
  fi
fi

if ! dpkg --print-foreign-architectures | grep -qx i386; then
  $SUDO dpkg --add-architecture i386
fi

export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends \
  build-essential cmake ninja-build pkg-config python3 dpkg-dev nasm \
  clang llvm libclang-rt-14-dev \
  g++-mingw-w64-i686-posix gcc-mingw-w64-i686-posix binutils-mingw-w64-i686 mingw-w64-i686-dev \
  libgtest-dev libgmock-dev libbenchmark-dev \
  libx11-dev libgl-dev libegl-dev libglu1-mesa-dev libgl1-mesa-dri libegl-mesa0 libglx-mesa0 \
  libjpeg62-turbo-dev libstb-dev libfreetype-dev libfontconfig-dev fonts-liberation \
  xvfb xauth x11-utils \
  wine wine32:i386 libgl1:i386 libglx-mesa0:i386 libgl1-mesa-dri:i386 \
  >/dev/null

bash "$here/winlibs.sh"

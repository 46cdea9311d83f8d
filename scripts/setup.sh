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
# Every list in scripts/packages/ (one package a line, # for comments).
mapfile -t packages < <(cat "$here"/packages/*.txt | sed 's/#.*//' | awk 'NF {print $1}' | sort -u)
$SUDO apt-get install -y -qq --no-install-recommends "${packages[@]}" >/dev/null

bash "$here/winlibs.sh"

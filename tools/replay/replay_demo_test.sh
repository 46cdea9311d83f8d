#!/usr/bin/env bash
# Records a session of the demo host, replays it (every result must be
# equal), then replays a copy with one recorded result changed (the replay
# must name that call). Arguments: the demo, the replay tool, a work folder,
# and for the Windows build the program that runs both (wine).
set -euo pipefail
demo=$1 replay=$2 dir=$3 run=${4:-}
rm -rf "$dir" && mkdir -p "$dir" && cd "$dir"
TORVANE_RECORD=session.tvr $run "$demo" 0.2 demo.bmp >demo.log
# The picture the demo saved is removed, as it was before the session: a
# replay finding it there would ask whether to overwrite it.
replay() { rm -f demo.bmp; $run "$replay" "$1"; }
out=$(replay session.tvr)
echo "$out"
case "$out" in *"every result equal"*) ;; *) exit 1 ;; esac
# The third record's result (a handle or a 1) becomes 12345.
python3 - <<'PY'
import struct
b = bytearray(open("session.tvr", "rb").read())
at = 7
for _ in range(2):
    at += 4 + struct.unpack_from("<I", b, at)[0]
n = struct.unpack_from("<I", b, at)[0]
end = at + 4 + n
assert b[end - 9] == ord("r"), "the third call returns a real"
struct.pack_into("<d", b, end - 8, 12345.0)
open("tampered.tvr", "wb").write(b)
PY
# Replayed with TORVANE_RECORD naming the session itself, which must survive.
cp tampered.tvr tampered.copy
if out=$(TORVANE_RECORD=tampered.tvr replay tampered.tvr); then echo "a changed result went unnoticed"; exit 1; fi
cmp -s tampered.tvr tampered.copy || { echo "the replay wrote over the session it played"; exit 1; }
echo "$out"
case "$out" in *"call 3 differs"*"recorded 12345"*) ;; *) exit 1 ;; esac

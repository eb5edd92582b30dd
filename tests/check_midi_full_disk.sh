#!/usr/bin/env bash
# The companion's note list written to a really full disk, made in a private mount namespace:
# the system's reason is named, the earlier note list stays and nothing is left beside it.
# Skipped (77) where mount namespaces or tmpfs mounts are not allowed, as for a user without root.
# usage: check_midi_full_disk.sh MIDI_PROGRAM
set -u
if [ "${1:-}" != --inside ]; then
  unshare --mount --propagation private true 2>/dev/null || { echo "no mount namespace: skipped"; exit 77; }
  exec unshare --mount --propagation private "$0" --inside "$@"
fi
program=$2
scratch=$(mktemp -d)
trap 'cd /; umount "$scratch/disk" 2>/dev/null; rm -rf "$scratch"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

mkdir "$scratch/disk"
mount -t tmpfs -o size=1m tmpfs "$scratch/disk" 2>/dev/null || { echo "no tmpfs mount: skipped"; exit 77; }
cd "$scratch/disk"
# 1000 notes: a note list longer than a stream's buffer, so that a write fails before the flush.
python3 -c '
import struct, sys
events = bytes([0, 0xFF, 0x51, 3, 0x01, 0x86, 0xA0])
for i in range(1000): events += bytes([0, 0x90, 60 + i % 4, 80, 48, 0x80, 60 + i % 4, 64])
events += bytes([0, 0xFF, 0x2F, 0])
sys.stdout.buffer.write(b"MThd" + struct.pack(">IHHH", 6, 0, 1, 480) + b"MTrk" + struct.pack(">I", len(events)) + events)
' >song.mid
echo "0 72 100" >out.txt
dd if=/dev/zero of=filler bs=4096 2>/dev/null  # ends when the disk is full
err=$("$program" -o out.txt song.mid 2>&1)
status=$?
expected='velkaresonyth-midi: cannot write "out.txt": No space left on device'
[ "$status" = 2 ] || fail "full disk: status $status instead of 2"
[ "$err" = "$expected" ] || fail "full disk: said \"$err\""
[ "$(cat out.txt)" = "0 72 100" ] || fail "full disk: the earlier note list changed"
left=$(ls -A | tr '\n' ' ')
[ "$left" = "filler out.txt song.mid " ] || fail "full disk: files left: $left"
echo "full disk: status $status, \"$err\", earlier note list unchanged, files left: $left"

exit $((failures > 0))

#!/usr/bin/env bash
# Faults that need mounts of their own, made in a private mount namespace: a really full disk
# under an earlier WAV and under the companion's earlier note list, a read-only file system, a
# system without /proc, where the temporary file has a name, and a system without /dev/null while
# standard output is closed.
# Skipped (77) where mount namespaces or tmpfs mounts are not allowed, as for a user without root.
# usage: check_mounted_faults.sh PROGRAM MIDI_PROGRAM
set -u
if [ "${1:-}" != --inside ]; then
  unshare --mount --propagation private true 2>/dev/null || { echo "no mount namespace: skipped"; exit 77; }
  exec unshare --mount --propagation private "$0" --inside "$@"
fi
program=$2
midi_program=$3
scratch=$(mktemp -d)
trap 'cd /; umount "$scratch/disk" "$scratch/disk2" "$scratch/readonly" 2>/dev/null; rm -rf "$scratch"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

mkdir "$scratch/disk"
mount -t tmpfs -o size=1m tmpfs "$scratch/disk" 2>/dev/null || { echo "no tmpfs mount: skipped"; exit 77; }

# A full disk: the earlier WAV (8044 bytes) stays, the 1.6 MB re-rendering does not fit.
cd "$scratch/disk"
echo "0 69 1000" >notes.txt
"$program" notes.txt >/dev/null || fail "the first rendering failed"
cp notes_Equal-Temperament.wav "$scratch/earlier.wav"
echo "0 60 200000" >notes.txt
out=$("$program" notes.txt 2>"$scratch/err"; echo "status $?")
case $out in
  *"Error while writing WAV file."$'\n\n\n'"status 1") ;;
  *) fail "full disk: expected the write failure and status 1, got: ${out: -80}" ;;
esac
earlier=unchanged
cmp -s notes_Equal-Temperament.wav "$scratch/earlier.wav" || { earlier=changed; fail "full disk: the earlier WAV changed"; }
left=$(ls -A | tr '\n' ' ')
[ "$left" = "notes.txt notes_Equal-Temperament.wav " ] || fail "full disk: files left: $left"
echo "full disk: ${out##*$'\n'}, earlier WAV $earlier, files left: $left"

# A read-only file system: the directory is named, and nothing is written.
mkdir "$scratch/readonly"
mount -t tmpfs -o size=1m tmpfs "$scratch/readonly" || { echo "no second tmpfs mount: skipped"; exit 77; }
cd "$scratch/readonly"
echo "0 69 1000" >notes.txt
mount -o remount,ro "$scratch/readonly" || { echo "cannot remount read-only: skipped"; exit 77; }
out=$("$program" notes.txt 2>"$scratch/err"; echo "status $?")
case $out in
  *"Could not open the file for writing."$'\n'"status 1") ;;
  *) fail "read-only: expected the open failure and status 1, got: ${out: -80}" ;;
esac
err=$(cat "$scratch/err")
expected='velkaresonyth: cannot write "notes_Equal-Temperament.wav": the directory "." is not writable: Read-only file system'
[ "$err" = "$expected" ] || fail "read-only: the reason was: $err"
left=$(ls -A | tr '\n' ' ')
[ "$left" = "notes.txt " ] || fail "read-only: files left: $left"
cd "$scratch"
umount "$scratch/readonly"
echo "read-only file system: ${out##*$'\n'}, $err, files left: $left"

# The companion's note list on a full disk: the system's reason, the earlier list kept.
mkdir "$scratch/disk2"
mount -t tmpfs -o size=1m tmpfs "$scratch/disk2" || { echo "no second tmpfs mount: skipped"; exit 77; }
cd "$scratch/disk2"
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
err=$("$midi_program" -o out.txt song.mid 2>&1)
status=$?
expected='velkaresonyth-midi: cannot write "out.txt": No space left on device'
[ "$status" = 2 ] || fail "companion, full disk: status $status instead of 2"
[ "$err" = "$expected" ] || fail "companion, full disk: said \"$err\""
[ "$(cat out.txt)" = "0 72 100" ] || fail "companion, full disk: the earlier note list changed"
left=$(ls -A | tr '\n' ' ')
[ "$left" = "filler out.txt song.mid " ] || fail "companion, full disk: files left: $left"
echo "companion, full disk: status $status, \"$err\", earlier note list unchanged, files left: $left"

cd "$scratch"
umount "$scratch/disk2"

# Without /proc an unnamed temporary could never be given its name, so it is named as on a file
# system without O_TMPFILE: a run leaves none, and SIGTERM while rendering removes it.
# The sanitizers' runtime reads its options and the process's threads from /proc: not there.
if [ -n "${VELKARESONYTH_SANITIZED:-}" ]; then
  echo "no /proc: not under the sanitizers, whose runtime needs it"
else
  mkdir "$scratch/named"
  cd "$scratch/named"
  echo "0 69 1000" >notes.txt
  "$program" notes.txt >/dev/null || fail "no /proc: the first rendering failed"
  cp notes_Equal-Temperament.wav "$scratch/earlier.wav"
  for i in $(seq 0 1023); do echo "0 $((40 + i % 50)) 400000"; done >busy.txt
  mount -t tmpfs tmpfs /proc || { echo "cannot hide /proc: skipped"; exit 77; }
  "$program" -o notes_Equal-Temperament.wav notes.txt >/dev/null
  status=$?
  left=$(ls -A | tr '\n' ' ')
  [ "$status" = 0 ] && [ "$left" = "busy.txt notes.txt notes_Equal-Temperament.wav " ] ||
    fail "no /proc: status $status, files left: $left"
  "$program" -o notes_Equal-Temperament.wav busy.txt >/dev/null 2>&1 &
  run=$!
  for _ in $(seq 1000); do ls -A | grep -q '^\.vk' && break; sleep 0.01; done
  named=$(ls -A | grep '^\.vk')
  sleep 0.2
  kill -TERM "$run"
  wait "$run"
  status=$?
  umount /proc
  left=$(ls -A | tr '\n' ' ')
  [ -n "$named" ] || fail "no /proc: no named temporary was seen"
  [ "$status" = 143 ] || fail "no /proc, SIGTERM while rendering: status $status instead of 143"
  [ "$left" = "busy.txt notes.txt notes_Equal-Temperament.wav " ] || fail "no /proc, SIGTERM: files left: $left"
  cmp -s notes_Equal-Temperament.wav "$scratch/earlier.wav" || fail "no /proc, SIGTERM: the earlier WAV changed"
  echo "no /proc: the temporary named $named while rendering, SIGTERM: status $status, files left: $left"
fi

# No /dev/null: a closed standard output cannot be filled, so the run ends before it writes.
mkdir "$scratch/nodev"
cd "$scratch/nodev"
echo "0 69 1000" >notes.txt
mount -t tmpfs tmpfs /dev || { echo "cannot hide /dev: skipped"; exit 77; }
"$program" notes.txt >&- 2>"$scratch/err"
status=$?
umount /dev
[ "$status" = 1 ] || fail "no /dev/null: status $status instead of 1"
left=$(ls -A | tr '\n' ' ')
[ "$left" = "notes.txt " ] || fail "no /dev/null: files left: $left"
echo "no /dev/null with standard output closed: status $status, files left: $left"

exit $((failures > 0))

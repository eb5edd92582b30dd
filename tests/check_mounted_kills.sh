#!/usr/bin/env bash
# SIGKILL at random moments of a render on file systems of their own, made in a private mount
# namespace: a fresh tmpfs and a fresh ext4 image on a loop device.
# Skipped (77) where mount namespaces, tmpfs or loop mounts are not allowed, as for a user without root.
# usage: check_mounted_kills.sh PROGRAM KILLS
set -u
if [ "${1:-}" != --inside ]; then
  unshare --mount --propagation private true 2>/dev/null || { echo "no mount namespace: skipped"; exit 77; }
  exec unshare --mount --propagation private "$0" --inside "$@"
fi
program=$2
kills=$3
check=$(dirname "$0")/check_kills.py
scratch=$(mktemp -d)
trap 'cd /; umount "$scratch/tmpfs" "$scratch/ext4" 2>/dev/null; rm -rf "$scratch"' EXIT
mkdir "$scratch/tmpfs" "$scratch/ext4"
mount -t tmpfs -o size=64m tmpfs "$scratch/tmpfs" 2>/dev/null || { echo "no tmpfs mount: skipped"; exit 77; }
folders=("$scratch/tmpfs")
if command -v mkfs.ext4 >/dev/null && truncate -s 64M "$scratch/ext4.img" && mkfs.ext4 -q -F "$scratch/ext4.img" 2>/dev/null &&
   mount -o loop "$scratch/ext4.img" "$scratch/ext4" 2>/dev/null; then
  folders+=("$scratch/ext4")
else
  echo "no ext4 image on a loop device here: tmpfs alone"
fi
python3 "$check" "$program" "$kills" "${folders[@]}"

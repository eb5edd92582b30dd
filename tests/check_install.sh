#!/bin/sh
# Installs into a scratch prefix, renders an installed example and converts the installed MIDI example.
# usage: check_install.sh BUILD_DIR
set -eu
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
cmake --install "$1" --prefix "$prefix" >/dev/null
test -x "$prefix/bin/velkaresonyth"
test -x "$prefix/bin/velkaresonyth-midi"
test ! -e "$prefix/bin/velkaresonyth-tuning-table"
test -f "$prefix/share/man/man1/velkaresonyth.1"
test -f "$prefix/share/man/man1/velkaresonyth-midi.1"
examples="$prefix/share/doc/velkaresonyth/examples"
test -f "$examples/README.md"
cp "$examples/cadence_c.txt" "$prefix/"
"$prefix/bin/velkaresonyth" M "$prefix/cadence_c.txt" >/dev/null
test -s "$prefix/cadence_c_PietroAaron(1523).wav"
"$prefix/bin/velkaresonyth-midi" --right t5 -o "$prefix/chorale_midi.txt" "$examples/chorale.mid" 2>/dev/null
test "$(wc -l <"$prefix/chorale_midi.txt")" -eq 32
echo "installed: both programs, their man pages, $(ls "$examples" | wc -l) example files; an installed example" \
     "renders, the installed MIDI example converts"

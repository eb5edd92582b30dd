#!/bin/sh
# Installs into a scratch prefix and renders an installed example with the installed binary.
# usage: check_install.sh BUILD_DIR
set -eu
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
cmake --install "$1" --prefix "$prefix" >/dev/null
test -x "$prefix/bin/velkaresonyth"
test -f "$prefix/share/man/man1/velkaresonyth.1"
examples="$prefix/share/doc/velkaresonyth/examples"
test -f "$examples/README.md"
cp "$examples/cadence_c.txt" "$prefix/"
"$prefix/bin/velkaresonyth" M "$prefix/cadence_c.txt" >/dev/null
test -s "$prefix/cadence_c_PietroAaron(1523).wav"
echo "installed: binary, man page, $(ls "$examples" | wc -l) example files; an installed example renders"

#!/bin/sh
# Configures and builds the project as on a machine without GoogleTest: the program builds,
# the tests are left out, and configuring says so.
# usage: check_build_without_gtest.sh SOURCE_DIR
set -eu
build=$(mktemp -d)
trap 'rm -rf "$build"' EXIT
cmake -S "$1" -B "$build" -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON -DVELKARESONYTH_PAGE=OFF >"$build/configure.log"
grep -q "GoogleTest not found" "$build/configure.log"
cmake --build "$build" -j 4 >/dev/null
test -x "$build/velkaresonyth"
test -x "$build/velkaresonyth-midi"
if test -e "$build/tests"; then echo "tests were configured without GoogleTest" >&2; exit 1; fi
echo "built without GoogleTest; configure said so"

#!/bin/sh
# The man page renders without a single warning: groff in its strictest mode, and mandoc's lint
# where it is installed.
# usage: check_manpage.sh PAGE
set -u
page=$1
command -v groff >/dev/null || { echo "groff is not installed: skipped"; exit 77; }
warnings=$(groff -man -t -ww -z "$page" 2>&1)
if [ -n "$warnings" ]; then echo "groff: $warnings"; exit 1; fi
if command -v mandoc >/dev/null; then
  warnings=$(mandoc -T lint "$page" 2>&1)
  if [ -n "$warnings" ]; then echo "mandoc: $warnings"; exit 1; fi
fi
lines=$(MANWIDTH=80 man -l "$page" 2>&1 | wc -l)
[ "$lines" -gt 100 ] || { echo "man -l rendered only $lines lines"; exit 1; }
echo "man page: no warnings, $lines lines at 80 columns"

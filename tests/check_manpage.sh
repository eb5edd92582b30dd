#!/bin/sh
# The man page renders without a single warning (groff in its strictest mode, and mandoc's lint
# where it is installed), and its SEE ALSO names the other program's page.
# usage: check_manpage.sh PAGE OTHER_PROGRAM
set -u
page=$1 other=$2
command -v groff >/dev/null || { echo "groff is not installed: skipped"; exit 77; }
warnings=$(groff -man -t -ww -z "$page" 2>&1)
if [ -n "$warnings" ]; then echo "groff: $warnings"; exit 1; fi
if command -v mandoc >/dev/null; then
  warnings=$(mandoc -T lint "$page" 2>&1)
  if [ -n "$warnings" ]; then echo "mandoc: $warnings"; exit 1; fi
fi
lines=$(MANWIDTH=80 man -l "$page" 2>&1 | wc -l)
[ "$lines" -gt 100 ] || { echo "man -l rendered only $lines lines"; exit 1; }
see_also=$(MANWIDTH=80 man -l "$page" 2>/dev/null | sed -n '/^SEE ALSO/,/^[A-Z]/p')
case $see_also in
  *"$other(1)"*) ;;
  *) echo "SEE ALSO does not name $other(1): $see_also"; exit 1 ;;
esac
echo "man page: no warnings, $lines lines at 80 columns"

#!/bin/sh
# The man page renders without a single warning (groff in its strictest mode, and mandoc's lint
# where it is installed), and its SEE ALSO names the other program's page. Given the program, its
# OPTIONS are those its --help shows, which come from its option table.
# usage: check_manpage.sh PAGE OTHER_PROGRAM [PROGRAM]
set -u
page=$1 other=$2 program=${3-}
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
if [ -n "$program" ]; then
  helped=$("$program" --help | sed -n 's/^  \(-[-a-z]*\)\(, \(-[-a-z]*\)\)\{0,1\}[ =[].*/\1 \3/p' | tr ' ' '\n' |
           sed '/^$/d' | LC_ALL=C sort)
  paged=$(sed -n '/^\.SH OPTIONS/,/^\.SH /{/^\.TP/{n;p;};}' "$page" | sed 's/\\-/-/g; s/^\.[A-Z]* //' |
          tr ' ",=' '\n\n\n\n' | grep '^-[-a-z]' | LC_ALL=C sort -u)
  if [ "$helped" != "$paged" ]; then
    echo "OPTIONS differ from --help: --help shows" $helped "; the page" $paged
    exit 1
  fi
fi
echo "man page: no warnings, $lines lines at 80 columns"

#!/bin/sh
# Installs into a scratch prefix and checks what it holds: both programs, their manuals, the
# examples with their charts, the Scala files, the bash completions where bash-completion looks
# for them, and documents whose every path and command works from the prefix alone.
# usage: check_install.sh BUILD_DIR PYTHON
set -eu
here=$(cd "$(dirname "$0")" && pwd)
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
cmake --install "$1" --prefix "$prefix" >/dev/null
test -x "$prefix/bin/velkaresonyth"
test -x "$prefix/bin/velkaresonyth-midi"
test ! -e "$prefix/bin/velkaresonyth-tuning-table"
for page in velkaresonyth velkaresonyth-midi; do
  gzip -t "$prefix/share/man/man1/$page.1.gz"
  if command -v man >/dev/null; then
    MANWIDTH=80 man -M "$prefix/share/man" "$page" 2>/dev/null | grep -q "^SEE ALSO" ||
      { echo "man finds no page $page under $prefix/share/man"; exit 1; }
  fi
done
docs="$prefix/share/doc/velkaresonyth"
examples="$docs/examples"
for file in README.md copyright changelog.gz examples/README.md examples/chorale.mid examples/make_chorale_midi.py \
            examples/temperaments.png examples/fifths_and_thirds.png examples/library_temperaments.png \
            examples/library_fifths_and_thirds.png; do
  test -s "$docs/$file" || { echo "not installed: $docs/$file"; exit 1; }
done
test "$(ls "$examples"/*.txt | wc -l)" -eq 7
scl="$prefix/share/velkaresonyth/scl"
# The twelve rows' files and the library's, each of those by the name the program lists.
library=0
for name in $("$prefix/bin/velkaresonyth" --temperament=list | cut -d' ' -f1); do
  case $name in equal|[A-Z]|[A-Z][0-9]) continue ;; esac
  test -s "$scl/$name.scl" || { echo "not installed: $scl/$name.scl"; exit 1; }
  library=$((library + 1))
done
test "$(ls "$scl"/*.scl | wc -l)" -eq $((12 + library))
test -s "$scl/a4-440.kbm"
test -s "$scl/equal-53.kbm"

cp "$examples/cadence_c.txt" "$prefix/"
"$prefix/bin/velkaresonyth" M "$prefix/cadence_c.txt" >/dev/null
test -s "$prefix/cadence_c_PietroAaron(1523).wav"
"$prefix/bin/velkaresonyth-midi" --right t5 -o "$prefix/chorale_midi.txt" "$examples/chorale.mid" 2>/dev/null
test "$(wc -l <"$prefix/chorale_midi.txt")" -eq 32
rm "$prefix/cadence_c.txt" "$prefix/cadence_c_PietroAaron(1523).wav" "$prefix/chorale_midi.txt"

page="not built"
if [ -d "$1/page" ]; then
  for file in index.html style.css page.js; do
    cmp -s "$1/page/$file" "$prefix/share/velkaresonyth/web/$file" ||
      { echo "not installed as built: share/velkaresonyth/web/$file"; exit 1; }
  done
  page="installed under share/velkaresonyth/web"
fi

"$2" "$here/check_installed_documents.py" "$prefix"

# bash-completion loads a command's completion on first use from the data folders it is given.
completion="not checked (bash-completion is not installed)"
if [ -r /usr/share/bash-completion/bash_completion ]; then
  for program in velkaresonyth velkaresonyth-midi; do
    loaded=$(XDG_DATA_DIRS="$prefix/share" bash -c '. /usr/share/bash-completion/bash_completion
      __load_completion "$1" || exit 1
      function=$(complete -p "$1") && function=${function#*-F } && function=${function%% *}
      shopt -s extdebug && declare -F "$function"' sh "$program") || loaded="nothing"
    case $loaded in
      *" $prefix/share/"*) ;;
      *) echo "bash-completion loads $loaded for $program, not the completion under $prefix/share"; exit 1 ;;
    esac
  done
  "$here/check_completion.sh" "$prefix/share/bash-completion/completions" "$prefix/bin/velkaresonyth-midi" \
    "$examples/chorale.mid" "$scl" >/dev/null
  completion="found by bash-completion and working, with the installed Scala files"
fi
echo "installed: both programs, their manuals, $(ls "$examples" | wc -l) example files, the Scala files;" \
     "the completions $completion; the page $page"

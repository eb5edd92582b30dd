#!/usr/bin/env bash
# Drives the bash completion of both programs through bash-completion, as Tab would, in a folder of
# files of every kind the programs read. With SCALA_DIR the completions are an installation's, which
# offer the Scala files of that folder; without it they are the sources', shown a folder of their own.
# usage: check_completion.sh COMPLETIONS_DIR MIDI_PROGRAM MIDI_FILE [SCALA_DIR]
set -u
completions=$(realpath "$1") midi_program=$(realpath "$2") midi_file=$(realpath "$3") scala=${4:-}
bash_completion=/usr/share/bash-completion/bash_completion
[ -r "$bash_completion" ] || { echo "bash-completion is not installed: skipped"; exit 77; }
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
mkdir "$scratch/bin" "$scratch/here"
ln -s "$midi_program" "$scratch/bin/velkaresonyth-midi"
PATH=$scratch/bin:$PATH
cd "$scratch/here" || exit 1
touch notes.txt Werck.txt song.mid SONG.MID take.midi riff.rmi werck3.scl a4.kbm take.wav
mkdir folder
cp "$midi_file" chorale.mid

# shellcheck disable=SC1090
. "$bash_completion"
. "$completions/velkaresonyth"
. "$completions/velkaresonyth-midi"
if [ -z "$scala" ]; then
  scala="$scratch/installed"
  mkdir "$scala" && touch "$scala/Equal.scl" "$scala/Werckmeister.scl" "$scala/a4.kbm" "$scala/notes.txt"
  _velkaresonyth_scala=$scala _velkaresonyth_midi_scala=$scala
fi
installed_scl=$(echo "$scala"/*.scl)
installed_kbm=$(echo "$scala"/*.kbm)

failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# The companion's options as its --help shows them from its option table ("-o FILE" and
# "--file-tuning on|off": with a value).
declare -A midi_takes_value=()
while IFS= read -r line; do
    [[ $line =~ ^\ \ (-[-a-z]+)(,\ (-[-a-z]+))?(\ [A-Za-z|]+)?(\ \ |$) ]] || continue
    midi_takes_value[${BASH_REMATCH[1]}]=${BASH_REMATCH[4]:+yes}
    [[ -n ${BASH_REMATCH[3]} ]] && midi_takes_value[${BASH_REMATCH[3]}]=${BASH_REMATCH[4]:+yes}
done < <("$midi_program" --help)
midi_options="${!midi_takes_value[*]}"
[[ -n $midi_options ]] || fail "no options read from velkaresonyth-midi --help"
# The completion offers those options and no other, a value after exactly those that take one.
declare -A completed=()
for line in "${_velkaresonyth_midi_options[@]}"; do
    read -r option kind <<<"$line"
    completed[$option]=1
    if [[ ! -v midi_takes_value[$option] ]]; then
        fail "the completion offers $option, which velkaresonyth-midi --help does not show"
    elif [[ ${kind:+yes} != "${midi_takes_value[$option]}" ]]; then
        fail "the completion and --help disagree on whether $option takes a value"
    fi
done
for option in $midi_options; do
    [[ -v completed[$option] ]] || fail "the completion does not offer $option"
done

# What Tab offers at the end of the line, sorted, on one line.
offered() {
    COMP_LINE=$1
    COMP_POINT=${#COMP_LINE}
    read -ra COMP_WORDS <<<"$COMP_LINE"
    [[ $COMP_LINE == *" " ]] && COMP_WORDS+=("")
    COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
    COMPREPLY=()
    local definition function
    definition=$(complete -p "${COMP_WORDS[0]}") || return
    function=${definition#*-F }
    function=${function%% *}
    "$function" "${COMP_WORDS[0]}" "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}"
    printf '%s\n' "${COMPREPLY[@]}" | LC_ALL=C sort | tr '\n' ' '
}

for program in velkaresonyth velkaresonyth-midi; do
    [[ $(complete -p "$program" 2>/dev/null) == "complete -F "*" $program" ]] || fail "no completion for $program"
done

temperaments="J M M1 M2 P P1 P2 W W1 W2 W3"
keys="A A# Ab B B# Bb C C# Cb D D# Db E E# Eb F F# Fb G G# Gb"
note_lists="Werck.txt folder notes.txt"
midi_files="SONG.MID chorale.mid folder riff.rmi song.mid take.midi"
pieces="SONG.MID Werck.txt chorale.mid folder notes.txt riff.rmi song.mid take.midi"  # the synthesiser's, in either case
midi_words="--tracks --channels --right --drums --pedal --from --to --transpose --file-tuning --velocity"
channels="c1 c10 c11 c12 c13 c14 c15 c16 c2 c3 c4 c5 c6 c7 c8 c9"
while IFS='|' read -r line expected; do
    [[ -z $line ]] && continue
    # shellcheck disable=SC2086
    expected=$(printf '%s\n' $expected | LC_ALL=C sort | tr '\n' ' ')
    got=$(offered "$line")
    [[ $got == "$expected" ]] || fail "\"$line\": offered \"$got\", expected \"$expected\""
done <<EOF_CASES
velkaresonyth |$(echo $keys $temperaments $pieces)
velkaresonyth W |$(echo $keys $pieces)
velkaresonyth Eb 415 |$(echo $temperaments $pieces)
velkaresonyth f# w1 |$pieces
velkaresonyth W|W W1 W2 W3 Werck.txt
velkaresonyth w|w w1 w2 w3
velkaresonyth e|e e# eb
velkaresonyth -|--help --version -h --gain --max-notes -o --output --seed -q --quiet --strict --rate --tone --temperament --scl --kbm --compare --intervals --voicing $midi_words
velkaresonyth W -|--gain --max-notes -o --output --seed -q --quiet --strict --rate --tone --temperament --scl --kbm --compare --intervals --voicing $midi_words
velkaresonyth --scl |folder werck3.scl $installed_scl
velkaresonyth --scl werck3.scl --kbm |a4.kbm folder $installed_kbm
velkaresonyth --temperament |list
velkaresonyth --voicing |flat equal-loudness
velkaresonyth --voicing e W |$(echo $keys $pieces)
velkaresonyth --tone |sine organ harpsichord
velkaresonyth --tone=o|organ
velkaresonyth --rate 4|4000 44100 48000
velkaresonyth -o |folder take.wav
velkaresonyth -q W |$(echo $keys $pieces)
velkaresonyth --seed 5 |$(echo $keys $temperaments $pieces)
velkaresonyth --velocity |on off
velkaresonyth --channels 1 |$(echo $keys $temperaments $pieces)
velkaresonyth-midi |$midi_files
velkaresonyth-midi --scl |folder werck3.scl $installed_scl
velkaresonyth-midi --kbm |a4.kbm folder $installed_kbm
velkaresonyth-midi --scl w|werck3.scl
velkaresonyth-midi --scl $scala/W|$(echo "$scala"/W*.scl)
velkaresonyth-midi -o |$note_lists
velkaresonyth-midi --channels 1|1 10 11 12 13 14 15 16
velkaresonyth-midi chorale.mid --tracks |1 2 3 4 5
velkaresonyth-midi chorale.mid --right |t1 t2 t3 t4 t5 $channels
velkaresonyth-midi --right c|$channels
velkaresonyth-midi --from |
velkaresonyth-midi --tr|--tracks --transpose --truncate
velkaresonyth-midi --retune |bends mts
velkaresonyth-midi --key E|E Eb
velkaresonyth-midi --temperament |list
velkaresonyth-midi -|$midi_options
velkaresonyth-midi -- |$midi_files
EOF_CASES

[ "$failures" -eq 0 ] || exit 1
echo "completion: both programs complete their words, options, values and files"

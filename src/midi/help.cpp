// The companion's --help and --version texts.
#include <cstdio>

#include "midi/midi.h"
#include "version.h"

// The adjacent literals join into one printf format, so a percent sign added to the text has to be
// written twice. The exit statuses repeat the constants in main.cpp, and the default of
// --max-notes is typed out rather than taken from DefaultNoteCapacity, so a change to either has
// to be made here as well.
void PrintHelp() {
    // PrintOut returns nothing: a failed write shows only in the stream's error state, not to the
    // caller of this function.
    PrintOut(
        "Usage: velkaresonyth-midi [options] song.mid\n"
        "Writes the notes of a Standard MIDI File as a note list for velkaresonyth,\n"
        "on standard output.\n"
        "\n"
        "  -o FILE          write the note list to FILE, and only when the run succeeds\n"
        "  --list           list the tracks with their names, channels, note counts\n"
        "                   and length; convert nothing\n"
        "  --tracks LIST    keep these tracks, numbered from 1 as --list shows them\n"
        "                   (1,3-5)\n"
        "  --channels LIST  keep these channels, 1 to 16 (naming 10 keeps the drums)\n"
        "  --right LIST     send tracks (t2,3) or channels (c2) to the right channel\n"
        "  --drums          keep channel 10, which is left out by default\n"
        "  --pedal          hold notes while the sustain pedal (controller 64) is down\n"
        "  --from TIME      start at TIME, in seconds or m:ss.s; the note list starts\n"
        "                   at 0 there\n"
        "  --to TIME        end at TIME; notes still sounding then are cut there\n"
        "  --transpose N    move every key by N semitones, before any retuning\n"
        "  --scl FILE       retune by a Scala scale and write each pitch in cents\n"
        "  --kbm FILE       lay the scale on the keys by a Scala keyboard mapping\n"
        "                   (default: degree 0 on key 60, key 69 at 440 Hz)\n"
        "  --max-notes N    let the note list hold N notes (default 1024, at most\n"
        "                   1048576); give velkaresonyth the same --max-notes\n"
        "  --truncate       keep the first notes the note list holds when there are more\n"
        "  -h, --help       show this help\n"
        "  --version        show the version\n"
        "\n"
        "Exit status: 0 written, 1 usage error, 2 a file that cannot be read or is\n"
        "malformed, or no note to write to -o FILE, 3 more notes than the note list\n"
        "holds (nothing is written).\n"
        "\n"
        "The manuals: man velkaresonyth-midi, man velkaresonyth\n");
}

// The version goes in as an argument, not as part of the format, so its characters are printed as
// they are. The program's name is typed out here, apart from ProgramName in midi.h, and both have
// to change together.
void PrintVersion() { PrintOut("velkaresonyth-midi %s\n", ProgramVersion); }

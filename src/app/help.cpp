// The help and version texts that a lone --help, -h or --version asks for.
#include <cstdio>
#include <string_view>

#include "velkaresonyth.h"

namespace {

constexpr const char* HelpText =
    "Usage: velkaresonyth [WORD ...] NOTES.txt\n"
    "\n"
    "Renders a note list as pure sine tones in one of twelve temperaments and writes\n"
    "NOTES_TEMPERAMENT.wav beside it (16-bit PCM, 4000 samples per second). The terminal\n"
    "shows every note's pitch in cents and Hz.\n"
    "\n"
    "Words before the note list, applied in order (the last word is always the note list):\n"
    "  220 to 880          the pitch standard, A4 in Hz (default 440)\n"
    "  over -10, below 10  the octave stretch in cents per octave (default 0)\n"
    "  A to G, b or #      the key the temperament is laid on, such as Eb or f# (default C)\n"
    "  1/9 to 9/1          the tempo factor on every onset and duration (default 1/1)\n"
    "  J P P1 P2 M M1 M2 W W1 W2 W3\n"
    "                      the temperament: Just intonation, Pythagorean, Boulliau,\n"
    "                      Grammateus, Pietro Aaron, Huygens, Keller, Werckmeister III,\n"
    "                      Vallotti, Vallotti-Young, Kirnberger III (default equal)\n"
    "\n"
    "The note list holds three numbers per note, separated by white space:\n"
    "  onset in ms, note, duration in ms; for example 0 60 500, one note per line.\n"
    "  A note below 128 is a MIDI note number (69 is A4), from 128 on cents (6900 is A4);\n"
    "  a negative note goes to the right channel. At most 1024 notes are read.\n"
    "\n"
    "The report goes to standard output, warnings and the reasons for failures to\n"
    "standard error.\n"
    "\n"
    "  -h, --help   show this help\n"
    "  --version    show the version\n"
    "\n"
    "The manual: man velkaresonyth\n";

bool isHelpWord(std::string_view word) { return word == "--help" || word == "-h"; }
bool isVersionWord(std::string_view word) { return word == "--version"; }

}  // namespace

bool isHelpOrVersionWord(std::string_view word) { return isHelpWord(word) || isVersionWord(word); }

bool PrintHelpOrVersion(const char* word) {
    if (isHelpWord(word)) {
        std::fputs(HelpText, stdout);
        return true;
    }
    if (isVersionWord(word)) {
        std::printf("velkaresonyth %s\n", VELKARESONYTH_VERSION);
        return true;
    }
    return false;
}

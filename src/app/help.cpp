// The help and version texts that a lone --help, -h or --version asks for.
#include <algorithm>
#include <cstdio>
#include <string>
#include <string_view>

#include "app/help.h"
#include "version.h"
#include "tuning/temperaments.h"

namespace {

constexpr const char* HelpTextBeforeTemperaments =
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
    "  1/9 to 9/1          the tempo factor on every onset and duration (default 1/1)\n";

constexpr const char* HelpTextAfterTemperaments =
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

constexpr std::size_t HelpColumns = 83;
constexpr std::size_t DescriptionColumn = 22;

// Words filled into lines under the descriptions' column, each line within the help's width.
std::string wrappedUnderDescriptions(const std::string& text) {
    const std::string indent(DescriptionColumn, ' ');
    std::string lines;
    std::string line;
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t end = std::min(text.find(' ', start), text.size());
        const std::string word = text.substr(start, end - start);
        if (!line.empty() && DescriptionColumn + line.size() + 1 + word.size() >= HelpColumns) {
            lines += indent + line + "\n";
            line.clear();
        }
        line += (line.empty() ? "" : " ") + word;
        start = end + 1;
    }
    return lines + indent + line + "\n";
}

// The temperament codes on one line, then what musicians call them.
std::string temperamentLines() {
    std::string codes = " ";
    std::string names = "the temperament:";
    for (std::size_t row = 1; row < Tunings.size(); ++row) {
        codes += std::string(" ") + Tunings[row].code;
        names += std::string(" ") + Tunings[row].title + (row + 1 < Tunings.size() ? "," : " (default equal)");
    }
    return codes + "\n" + wrappedUnderDescriptions(names);
}

bool isHelpWord(std::string_view word) { return word == "--help" || word == "-h"; }
bool isVersionWord(std::string_view word) { return word == "--version"; }

}  // namespace

bool isHelpOrVersionWord(std::string_view word) { return isHelpWord(word) || isVersionWord(word); }

bool PrintHelpOrVersion(const char* word) {
    if (isHelpWord(word)) {
        std::fputs(HelpTextBeforeTemperaments, stdout);
        std::fputs(temperamentLines().c_str(), stdout);
        std::fputs(HelpTextAfterTemperaments, stdout);
        return true;
    }
    if (isVersionWord(word)) {
        std::printf("velkaresonyth %s\n", ProgramVersion);
        return true;
    }
    return false;
}

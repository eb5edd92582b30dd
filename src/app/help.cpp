// The help and version texts that a lone --help, -h or --version asks for, and what is said when
// such a word, or a setting, stands last where the note list belongs.
#include <algorithm>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "app/arguments.h"
#include "app/help.h"
#include "app/help_words.h"
#include "app/options.h"
#include "tuning/temperament_choice.h"
#include "messages/diagnostic_line.h"
#include "tuning/temperaments.h"
#include "version.h"

namespace {

// Builds the texts that explain the program: the help, the version, the temperament list, and a
// hint about a last word that is not a note list. The help is printed as fixed passages with
// generated sections between them, made from the number ranges, the tuning table and the option
// list, so those sections follow their sources. Each generated section goes through one line
// filler that puts descriptions at a common column. The printing functions that return bool report
// whether the word or words were theirs, and print nothing when they were not.
constexpr const char* HelpTextBeforeNumbers =
    "Usage: velkaresonyth [OPTION ...] [WORD ...] NOTES.txt\n"
    "\n"
    "Renders a note list in one of twelve temperaments, or one of the library's\n"
    "(--temperament), or a Scala scale (--scl), as sine tones unless --tone says\n"
    "otherwise, and writes NOTES_TEMPERAMENT.wav beside it (16-bit PCM, 4000\n"
    "samples per second unless --rate says otherwise). The terminal shows every\n"
    "note's pitch in cents and Hz.\n"
    "\n"
    "Words before the note list, applied in order (the note list is always last):\n";

// The blanks are counted by hand so that the descriptions start at DescriptionColumn, as in the
// generated lines; a change of that column has to be made here and in HelpTextAfterOptions too.
constexpr const char* HelpTextAfterNumbers =
    "  A to G, b or #      the key the temperament is laid on (Eb, f#; default C)\n"
    "  1/9 to 9/1          the tempo factor on all onsets and durations (default 1/1)\n";

// Ends with the heading of the options, so the generated option lines must come directly after it.
constexpr const char* HelpTextAfterTemperaments =
    "\n"
    "The note list holds three numbers per note, separated by white space:\n"
    "  onset in ms, note, duration in ms; for example 0 60 500, one note per line.\n"
    "  A note below 128 is a MIDI note number (69 is A4), from 128 on cents\n"
    "  (6900 is A4); a negative note goes to the right channel. At most 1024 notes\n"
    "  are read, unless --max-notes says more. The note list - is read from\n"
    "  standard input; -o FILE then names the WAV file.\n"
    "  velkaresonyth-midi turns a MIDI file into a note list.\n"
    "A MIDI file may stand where the note list goes: its notes are chosen as\n"
    "velkaresonyth-midi chooses them (the options below), each at its velocity.\n"
    "\n"
    "The report goes to standard output, warnings and the reasons for failures to\n"
    "standard error. Without --seed the background floor differs from run to run.\n"
    "\n"
    "Options, anywhere before the note list (--name=value or --name value; -- ends\n"
    "them):\n";

constexpr const char* HelpTextAfterOptions =
    "  -h, --help          show this help\n"
    "  --version           show the version and the licence\n"
    "\n"
    "The manuals: man velkaresonyth, man velkaresonyth-midi\n";

constexpr std::size_t HelpColumns = 80;
constexpr std::size_t DescriptionColumn = 22;

// Items filled into lines under the descriptions' column, none split, each line within the width.
std::string wrappedUnderDescriptions(const std::vector<std::string>& items) {
    const std::string indent(DescriptionColumn, ' ');
    std::string lines;
    std::string line;
    for (const std::string& item : items) {
        // The added 1 is the blank before the item: with 50 characters in the line, an item of 7
        // makes 22 + 50 + 1 + 7 = 80 and fits, one of 8 starts a new line. An item too long for
        // any line still gets one to itself, since an empty line is never flushed.
        if (!line.empty() && DescriptionColumn + line.size() + 1 + item.size() > HelpColumns) {
            lines += indent + line + "\n";
            line.clear();
        }
        line += (line.empty() ? "" : " ") + item;
    }
    return lines + indent + line + "\n";
}

// The temperament codes on one line, then what musicians call them.
std::string temperamentLines() {
    // This blank and the one before each code give the two-column indent of the other help lines.
    std::string codes = " ";
    std::vector<std::string> names{"the temperament:"};
    // Row 0 is passed over; the default is named by the words added after the last title.
    for (std::size_t row = 1; row < Tunings.size(); ++row) {
        codes += std::string(" ") + Tunings[row].code;
        // The comma belongs to the title's item, so a line break can fall after it but not before
        // it, nor inside a title of several words.
        names.push_back(std::string(Tunings[row].title) + (row + 1 < Tunings.size() ? "," : ""));
    }
    names.back() += " (default equal temperament)";
    return codes + "\n" + wrappedUnderDescriptions(names);
}

std::vector<std::string> wordsOf(std::string_view text) {
    std::vector<std::string> words;
    for (std::size_t start = 0; start < text.size();) {
        // Capping at the text's size ends the loop after the last word; npos + 1 would wrap to 0
        // and start over.
        const std::size_t blank = std::min(text.find(' ', start), text.size());
        // A run of blanks gives no empty words: in "a  b" the second blank is found at start
        // itself and is skipped.
        if (blank > start) words.emplace_back(text.substr(start, blank - start));
        start = blank + 1;
    }
    return words;
}

// Forms in the words' column, their description beside them or on the next line, and under
// itself where it is longer than a line.
std::string describedLine(const std::string& forms, const std::string& text) {
    const std::string line = "  " + forms;
    const std::string described = wrappedUnderDescriptions(wordsOf(text));
    // The description begins with 22 blanks, and as many are cut off as the forms take. Forms
    // share the line only if at least two blanks remain: "  over -10, below 10" has 20 characters
    // and just fits, one more moves the description to the next line.
    return line.size() + 1 < DescriptionColumn ? line + described.substr(line.size()) : line + "\n" + described;
}

// The number words, their ranges from the ones the words are read by.
std::string numberLines() {
    return describedLine(pitchStandardRange(), "the pitch standard, A4 in Hz (default 440)") +
           describedLine("over " + stretchBoundWord(-1.0) + ", below " + stretchBoundWord(1.0),
                         "the octave stretch in cents per octave (default 0)");
}

std::string optionLines() {
    std::string lines;
    for (const OptionListing& option : listOptions()) lines += describedLine(option.forms, option.text);
    return lines;
}

}  // namespace

bool PrintHelpOrVersion(const char* word) {
    if (isHelpWord(word)) {
        // The passages go out through fputs, which reads no conversions, so a percent sign in a
        // text is printed as it stands.
        std::fputs(HelpTextBeforeNumbers, stdout);
        std::fputs(numberLines().c_str(), stdout);
        std::fputs(HelpTextAfterNumbers, stdout);
        std::fputs(temperamentLines().c_str(), stdout);
        std::fputs(HelpTextAfterTemperaments, stdout);
        std::fputs(optionLines().c_str(), stdout);
        std::fputs(HelpTextAfterOptions, stdout);
        return true;
    }
    if (isVersionWord(word)) {
        std::printf("velkaresonyth %s\n%s", ProgramVersion, LicenceLines);
        return true;
    }
    return false;
}

bool PrintTemperamentListAlone(int argc, const char* const* argv) {
    // The count is tested before the words, so no argument beyond the last is read, and a further
    // word such as a note list makes the result false.
    const bool alone = (argc == 2 && std::string_view(argv[1]) == "--temperament=list") ||
                       (argc == 3 && std::string_view(argv[1]) == "--temperament" && std::string_view(argv[2]) == "list");
    if (alone) PrintTemperamentList();
    return alone;
}

void PrintTemperamentList() { std::fputs(temperamentList().c_str(), stdout); }

std::string describeUnopenedLastWord(int wordCount, const char* lastWord) {
    const std::string word = quotedText(lastWord);
    // Help and version words count only when alone; in "440 --help" the last word is taken for a
    // note list, and this explains why.
    if (wordCount > 1 && isHelpOrVersionWord(lastWord)) {
        const char* shows = isHelpWord(lastWord) ? "the help" : "the version";
        return word + " stands alone: velkaresonyth " + lastWord + " shows " + shows +
               "; as the last of several words it is taken as the note list";
    }
    // An empty description means that the word is written exactly as a setting, such as 440. The
    // empty word is kept out first, so that it is not called a setting.
    if (lastWord[0] != '\0' && describeArgumentWord(lastWord).empty()) {
        return word + " is a setting word, but the last word must be the note list: put the note list after it";
    }
    // An empty result tells the caller that there is nothing to add about this word.
    return {};
}

// The companion's --help and --version texts; the options' lines come from the option table.
#include "companion/help.h"

#include <cstddef>
#include <string>
#include <string_view>

#include "companion/options.h"
#include "companion/standard_output.h"
#include "version.h"

namespace {

constexpr const char* HelpTextBeforeOptions =
    "Usage: velkaresonyth-midi [options] song.mid\n"
    "Writes the notes of a Standard MIDI File (standard input for -) as a note\n"
    "list for velkaresonyth, on standard output; or the file again in a\n"
    "temperament, or its tuning file.\n"
    "\n";

constexpr const char* HelpTextAfterOptions =
    "\n"
    "Exit status: 0 written, 1 usage error, 2 a file that cannot be read or is\n"
    "malformed, or no note to write to -o FILE, 3 more notes than the note list\n"
    "holds (nothing is written).\n"
    "\n"
    "The manuals: man velkaresonyth-midi, man velkaresonyth\n";

constexpr std::size_t DescriptionColumn = 19;

// Each option's forms, then its description from the column on, beside them or on the next line.
std::string optionLines() {
    const std::string indent(DescriptionColumn, ' ');
    std::string lines;
    for (const CompanionOptionHelp& option : companionOptionHelp()) {
        std::string line = std::string("  ") + option.forms;
        line += line.size() + 1 < DescriptionColumn ? std::string(DescriptionColumn - line.size(), ' ') : "\n" + indent;
        for (const char c : std::string_view(option.text)) line += c == '\n' ? "\n" + indent : std::string(1, c);
        lines += line + "\n";
    }
    return lines;
}

}  // namespace

void PrintHelp() { PrintOut("%s%s%s", HelpTextBeforeOptions, optionLines().c_str(), HelpTextAfterOptions); }

void PrintVersion() { PrintOut("velkaresonyth-midi %s\n%s", ProgramVersion, LicenceLines); }

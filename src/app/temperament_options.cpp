// The temperament options applied to the settings, after the words.
#include "app/options.h"
#include "messages/diagnostic_line.h"

namespace {

// Settles the temperament in the settings: --compare goes before a --scl path, and that before a
// --temperament name; with none of them given, nothing changes. settleTemperament returns 0, or -1
// with why set, and hands a comparison to settleCompared. Words that the winning option leaves
// without effect are recorded through noteOverridden, after the choice has succeeded.
void noteOverridden(const std::vector<std::string>& words, const std::string& why, CommandLine& line) {
    for (const std::string& word : words) line.wordNotes.push_back(quotedText(word) + " changes nothing: " + why);
}

// The temperaments of --compare, each chosen as --temperament chooses one, the Scala files read
// with the --kbm mapping.
int settleCompared(CommandLine& line, InputFiles& inputs, std::string& why) {
    Settings& settings = line.settings;
    for (const std::string& entry : settings.compared) {
        TemperamentChoice choice;
        // An equal temperament entry skips the lookup and keeps the default choice, so on success
        // each entry has added one choice, in the order of the entries.
        if (!isEqualTemperamentEntry(entry) && chooseTemperament(entry, settings.mapPath, choice, inputs, why) != 0) {
            return -1;
        }
        settings.comparedChoices.push_back(std::move(choice));
    }
    noteOverridden(line.temperamentWords, "--compare chooses the temperaments", line);
    return 0;
}

}  // namespace

int settleTemperament(CommandLine& line, InputFiles& inputs, std::string& why) {
    Settings& settings = line.settings;
    if (!settings.compared.empty()) return settleCompared(line, inputs, why);
    const bool byScale = !settings.scalePath.empty();
    if (!byScale && settings.temperamentOption.empty()) return 0;
    TemperamentChoice choice;
    const std::string& name = byScale ? settings.scalePath : settings.temperamentOption;
    const int chosen = byScale ? chooseScaleFile(name, settings.mapPath, choice, inputs, why)
                               : chooseTemperament(name, settings.mapPath, choice, inputs, why);
    if (chosen != 0) return -1;
    line.tuningWords.push_back(std::string(byScale ? "--scl=" : "--temperament=") + name);
    settings.temperament = choice.row;
    settings.scale = std::move(choice.scale);
    noteOverridden(line.temperamentWords, std::string(byScale ? "--scl" : "--temperament") + " chooses the temperament",
                   line);
    // Only a mapping read from a file overrides the key words; a library scale, or a Scala file
    // without a mapping, is still laid by them.
    if (settings.scale && settings.scale->mapFromFile) {
        noteOverridden(line.keyWords, "the keyboard mapping of --kbm lays the scale on the keys", line);
    }
    return 0;
}

// The text and bytes of the tuning files, with the temperament's name and construction in their
// comments.
#include "companion/tuning_files.h"

#include <array>
#include <cmath>
#include <cstdio>

#include "messages/listed_words.h"
#include "notes/note_list_contract.h"
#include "scala/scala_writer.h"
#include "version.h"

namespace {

struct Extension {
    std::string_view text;
    ExportKind kind;
};
// The path's letters are folded to lower case before they are compared with these, so each text
// must be written in lower case. The row order is also the order in which exportExtensionList
// names them to the user.
constexpr std::array<Extension, 5> Extensions{{{".tun", ExportKind::Tun},
                                              {".syx", ExportKind::Syx},
                                              {".scl", ExportKind::Scala},
                                              {".txt", ExportKind::Hertz},
                                              {".freq", ExportKind::Millihertz}}};

// MIDI note 0 at A4 = 440 Hz: what the cents of a .tun file count from.
constexpr double TunBaseHz = 8.1757989156437073336;

// The path must be longer than the extension, so ".tun" by itself names no kind, while "a.TUN"
// matches ".tun". Letters are folded by hand, ASCII capitals alone, which keeps the result
// independent of the locale.
bool endsWith(std::string_view path, std::string_view extension) {
    if (path.size() <= extension.size()) return false;
    const std::string_view end = path.substr(path.size() - extension.size());
    for (std::size_t i = 0; i < end.size(); ++i) {
        const char c = end[i] >= 'A' && end[i] <= 'Z' ? static_cast<char>(end[i] - 'A' + 'a') : end[i];
        if (c != extension[i]) return false;
    }
    return true;
}

// The format must hold exactly one conversion, and that for a double. Text past 63 characters
// would be cut off by snprintf.
std::string formatted(const char* format, double value) {
    std::array<char, 64> text{};
    std::snprintf(text.data(), text.size(), format, value);
    return text.data();
}

// Takes 0 or more: 12 wraps round to "C", but a negative remainder would become a huge index once
// cast.
const char* keyName(int pitchClass) {
    constexpr std::array<const char*, 12> Names{"C", "C#", "D", "Eb", "E", "F", "F#", "G", "G#", "A", "Bb", "B"};
    return Names[static_cast<std::size_t>(pitchClass % 12)];
}

// What every file says of the temperament in its comments.
std::vector<std::string> aboutLines(const ChosenTuning& tuning) {
    // The name and the description must stay the first two lines, because frequencyTable inserts
    // its own line at position 2.
    std::vector<std::string> lines{temperamentNameOf(tuning.choice), describeChoice(tuning.choice)};
    if (mappingFromFile(tuning)) {
        lines.push_back("laid on the keys by its keyboard mapping");
    } else {
        // %g keeps six significant digits, which hides the tail a float shows as a double: 440.1f
        // is written as 440.1, and 440 without decimals.
        lines.push_back(std::string("in the key of ") + keyName(tuning.key) + ", A4 at " +
                        formatted("%g", static_cast<double>(tuning.pitchStandard)) + " Hz");
    }
    lines.push_back(std::string("written by velkaresonyth-midi ") + ProgramVersion);
    return lines;
}

// Each line gets its own mark. A line break inside one is turned into a space, since the text
// after it would otherwise stand outside the comment and be read as data.
std::string commented(const std::vector<std::string>& lines, std::string_view mark) {
    std::string text;
    for (const std::string& line : lines) {
        std::string clean;
        for (const char c : line) clean += c == '\n' || c == '\r' ? ' ' : c;
        text += std::string(mark) + " " + clean + "\n";
    }
    return text;
}

// A value in double quotes within a .tun line: its own quotes would end it.
std::string tunQuoted(std::string_view text) {
    std::string quoted = "\"";
    for (const char c : text) quoted += c == '"' ? '\'' : (c == '\n' || c == '\r' ? ' ' : c);
    return quoted + "\"";
}

// A pitch of NaN marks a key the mapping leaves out. The result is empty when there is none, which
// callers test before adding the line.
std::string unmappedNote(const ChosenTuning& tuning) {
    int unmapped = 0;
    for (const double cents : tuning.pitches) unmapped += std::isnan(cents) ? 1 : 0;
    if (unmapped == 0) return {};
    return std::to_string(unmapped) + " keys the keyboard mapping leaves unmapped keep their equal-tempered pitch";
}

// One pass over the keys fills both sections from the same cents, so the whole and the exact
// values can't disagree by more than the rounding.
std::string tunText(const ChosenTuning& tuning) {
    std::vector<std::string> about = aboutLines(tuning);
    if (const std::string note = unmappedNote(tuning); !note.empty()) about.push_back(note);
    std::string text = commented(about, ";");
    text += "\n[Scale Begin]\nFormat= \"AnaMark-TUN\"\nFormatVersion= 200\n\n";
    text += "[Info]\nName= " + tunQuoted(temperamentNameOf(tuning.choice)) + "\n";
    text += "Description= " + tunQuoted(describeChoice(tuning.choice)) + "\n";
    text += "Editor= \"velkaresonyth-midi\"\n\n";
    std::string whole = "[Tuning]\n";
    std::string exact = "[Exact Tuning]\nBaseFreq= " + formatted("%.16f", TunBaseHz) + "\n";
    for (std::size_t key = 0; key < tuning.pitches.size(); ++key) {
        // NaN can't be written as a number, so an unmapped key gets 100 cents a key from note 0:
        // key 69 becomes 6900.
        const double cents = std::isnan(tuning.pitches[key]) ? 100.0 * static_cast<double>(key) : tuning.pitches[key];
        whole += "note " + std::to_string(key) + "= " + std::to_string(std::lround(cents)) + "\n";
        exact += "note " + std::to_string(key) + "= " + formatted("%.10f", cents) + "\n";
    }
    return text + whole + "\n" + exact + "\n[Scale End]\n";
}

std::string frequencyTable(const ChosenTuning& tuning, bool millihertz) {
    std::vector<std::string> about = aboutLines(tuning);
    // Goes after the name and the description that aboutLines puts first; begin() + 2 is valid
    // because both are there in every case.
    about.insert(about.begin() + 2, millihertz ? "each key's frequency in thousandths of a hertz, keys 0 to 127"
                                               : "each key's frequency in Hz, keys 0 to 127");
    if (const std::string note = unmappedNote(tuning); !note.empty()) about.push_back(note);
    std::string text = commented(about, "#");
    for (int key = 0; key < 128; ++key) {
        double hz = keyHz(tuning, key);
        // A frequency of 0 stands for a key without a pitch. It is filled in as equal temperament
        // at A4 = 440 Hz, whatever pitch standard was chosen, which agrees with what tunText
        // writes for such a key.
        if (hz == 0.0) hz = centsToHz(100.0 * key, 440.0f);
        // Thousandths are rounded to the nearest whole number: 261.6256 Hz becomes 261626.
        text += millihertz ? std::to_string(std::llround(hz * 1000.0)) + "\n" : formatted("%.6f", hz) + "\n";
    }
    return text;
}

// Cuts off as many characters as the new extension has, so the old one must be of the same length:
// "a.scl" with ".kbm" gives "a.kbm".
std::string withExtension(const std::string& path, std::string_view extension) {
    return path.substr(0, path.size() - extension.size()) + std::string(extension);
}

std::vector<TuningFile> scalaFiles(const std::string& path, const ChosenTuning& tuning) {
    const ScaleTuning laid = laidScale(tuning.choice, tuning.key, tuning.pitchStandard);
    const std::vector<std::string> about = aboutLines(tuning);
    Scale scale = laid.scale;
    // An empty description is filled from the laid tuning's own, or from its name where that is
    // empty too. The change is made on a copy, and laid.map is used as it is.
    if (scale.description.empty()) scale.description = laid.description.empty() ? laid.name : laid.description;
    return {{path, formatScale(scale, about)}, {withExtension(path, ".kbm"), formatKeyboardMap(laid.map, about)}};
}

}  // namespace

std::optional<ExportKind> exportKindOf(std::string_view path) {
    for (const Extension& extension : Extensions) {
        if (endsWith(path, extension.text)) return extension.kind;
    }
    return std::nullopt;
}

std::string exportExtensionList() {
    std::vector<std::string> texts;
    for (const Extension& extension : Extensions) texts.emplace_back(extension.text);
    return listedWords(texts, " or ");
}

std::string tuningTitle(const ChosenTuning& tuning) {
    // The row is used as an index just when no scale was chosen; with a scale, its name is the
    // title and the row is not looked at.
    if (!tuning.choice.scale) return Tunings[static_cast<std::size_t>(tuning.choice.row)].title;
    return tuning.choice.scale->name;
}

std::vector<TuningFile> tuningFiles(ExportKind kind, const std::string& path, const ChosenTuning& tuning) {
    switch (kind) {
    case ExportKind::Tun: return {{path, tunText(tuning)}};
    case ExportKind::Syx: {
        const std::vector<std::uint8_t> dump = bulkTuningDump(tuningTitle(tuning), tuning.pitches);
        // Built from the iterators, not from a C string, so that zero bytes inside the dump are
        // kept and don't end it.
        return {{path, std::string(dump.begin(), dump.end())}};
    }
    case ExportKind::Scala: return scalaFiles(path, tuning);
    case ExportKind::Hertz: return {{path, frequencyTable(tuning, false)}};
    case ExportKind::Millihertz: return {{path, frequencyTable(tuning, true)}};
    }
    return {};
}

// Resolving a temperament's name: the twelve rows, the library, Scala files.
#include "tuning/temperament_choice.h"

#include <cmath>
#include <filesystem>
#include <limits>

#include "messages/diagnostic_line.h"
#include "scala/scala_files.h"
#include "tuning/pitch.h"
#include "tuning/temperament_library.h"

namespace {

// Turns a temperament's name into a choice, either a row of Tunings or a scale with its keyboard
// map, and turns that choice into cents for all 128 keys. kindOfTemperamentName settles what a
// name means and chooseTemperament acts on its answer. Library and Scala scales then share one
// path, through laidMap and prepareRetuning, while rows go through selectTuning and tune. The key
// and the pitch standard come in only when keys are computed, so one choice can be laid in several
// keys.
constexpr std::string_view EqualName = "equal";  // row 0, which has no code
constexpr std::string_view ListName = "list";
constexpr std::string_view ScaleExtension = ".scl";

// Folds ASCII letters only, whatever the locale; the bytes of a UTF-8 character pass unchanged.
unsigned char upperCase(char c) {
    const auto u = static_cast<unsigned char>(c);
    return u >= 'a' && u <= 'z' ? static_cast<unsigned char>(u - 'a' + 'A') : u;
}

// The row whose code the name is, in either case; -1 for none.
int rowOfCode(std::string_view name) {
    // Row 0 is reached only here, since the loop starts at 1, and this comparison heeds case where
    // the codes do not.
    if (name == EqualName) return 0;
    for (std::size_t row = 1; row < Tunings.size(); ++row) {
        const std::string_view code = Tunings[row].code;
        if (name.size() != code.size()) continue;
        bool same = true;
        for (std::size_t i = 0; i < name.size(); ++i) same = same && upperCase(name[i]) == upperCase(code[i]);
        if (same) return static_cast<int>(row);
    }
    return -1;
}

bool endsWithScaleExtension(std::string_view name) {
    // The test includes equality, so a bare ".scl" without a stem is no scale file.
    if (name.size() <= ScaleExtension.size()) return false;
    const std::string_view end = name.substr(name.size() - ScaleExtension.size());
    for (std::size_t i = 0; i < end.size(); ++i) {
        if (upperCase(end[i]) != upperCase(ScaleExtension[i])) return false;
    }
    return true;
}

int loadScale(const std::string& path, const std::string& mapPath, ScaleTuning& tuning, InputFiles& inputs,
              std::string& why) {
    if (loadScalaFiles(path, mapPath, tuning.scale, tuning.map, inputs, why) != 0) return -1;
    tuning.name = std::filesystem::path(path).stem().string();
    tuning.description = tuning.scale.description;
    // With no mapping file this stays false, and laidMap later places the scale by key and pitch
    // standard.
    tuning.mapFromFile = !mapPath.empty();
    return 0;
}

// The library's scale, and its twelve keys mapped to their degrees, A4 at 440 Hz until laid.
ScaleTuning libraryScale(const LibraryTemperament& temperament) {
    ScaleTuning tuning;
    tuning.name = temperament.name;
    tuning.description = describeTemperament(temperament);
    tuning.scale.cents = scaleSteps(temperament);
    const std::array<int, 12> degrees = keyDegrees(temperament);
    tuning.map.mapSize = 12;
    // Twelve keys span one octave however many steps the scale has: for equal-19 the thirteenth
    // key lies 19 degrees up.
    tuning.map.octaveDegree = static_cast<int>(tuning.scale.cents.size());
    tuning.map.degrees.assign(degrees.begin(), degrees.end());
    return tuning;
}

void appendLine(std::string& list, std::string_view name, const std::string& text) {
    constexpr std::size_t NameColumns = 14;
    list += name;
    // A name of 14 characters or more still gets one space, so it never runs into its text.
    list += std::string(name.size() < NameColumns ? NameColumns - name.size() : 1, ' ');
    list += text + "\n";
}

}  // namespace

// The order of the tests decides which meaning wins; the extension comes last, so a row or library
// name is never taken for a path.
TemperamentName kindOfTemperamentName(std::string_view name) {
    if (name == ListName) return TemperamentName::List;
    if (rowOfCode(name) >= 0) return TemperamentName::Row;
    if (findLibraryTemperament(name) != nullptr) return TemperamentName::Library;
    if (endsWithScaleExtension(name)) return TemperamentName::ScalaFile;
    return TemperamentName::Unknown;
}

int chooseTemperament(std::string_view name, const std::string& mapPath, TemperamentChoice& choice, InputFiles& inputs,
                      std::string& why) {
    // Clearing first means a failure leaves row 0 without a scale, which reads as equal
    // temperament, so callers must check the result.
    choice = {};
    switch (kindOfTemperamentName(name)) {
    case TemperamentName::Row:
        choice.row = rowOfCode(name);
        return 0;
    case TemperamentName::Library:
        // The pointer cannot be null: the kind is Library only when the same lookup has just
        // succeeded.
        choice.scale = libraryScale(*findLibraryTemperament(name));
        return 0;
    case TemperamentName::ScalaFile: return chooseScaleFile(std::string(name), mapPath, choice, inputs, why);
    // "list" names no temperament, so here it ends in the same error as an unknown name.
    case TemperamentName::List:
    case TemperamentName::Unknown: break;
    }
    why = quotedText(name) + " is not a temperament code, a name of the library nor a .scl file "
                             "(velkaresonyth --temperament=list lists them)";
    return -1;
}

int chooseScaleFile(const std::string& path, const std::string& mapPath, TemperamentChoice& choice, InputFiles& inputs,
                    std::string& why) {
    choice = {};
    // Loading into a local keeps a half-read scale out of choice when the load fails.
    ScaleTuning tuning;
    if (loadScale(path, mapPath, tuning, inputs, why) != 0) return -1;
    choice.scale = std::move(tuning);
    return 0;
}

// The mapping as the key and the pitch standard lay it, unless it came from a file.
KeyboardMap laidMap(const ScaleTuning& tuning, int referencePitch, float pitchStandard) {
    KeyboardMap map = tuning.map;
    if (!tuning.mapFromFile) {
        // The double remainder brings negative keys into 0 to 11, so the middle key lies from 60
        // to 71: -1 gives 71, 9 gives 69.
        map.middleKey = 60 + (referencePitch % 12 + 12) % 12;
        map.referenceHz = static_cast<double>(pitchStandard);
    }
    return map;
}

KeyCents keyCentsOf(const ScaleTuning& tuning, int referencePitch, float pitchStandard) {
    const KeyboardMap map = laidMap(tuning, referencePitch, pitchStandard);
    KeyCents keys;
    // NaN stays for each key that retuneKeyAt refuses, and for all of them when prepareRetuning
    // fails.
    keys.fill(std::numeric_limits<double>::quiet_NaN());
    Retuning retuning;
    ScalaError unmappedReference;
    if (prepareRetuning(tuning.scale, map, retuning, unmappedReference) != 0) return keys;
    for (int key = 0; key < 128; ++key) {
        double cents = 0.0;
        if (retuneKeyAt(retuning, key, static_cast<double>(pitchStandard), cents)) keys[static_cast<std::size_t>(key)] = cents;
    }
    return keys;
}

std::string temperamentList() {
    std::string list;
    appendLine(list, EqualName, std::string("equal temperament (") + Tunings[0].name + "), the default");
    for (std::size_t row = 1; row < Tunings.size(); ++row) {
        appendLine(list, Tunings[row].code, std::string(Tunings[row].title) + " (" + Tunings[row].name + ")");
    }
    for (const LibraryTemperament& temperament : TemperamentLibrary) {
        appendLine(list, temperament.name, describeTemperament(temperament));
    }
    return list;
}

KeyCents keyCentsOf(const TemperamentChoice& choice, int referencePitch, float pitchStandard) {
    if (choice.scale) return keyCentsOf(*choice.scale, referencePitch, pitchStandard);
    Temperament temperament;
    selectTuning(choice.row, referencePitch, temperament);
    KeyCents keys;
    // A stretch of 0 leaves the temperament alone; tune would otherwise add highSharp cents for
    // each octave above A4.
    for (int key = 0; key < 128; ++key) keys[static_cast<std::size_t>(key)] = tune(key, temperament, 0.0f);
    return keys;
}

ScaleTuning laidScale(const TemperamentChoice& choice, int referencePitch, float pitchStandard) {
    if (choice.scale) {
        ScaleTuning laid = *choice.scale;
        laid.map = laidMap(laid, referencePitch, pitchStandard);
        // The map now holds the key and pitch standard, so marking it as a file's stops laidMap
        // from laying it again with other values.
        laid.mapFromFile = true;
        return laid;
    }
    const KeyCents keys = keyCentsOf(choice, referencePitch, pitchStandard);
    ScaleTuning laid;
    laid.name = temperamentNameOf(choice);
    laid.description = describeChoice(choice);
    const int middle = 60 + (referencePitch % 12 + 12) % 12;
    for (int step = 1; step <= 12; ++step) {
        // Step 12 is the octave. The highest key read is 71 + 12 = 83, well inside the 128.
        laid.scale.cents.push_back(keys[static_cast<std::size_t>(middle + step)] - keys[static_cast<std::size_t>(middle)]);
    }
    laid.scale.description = laid.description;
    laid.map.mapSize = 12;
    laid.map.middleKey = middle;
    laid.map.octaveDegree = 12;
    laid.map.degrees = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};
    // A row may move A itself, so the reference follows key 69: at 6890 cents and a standard of
    // 440 Hz it is about 437.47 Hz.
    laid.map.referenceHz = static_cast<double>(pitchStandard) * std::exp2((keys[69] - 6900.0) / 1200.0);
    laid.mapFromFile = true;
    return laid;
}

std::string temperamentNameOf(const TemperamentChoice& choice) {
    if (choice.scale) return choice.scale->name;
    // The row is not checked against the table; chooseTemperament sets it only from rowOfCode's
    // matches.
    return Tunings[static_cast<std::size_t>(choice.row)].name;
}

std::string describeChoice(const TemperamentChoice& choice) {
    if (choice.scale) return choice.scale->description;
    const TuningEntry& row = Tunings[static_cast<std::size_t>(choice.row)];
    // Row 0 has no code to show in brackets, so it gets its own sentence.
    if (choice.row == 0) return "equal temperament: twelve equal semitones";
    return std::string(row.title) + " (" + row.code + "): offsets from equal temperament by pitch class, from the "
           "synthesiser's table of twelve temperaments";
}

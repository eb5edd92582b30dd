// Resolving a temperament's name: the twelve rows, the library, Scala files.
#include "app/temperament_choice.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <limits>

#include "files/whole_file.h"
#include "messages/diagnostic_line.h"
#include "tuning/temperament_library.h"

namespace {

// Turns the name a user gives for a temperament into a TemperamentChoice: a row number for a
// built-in tuning, or a ScaleTuning for a library temperament or a Scala file. chooseTemperament
// classifies the name with kindOfTemperamentName and fills the choice by the matching route, while
// chooseScaleFile takes its path as a Scala file whatever its ending. Both clear the choice first,
// so a failure returns -1 with why set and nothing half filled. keyCentsOf comes afterwards and
// lays a chosen scale on the 128 MIDI keys.
constexpr std::string_view EqualName = "equal";  // row 0, which has no code
constexpr std::string_view ListName = "list";
constexpr std::string_view ScaleExtension = ".scl";

// Folds ASCII letters only, whatever the locale; going through unsigned char keeps bytes above 127
// positive, and they come back unchanged.
unsigned char upperCase(char c) {
    const auto u = static_cast<unsigned char>(c);
    return u >= 'a' && u <= 'z' ? static_cast<unsigned char>(u - 'a' + 'A') : u;
}

// The row whose code the name is, in either case; -1 for none.
int rowOfCode(std::string_view name) {
    // The word is compared byte for byte, unlike the codes below, whose letters match in either
    // case.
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
    // A name that is nothing but the extension is refused, so ".scl" fails and "a.scl" passes; the
    // test also keeps the subtraction below from wrapping.
    if (name.size() <= ScaleExtension.size()) return false;
    const std::string_view end = name.substr(name.size() - ScaleExtension.size());
    for (std::size_t i = 0; i < end.size(); ++i) {
        if (upperCase(end[i]) != upperCase(ScaleExtension[i])) return false;
    }
    return true;
}

// The file whole, or false with why set; its size is checked before it is read, and the file
// joins the inputs that the output may not be.
bool readScalaFile(const std::string& path, std::string& text, InputFiles& inputs, std::string& why) {
    std::vector<std::uint8_t> bytes;
    int error = 0;
    switch (readWholeFile(path.c_str(), MaxScalaFileBytes, bytes, inputs, error)) {
    case WholeFileResult::Read:
        text.assign(bytes.begin(), bytes.end());
        return true;
    case WholeFileResult::TooLarge:
        // Shifting by 20 turns bytes into whole MiB: 1048576 becomes 1.
        why = quotedText(path, ScalaPathBytesShown) + ": larger than " + std::to_string(MaxScalaFileBytes >> 20) +
              " MiB, too large to read";
        return false;
    case WholeFileResult::Failed: break;
    }
    why = quotedText(path, ScalaPathBytesShown) + ": " + std::strerror(error);
    return false;
}

// Parses the scale first and the mapping second, reusing text for both; an empty mapPath leaves
// the tuning's default map in place.
int loadScale(const std::string& path, const std::string& mapPath, ScaleTuning& tuning, InputFiles& inputs,
              std::string& why) {
    std::string text;
    ScalaError error;
    if (!readScalaFile(path, text, inputs, why)) return -1;
    if (readScale(text, tuning.scale, error) != 0) {
        why = describeScalaError(path.c_str(), error);
        return -1;
    }
    // The stem drops directories and the extension: "scales/young.scl" is named "young".
    tuning.name = std::filesystem::path(path).stem().string();
    tuning.mapFromFile = !mapPath.empty();
    if (tuning.mapFromFile && !readScalaFile(mapPath, text, inputs, why)) return -1;
    if (tuning.mapFromFile && readKeyboardMap(text, tuning.map, error) != 0) {
        why = describeScalaError(mapPath.c_str(), error);
        return -1;
    }
    // Only the verdict of this trial is used. It refuses a scale and map that do not work together
    // while there is still a why to fill, which keyCentsOf lacks.
    Retuning retuning;
    if (prepareRetuning(tuning.scale, tuning.map, retuning, error) != 0) {
        why = describeScalaError(tuning.mapFromFile ? mapPath.c_str() : path.c_str(), error);
        return -1;
    }
    return 0;
}

// The library's scale, and its twelve keys mapped to their degrees, A4 at 440 Hz until laid.
ScaleTuning libraryScale(const LibraryTemperament& temperament) {
    ScaleTuning tuning;
    tuning.name = temperament.name;
    tuning.scale.cents = scaleSteps(temperament);
    const std::array<int, 12> degrees = keyDegrees(temperament);
    tuning.map.mapSize = 12;
    // Twelve keys further on, the mapping repeats one whole scale higher, so the degree is the
    // scale's length: 19 entries in cents give 19.
    tuning.map.octaveDegree = static_cast<int>(tuning.scale.cents.size());
    tuning.map.degrees.assign(degrees.begin(), degrees.end());
    return tuning;
}

// Pads the name to 14 columns: "equal" gets nine spaces, and a name of 14 characters or more gets
// one, so the text never touches it.
void appendLine(std::string& list, std::string_view name, const std::string& text) {
    constexpr std::size_t NameColumns = 14;
    list += name;
    list += std::string(name.size() < NameColumns ? NameColumns - name.size() : 1, ' ');
    list += text + "\n";
}

}  // namespace

TemperamentName kindOfTemperamentName(std::string_view name) {
    // The order settles clashes: a row's code wins over a library name, and both win over a file
    // ending. Whether the file exists is not looked at here.
    if (name == ListName) return TemperamentName::List;
    if (rowOfCode(name) >= 0) return TemperamentName::Row;
    if (findLibraryTemperament(name) != nullptr) return TemperamentName::Library;
    if (endsWithScaleExtension(name)) return TemperamentName::ScalaFile;
    return TemperamentName::Unknown;
}

// The mapping path matters to Scala files alone; rows and library names ignore it.
int chooseTemperament(std::string_view name, const std::string& mapPath, TemperamentChoice& choice, InputFiles& inputs,
                      std::string& why) {
    choice = {};
    switch (kindOfTemperamentName(name)) {
    case TemperamentName::Row:
        choice.row = rowOfCode(name);
        return 0;
    case TemperamentName::Library:
        // The lookup cannot be null here, since the kind is Library only after the same lookup
        // succeeded.
        choice.scale = libraryScale(*findLibraryTemperament(name));
        return 0;
    case TemperamentName::ScalaFile: return chooseScaleFile(std::string(name), mapPath, choice, inputs, why);
    // A request for the list chooses no temperament, so a caller that offers the list must handle
    // it before calling, or it ends in the error below.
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
    ScaleTuning tuning;
    if (loadScale(path, mapPath, tuning, inputs, why) != 0) return -1;
    choice.scale = std::move(tuning);
    return 0;
}

KeyCents keyCentsOf(const ScaleTuning& tuning, int referencePitch, float pitchStandard) {
    KeyboardMap map = tuning.map;
    if (!tuning.mapFromFile) {
        // The remainder of a negative number is negative in C++, so 12 is added and the remainder
        // taken again: -3 gives 9 and middle key 69. The result stays within 60 to 71.
        map.middleKey = 60 + (referencePitch % 12 + 12) % 12;
        map.referenceHz = static_cast<double>(pitchStandard);
    }
    KeyCents keys;
    // NaN marks a key without a pitch; keys the mapping skips keep it, and so does every key when
    // the retuning cannot be prepared.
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
    // Row 0 is written by hand, under the word that rowOfCode accepts for it, and the loop starts
    // at row 1.
    appendLine(list, EqualName, std::string("equal temperament (") + Tunings[0].name + "), the default");
    for (std::size_t row = 1; row < Tunings.size(); ++row) {
        appendLine(list, Tunings[row].code, std::string(Tunings[row].title) + " (" + Tunings[row].name + ")");
    }
    for (const LibraryTemperament& temperament : TemperamentLibrary) {
        appendLine(list, temperament.name, describeTemperament(temperament));
    }
    return list;
}

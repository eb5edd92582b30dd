// Resolving a temperament's name: the twelve rows, the library, Scala files.
#include "app/temperament_choice.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <limits>
#include <memory>

#include <sys/stat.h>

#include "messages/diagnostic_line.h"
#include "tuning/temperament_library.h"

namespace {

constexpr std::string_view EqualName = "equal";  // row 0, which has no code
constexpr std::string_view ListName = "list";
constexpr std::string_view ScaleExtension = ".scl";

unsigned char upperCase(char c) {
    const auto u = static_cast<unsigned char>(c);
    return u >= 'a' && u <= 'z' ? static_cast<unsigned char>(u - 'a' + 'A') : u;
}

// The row whose code the name is, in either case; -1 for none.
int rowOfCode(std::string_view name) {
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
    if (name.size() <= ScaleExtension.size()) return false;
    const std::string_view end = name.substr(name.size() - ScaleExtension.size());
    for (std::size_t i = 0; i < end.size(); ++i) {
        if (upperCase(end[i]) != upperCase(ScaleExtension[i])) return false;
    }
    return true;
}

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};

// The file whole, or false with why set; its size is checked before it is read.
bool readWholeFile(const std::string& path, std::string& text, std::string& why) {
    const std::string shown = quotedText(path, ScalaPathBytesShown);
    const std::unique_ptr<std::FILE, FileCloser> file{std::fopen(path.c_str(), "rb")};
    if (!file) {
        why = shown + ": " + std::strerror(errno);
        return false;
    }
    struct stat status {};
    const bool regular = fstat(fileno(file.get()), &status) == 0 && S_ISREG(status.st_mode);
    const std::string tooLarge = shown + ": larger than " + std::to_string(MaxScalaFileBytes >> 20) + " MiB, too large to read";
    if (regular && static_cast<std::uint64_t>(status.st_size) > MaxScalaFileBytes) {
        why = tooLarge;
        return false;
    }
    text.clear();
    std::array<char, 65536> block;
    std::size_t got = 0;
    while ((got = std::fread(block.data(), 1, block.size(), file.get())) > 0) {
        if (text.size() + got > MaxScalaFileBytes) {
            why = tooLarge;
            return false;
        }
        text.append(block.data(), got);
    }
    if (std::ferror(file.get())) {
        why = shown + ": " + std::strerror(errno);
        return false;
    }
    return true;
}

int loadScale(const std::string& path, const std::string& mapPath, ScaleTuning& tuning, std::string& why) {
    std::string text;
    ScalaError error;
    if (!readWholeFile(path, text, why)) return -1;
    if (readScale(text, tuning.scale, error) != 0) {
        why = describeScalaError(path.c_str(), error);
        return -1;
    }
    tuning.name = std::filesystem::path(path).stem().string();
    tuning.mapFromFile = !mapPath.empty();
    if (tuning.mapFromFile && !readWholeFile(mapPath, text, why)) return -1;
    if (tuning.mapFromFile && readKeyboardMap(text, tuning.map, error) != 0) {
        why = describeScalaError(mapPath.c_str(), error);
        return -1;
    }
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
    tuning.map.octaveDegree = static_cast<int>(tuning.scale.cents.size());
    tuning.map.degrees.assign(degrees.begin(), degrees.end());
    return tuning;
}

void appendLine(std::string& list, std::string_view name, const std::string& text) {
    constexpr std::size_t NameColumns = 14;
    list += name;
    list += std::string(name.size() < NameColumns ? NameColumns - name.size() : 1, ' ');
    list += text + "\n";
}

}  // namespace

TemperamentName kindOfTemperamentName(std::string_view name) {
    if (name == ListName) return TemperamentName::List;
    if (rowOfCode(name) >= 0) return TemperamentName::Row;
    if (findLibraryTemperament(name) != nullptr) return TemperamentName::Library;
    if (endsWithScaleExtension(name)) return TemperamentName::ScalaFile;
    return TemperamentName::Unknown;
}

int chooseTemperament(std::string_view name, const std::string& mapPath, TemperamentChoice& choice, std::string& why) {
    choice = {};
    switch (kindOfTemperamentName(name)) {
    case TemperamentName::Row:
        choice.row = rowOfCode(name);
        return 0;
    case TemperamentName::Library:
        choice.scale = libraryScale(*findLibraryTemperament(name));
        return 0;
    case TemperamentName::ScalaFile: return chooseScaleFile(std::string(name), mapPath, choice, why);
    case TemperamentName::List:
    case TemperamentName::Unknown: break;
    }
    why = quotedText(name) + " is not a temperament code, a name of the library nor a .scl file "
                             "(velkaresonyth --temperament=list lists them)";
    return -1;
}

int chooseScaleFile(const std::string& path, const std::string& mapPath, TemperamentChoice& choice, std::string& why) {
    choice = {};
    ScaleTuning tuning;
    if (loadScale(path, mapPath, tuning, why) != 0) return -1;
    choice.scale = std::move(tuning);
    return 0;
}

KeyCents keyCentsOf(const ScaleTuning& tuning, int referencePitch, float pitchStandard) {
    KeyboardMap map = tuning.map;
    if (!tuning.mapFromFile) {
        map.middleKey = 60 + (referencePitch % 12 + 12) % 12;
        map.referenceHz = static_cast<double>(pitchStandard);
    }
    KeyCents keys;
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

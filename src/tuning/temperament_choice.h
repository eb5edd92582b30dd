// A temperament by what the user calls it: one of the twelve codes, a name of the library, or a
// Scala file, for every option of both programs that names one, and every key's cents under it.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "files/input_files.h"
#include "scala/scala.h"
#include "tuning/temperaments.h"

// A scale laid on the keys: one of the library's, or a Scala file's.
struct ScaleTuning {
    std::string name;  // the library's name or the file's stem: the summary and the output name show it
    std::string description;  // the library's title, construction and source, or the file's description line
    Scale scale;
    KeyboardMap map;
    // A mapping from a .kbm file holds as it is; any other lays degree 0 on the key of the key
    // word and A4 at the pitch standard, as the twelve temperaments are laid.
    bool mapFromFile = false;
};

// What a name chooses: a row of the twelve, or a scale.
struct TemperamentChoice {
    int row = 0;  // of Tunings, when there is no scale
    std::optional<ScaleTuning> scale;
};

enum class TemperamentName : unsigned char { Row, Library, ScalaFile, List, Unknown };

// What a name is, without reading any file: a code of the twelve in either case (or "equal"), a
// name of the library, a path ending in ".scl", or "list".
TemperamentName kindOfTemperamentName(std::string_view name);

// The temperament the name gives; a Scala file is read, with the keyboard mapping of mapPath
// unless it is empty, and each file read joins the inputs. 0, or -1 with why set to the line that
// says what is wrong.
int chooseTemperament(std::string_view name, const std::string& mapPath, TemperamentChoice& choice, InputFiles& inputs,
                      std::string& why);

// The scale of a Scala file, whatever its name, with the keyboard mapping of mapPath unless it is
// empty. 0, or -1 with why set.
int chooseScaleFile(const std::string& path, const std::string& mapPath, TemperamentChoice& choice, InputFiles& inputs,
                    std::string& why);

// Every key's cents under the scale, laid in the key (a pitch class) at the pitch standard.
KeyCents keyCentsOf(const ScaleTuning& tuning, int referencePitch, float pitchStandard);
// Every key's cents under the choice, as the synthesiser sounds a MIDI note number: 6900 is A4 at
// the pitch standard, no octave stretch; NaN for a key a mapping leaves unmapped.
KeyCents keyCentsOf(const TemperamentChoice& choice, int referencePitch, float pitchStandard);

// The scale and the mapping that tune every key as keyCentsOf does: a row made a scale of twelve
// steps from its key, the mapping laid in the key at the pitch standard unless it came from a file.
ScaleTuning laidScale(const TemperamentChoice& choice, int referencePitch, float pitchStandard);

// The name the summary and the output file show, and what the temperament is, in a line.
std::string temperamentNameOf(const TemperamentChoice& choice);
std::string describeChoice(const TemperamentChoice& choice);

// Every name --temperament takes, one per line, each followed by what it is: the twelve codes
// (and "equal"), then the library.
std::string temperamentList();

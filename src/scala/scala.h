// Scala scales (.scl) and keyboard mappings (.kbm), and the retuning of MIDI keys by them.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

// Far beyond any scale or mapping: a larger file is refused before it is read.
inline constexpr std::size_t MaxScalaFileBytes = std::size_t{1} << 20;
// Of a file's path, at most this many bytes are shown in a message.
inline constexpr std::size_t ScalaPathBytesShown = 200;

struct Scale {
    std::vector<double> cents;  // degrees 1 to N above the implied 1/1; the last is the period
    std::string description;    // the file's first line that is no comment, as it stands
};

inline constexpr int UnmappedKey = -1;

struct KeyboardMap {
    int mapSize = 0;         // 0: every key the next degree
    int firstKey = 0;        // keys first to last are retuned, the others stay equal-tempered
    int lastKey = 127;
    int middleKey = 60;      // the key of degree 0
    int referenceKey = 69;
    double referenceHz = 440.0;
    int octaveDegree = 0;    // degree of the formal octave; 0: the scale's last
    std::vector<int> degrees;  // one per key from the middle key on, or UnmappedKey
    int referenceKeyLine = 0;  // where the reference key was read, for its error
};

enum class ScalaFault {
    NoDescription,
    NoCount,
    NotACount,
    ZeroPitches,
    MissingPitches,
    NotAPitch,
    NegativeRatio,
    ZeroRatio,
    EndsEarly,     // item: the field that is missing
    NotANumber,    // item: the field
    KeyOutOfRange,
    KeysReversed,
    NotAFrequency,
    NotADegree,
    UnmappedReference,
    DecimalComma,
    KeyboardMapAsScale
};
inline constexpr std::size_t ScalaFaultCount = 17;

// The fields of a .kbm file before its mapping, in file order.
enum KeyboardMapField { MapSizeField, FirstKeyField, LastKeyField, MiddleKeyField, ReferenceKeyField,
                        ReferenceHzField, OctaveDegreeField, MappingField };

struct ScalaError {
    ScalaFault fault = ScalaFault::NoDescription;
    int line = 0;  // from 1
    int item = 0;  // the KeyboardMapField concerned
};

int readScale(std::string_view text, Scale& scale, ScalaError& error);
// The text of a fault, a printf format taking the path, the line and the field concerned.
const char* scalaFaultFormat(ScalaFault fault);
// "PATH":LINE: what is wrong, as both programs say it; the path is quoted here.
std::string describeScalaError(const char* path, const ScalaError& error);
int readKeyboardMap(std::string_view text, KeyboardMap& map, ScalaError& error);

// With a scale, which keys sound at what pitch.
struct Retuning {
    Scale scale;
    KeyboardMap map;
    double referencePitch = 0.0;  // cents of the reference key above degree 0
};

int prepareRetuning(const Scale& scale, const KeyboardMap& map, Retuning& retuning, ScalaError& error);
// Absolute cents (6900 is A4 at 440 Hz) of the key; false for an unmapped key.
bool retuneKey(const Retuning& retuning, int key, double& cents);
// The same, with 6900 cents at a pitch standard of standardHz instead of 440.
bool retuneKeyAt(const Retuning& retuning, int key, double standardHz, double& cents);
double centsToHz(double cents);

// The argument words: pitch standard, octave stretch, key, tempo and temperament.
#include <cstdlib>

#include "velkaresonyth.h"

namespace {

struct KeyLetter {
    unsigned char upper;
    int pitchClass;
};

constexpr std::array<KeyLetter, 7> KeyLetters = {{
    {'C', 0}, {'D', 2}, {'E', 4}, {'F', 5}, {'G', 7}, {'A', 9}, {'B', 11},
}};

// The row a temperament word selects by its second character; -1 keeps the current row.
struct TemperamentLetter {
    unsigned char upper;
    std::array<int, 5> rowBySecond;  // word ends, "1", "2", "3", anything else
};

constexpr std::array<TemperamentLetter, 4> TemperamentLetters = {{
    {'J', {1, 1, 1, 1, 1}},
    {'P', {2, 3, 4, -1, -1}},
    {'M', {5, 6, 7, -1, -1}},
    {'W', {8, 9, 10, 11, -1}},
}};

unsigned char upperCase(unsigned char c) { return c >= 'a' && c <= 'z' ? static_cast<unsigned char>(c - 'a' + 'A') : c; }

bool isRatioDigit(unsigned char c) { return c >= '1' && c <= '9'; }

// A word that converts whole as a number; sets at most one of two settings by its range.
bool applyNumericWord(const char* word) {
    char* end = nullptr;
    const double x = std::strtod(word, &end);
    if (*end != '\0') return false;
    if (x >= 220.0 && x <= 880.0) PitchStandard = static_cast<float>(x);
    if (x > -10.0 && x < 10.0) HighSharp = static_cast<float>(x);
    return true;
}

void applyKeyWord(unsigned char c0, unsigned char c1) {
    for (const KeyLetter& key : KeyLetters) {
        if (upperCase(c0) != key.upper) continue;
        ReferencePitch = key.pitchClass;
        if (c1 == 'b') ReferencePitch = (ReferencePitch + 11) % 12;
        if (c1 == '#') ReferencePitch = (ReferencePitch + 1) % 12;
        selectTuning(MusicalTuning, ReferencePitch);
    }
}

void applyTempoWord(unsigned char c0, unsigned char c1, unsigned char c2) {
    if (isRatioDigit(c0) && c1 == '/' && isRatioDigit(c2)) {
        Tempo = static_cast<float>(static_cast<double>(c0 - '0') / static_cast<double>(c2 - '0'));
    }
}

void applyTemperamentWord(unsigned char c0, unsigned char c1) {
    const std::size_t column = c1 == '\0' ? 0 : (c1 >= '1' && c1 <= '3') ? c1 - '0' : 4;
    for (const TemperamentLetter& letter : TemperamentLetters) {
        if (upperCase(c0) != letter.upper) continue;
        const int row = letter.rowBySecond[column];
        if (row >= 0) MusicalTuning = row;
        selectTuning(MusicalTuning, ReferencePitch);
    }
}

}  // namespace

void applyArgumentWord(const char* word) {
    if (applyNumericWord(word)) return;
    const auto c0 = static_cast<unsigned char>(word[0]);
    const auto c1 = static_cast<unsigned char>(word[1]);  // word is not empty: "" is numeric
    const unsigned char c2 = c1 == '/' ? static_cast<unsigned char>(word[2]) : '\0';
    applyKeyWord(c0, c1);
    applyTempoWord(c0, c1, c2);
    applyTemperamentWord(c0, c1);
}

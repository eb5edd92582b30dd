// The argument words: pitch standard, octave stretch, key, tempo and temperament.
#include <array>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "app/arguments.h"
#include "app/help_words.h"
#include "messages/diagnostic_line.h"
#include "messages/listed_words.h"
#include "tuning/key_names.h"

namespace {

// The row a temperament word selects by its second character; -1 keeps the current row.
struct TemperamentLetter {
    unsigned char upper;
    // Indexed by temperamentRow. J gives row 1 whatever follows it, while P3 and M3 find -1 and so
    // change nothing.
    std::array<int, 5> rowBySecond;  // word ends, "1", "2", "3", anything else
};

constexpr std::array<TemperamentLetter, 4> TemperamentLetters = {{
    {'J', {1, 1, 1, 1, 1}},
    {'P', {2, 3, 4, -1, -1}},
    {'M', {5, 6, 7, -1, -1}},
    {'W', {8, 9, 10, 11, -1}},
}};

// %g drops trailing zeros, so 440.0 is written as 440.
std::string numberWord(double x) {
    std::array<char, 32> text{};
    std::snprintf(text.data(), text.size(), "%g", x);
    return text.data();
}

// Maps only a to z, whatever the locale; other bytes pass through unchanged.
unsigned char upperCase(unsigned char c) { return c >= 'a' && c <= 'z' ? static_cast<unsigned char>(c - 'a' + 'A') : c; }

// Leaving out 0 keeps a tempo from being zero or dividing by zero.
bool isRatioDigit(unsigned char c) { return c >= '1' && c <= '9'; }

bool isPitchStandard(double x) { return x >= LowestPitchStandard && x <= HighestPitchStandard; }
bool isStretch(double x) { return x > -StretchBound && x < StretchBound; }

// A word that converts whole as a number; sets at most one of two settings by its range.
bool applyNumericWord(const char* word, Settings& settings) {
    char* end = nullptr;
    const double x = std::strtod(word, &end);
    // Trailing characters make the word no number and leave the settings alone. An empty word
    // passes, since strtod stops at its terminator with x = 0. A number outside both ranges, or
    // "nan", sets nothing but still returns true, so no other form is tried on it.
    if (*end != '\0') return false;
    if (isPitchStandard(x)) settings.pitchStandard = static_cast<float>(x);
    if (isStretch(x)) settings.highSharp = static_cast<float>(x);
    return true;
}

// Matches either case; the pointer is into the KeyLetters table, or null when the letter names no
// key.
const KeyLetter* findKeyLetter(unsigned char c0) {
    for (const KeyLetter& key : KeyLetters) {
        if (upperCase(c0) == key.upper) return &key;
    }
    return nullptr;
}

// Only the first two characters count, and the flat sign must be a lower-case b.
void applyKeyWord(unsigned char c0, unsigned char c1, Settings& settings) {
    const KeyLetter* key = findKeyLetter(c0);
    if (key == nullptr) return;
    settings.referencePitch = key->pitchClass;
    // Adding 11 modulo 12 steps down a semitone without going negative: pitch class 0 becomes 11.
    // The sharp wraps the other way, from 11 to 0.
    if (c1 == 'b') settings.referencePitch = (settings.referencePitch + 11) % 12;
    if (c1 == '#') settings.referencePitch = (settings.referencePitch + 1) % 12;
}

// 3/4 sets the tempo to 0.75. Characters after the third never reach this test, so 3/45 does the
// same.
void applyTempoWord(unsigned char c0, unsigned char c1, unsigned char c2, Settings& settings) {
    if (isRatioDigit(c0) && c1 == '/' && isRatioDigit(c2)) {
        settings.tempo = static_cast<float>(static_cast<double>(c0 - '0') / static_cast<double>(c2 - '0'));
    }
}

const TemperamentLetter* findTemperamentLetter(unsigned char c0) {
    for (const TemperamentLetter& letter : TemperamentLetters) {
        if (upperCase(c0) == letter.upper) return &letter;
    }
    return nullptr;
}

// The row the word's first two characters select, or -1 when they keep the current one.
int temperamentRow(const TemperamentLetter& letter, unsigned char c1) {
    // For W2 the column is 2 and the row 10; for W alone it is column 0, row 8; for Wx it is
    // column 4, which holds -1.
    const std::size_t column = c1 == '\0' ? 0 : (c1 >= '1' && c1 <= '3') ? c1 - '0' : 4;
    return letter.rowBySecond[column];
}

void applyTemperamentWord(unsigned char c0, unsigned char c1, Settings& settings) {
    const TemperamentLetter* letter = findTemperamentLetter(c0);
    if (letter == nullptr) return;
    const int row = temperamentRow(*letter, c1);
    // Storing -1 would leave an invalid row in the settings, so a word without a row keeps the one
    // already chosen.
    if (row >= 0) settings.temperament = row;
}

// ---- What a word did, for the diagnostics ----

bool isTemperamentCode(std::string_view word) {
    // The first letter matches in either case, the second character exactly. Entries with an empty
    // code are skipped, since they have no first letter to compare.
    for (const TuningEntry& entry : Tunings) {
        const std::string_view code = entry.code;
        if (!code.empty() && word.size() == code.size() && upperCase(static_cast<unsigned char>(word[0])) == code[0] &&
            (word.size() == 1 || word[1] == code[1])) {
            return true;
        }
    }
    return false;
}

// "J, P, P1, P2, M, M1, M2, W, W1, W2 and W3"
std::string temperamentCodeList() {
    std::vector<std::string> codes;
    // Starts at 1, so row 0 is not offered among the codes.
    for (std::size_t row = 1; row < Tunings.size(); ++row) codes.emplace_back(Tunings[row].code);
    return listedWords(codes, " and ");
}

// Like the other describe functions here, returns an empty string when the word did plainly what
// its form says and there is nothing to report.
std::string describeNumber(const char* word, double x) {
    if (*word == '\0') return "an empty word was read as the number 0, an octave stretch of 0";
    if (isPitchStandard(x) || isStretch(x)) return {};
    return quotedText(word) + " is outside both ranges and was ignored: a pitch standard is " + pitchStandardRange() +
           " Hz, an octave stretch strictly between " + stretchBoundWord(-1.0) + " and " + stretchBoundWord(1.0) +
           " cents per octave";
}

// Expects a word that starts with a key letter. A and Bb pass in silence, while Bbb is reported as
// read as Bb, and Cmaj as C, because applyKeyWord looks no further than the sign.
std::string describeKey(std::string_view word) {
    const bool sign = word.size() > 1 && (word[1] == 'b' || word[1] == '#');
    if (word.size() == 1 || (sign && word.size() == 2)) return {};
    const std::string key(1, static_cast<char>(upperCase(static_cast<unsigned char>(word[0]))));
    return quotedText(word) + " was read as the key " + key + (sign ? std::string(1, word[1]) : "") +
           "; a key is a letter A to G, alone or followed by b or #";
}

// Expects a word whose first three characters already form a tempo; only longer ones, such as
// 3/45, are reported.
std::string describeTempo(std::string_view word) {
    if (word.size() == 3) return {};
    return quotedText(word) + " was read as the tempo " + std::string(word.substr(0, 3)) +
           "; a tempo is a digit 1 to 9, \"/\" and a digit 1 to 9";
}

std::string describeTemperament(std::string_view word, const TemperamentLetter& letter) {
    if (isTemperamentCode(word)) return {};
    const auto c1 = static_cast<unsigned char>(word.size() > 1 ? word[1] : '\0');
    const int row = temperamentRow(letter, c1);
    if (row < 0) {
        return quotedText(word) + " sets nothing; the temperament codes are " + temperamentCodeList();
    }
    // J takes no digit into its code because all its columns select the same row: J2 is reported
    // as J, and P1x as P1.
    const bool digit = letter.upper != 'J' && c1 >= '1' && c1 <= '3';
    const std::string code = std::string(1, static_cast<char>(letter.upper)) + (digit ? std::string(1, static_cast<char>(c1)) : "");
    return quotedText(word) + " was read as the temperament " + code + ", " + Tunings[static_cast<std::size_t>(row)].name;
}

// The hint for a temperament that a user names in full, by the first four letters of its names.
std::string temperamentHint(std::string_view word) {
    // A shorter word cannot match four letters, so one- and two-letter codes get no hint.
    if (word.size() < 4) return {};
    std::string start;
    // The cast to unsigned char matters: tolower is undefined for a negative char.
    for (const char c : word.substr(0, 4)) start += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    for (const TuningEntry& entry : Tunings) {
        for (const std::string_view spelled : entry.spelledNames) {
            if (!spelled.empty() && start == spelled) return "; " + std::string(entry.hint);
        }
    }
    return {};
}

// A word none of the forms takes: say what it would take.
std::string describeIgnored(const char* word, const char* numberEnd) {
    const std::string_view text(word);
    if (isHelpOrVersionWord(text)) {
        return quotedText(word) + " sets nothing: it is taken only as the one word after the program's name";
    }
    // Tested before the number prefix, so that 3:2 or 12/8 gets advice about tempos and not about
    // the number it starts with.
    if (text.find('/') != std::string_view::npos || text.find(':') != std::string_view::npos) {
        return quotedText(word) + " sets nothing; a tempo is a digit 1 to 9, \"/\" and a digit 1 to 9, such as 3/4";
    }
    const std::string_view number(word, static_cast<std::size_t>(numberEnd - word));
    // For 440Hz, strtod consumed 440, which is offered as the example. Asking for a digit keeps
    // out prefixes such as the "inf" of info, which strtod also reads.
    if (number.find_first_of("0123456789") != std::string_view::npos) {
        return quotedText(word) + " is not a number and was ignored; a number must be the whole word, such as " +
               quotedText(number);
    }
    return quotedText(word) + " sets nothing; a word is a number, a key, a tempo or a temperament code "
                              "(velkaresonyth --help lists them)";
}

}  // namespace

std::string pitchStandardRange() { return numberWord(LowestPitchStandard) + " to " + numberWord(HighestPitchStandard); }

std::string stretchBoundWord(double sign) { return numberWord(sign * StretchBound); }

// A number takes the word outright. The other three forms are all tried, but they begin with
// different characters, so at most one of them acts.
void applyArgumentWord(const char* word, Settings& settings) {
    if (applyNumericWord(word, settings)) return;
    const auto c0 = static_cast<unsigned char>(word[0]);
    const auto c1 = static_cast<unsigned char>(word[1]);  // word is not empty: "" is numeric
    // The third character is read only after a slash, so a one-letter word is never read past its
    // terminator.
    const unsigned char c2 = c1 == '/' ? static_cast<unsigned char>(word[2]) : '\0';
    applyKeyWord(c0, c1, settings);
    applyTempoWord(c0, c1, c2, settings);
    applyTemperamentWord(c0, c1, settings);
}

namespace {

// Tests the forms in the same order and by the same rules as applyArgumentWord, without touching
// any settings. A change to what a word does there must be made here too, or the message will not
// match the effect.
std::string describeWord(const char* word) {
    char* numberEnd = nullptr;
    const double x = std::strtod(word, &numberEnd);
    if (*numberEnd == '\0') return describeNumber(word, x);
    const std::string_view text(word);
    const auto c0 = static_cast<unsigned char>(word[0]);
    if (findKeyLetter(c0) != nullptr) return describeKey(text);
    // The length is checked first so that text[1] and text[2] exist.
    if (isRatioDigit(c0) && text.size() >= 3 && text[1] == '/' && isRatioDigit(static_cast<unsigned char>(text[2]))) {
        return describeTempo(text);
    }
    if (const TemperamentLetter* letter = findTemperamentLetter(c0)) return describeTemperament(text, *letter);
    return describeIgnored(word, numberEnd);
}

}  // namespace

std::string describeArgumentWord(const char* word) {
    const std::string description = describeWord(word);
    // Nothing to report means no hint either.
    if (description.empty()) return description;
    const TemperamentLetter* letter = findTemperamentLetter(static_cast<unsigned char>(word[0]));
    // A word that did select a temperament needs no hint towards one. word[1] is read only once
    // word[0] is known to be a temperament letter, so it is at worst the terminator.
    const bool selectsTemperament = letter != nullptr && temperamentRow(*letter, static_cast<unsigned char>(word[1])) >= 0;
    return selectsTemperament ? description : description + temperamentHint(word);
}

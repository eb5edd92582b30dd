// The library of historical temperaments beside the twelve rows: each one built by code from its
// construction (fifths narrowed by fractions of a comma, ratios above C, string lengths, or equal
// divisions of the octave), never from cents written out.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

enum class Comma : unsigned char { Pythagorean, Syntonic, Schisma };

// One fifth made narrower than pure by numerator/denominator of a comma; a negative numerator
// widens it.
struct TemperedFifth {
    int lowerNote;  // pitch class of the fifth's lower note, 0 = C
    int numerator;
    int denominator;
    Comma comma;
    // A share of what the other fifths listed leave of the comma, not of the comma itself.
    bool ofRemainder = false;
};

struct Ratio {
    std::uint64_t numerator;
    std::uint64_t denominator;
};

enum class Construction : unsigned char {
    Regular,        // every fifth but one narrowed alike; the one left over is the wolf
    Fifths,         // the fifths listed are tempered, the others pure
    Ratios,         // each pitch class a ratio above C
    StringLengths,  // each pitch class at a string length, its ratio above C that of C's length to its own
    EqualDivision,  // the octave divided equally, the twelve keys spelt by fifths
};

struct LibraryTemperament {
    const char* name;    // --temperament=NAME, the stem of its Scala file, the summary and the output name
    const char* title;   // what musicians call it
    const char* source;  // who gave it, where and when, as far as that is known
    Construction construction;
    // Regular and Fifths: the fifths are laid from the upper note of this fifth up to its lower
    // note, so that it closes the circle: the wolf of a regular temperament; in the others it
    // comes out at its own size, as the fifths listed add up to a Pythagorean comma.
    int closingFifth = 8;  // G#-Eb
    // Regular: how much each fifth is narrowed.
    TemperedFifth regular{};
    // Fifths: every tempered fifth, the rest pure.
    std::span<const TemperedFifth> tempered{};
    // Ratios: C# to B above C.
    std::span<const Ratio> ratios{};
    // EqualDivision: into how many steps; each fifth is the step count nearest a pure fifth.
    int divisions = 0;
    // StringLengths: C to B, then the octave.
    std::span<const std::uint64_t> lengths{};
};

extern const std::span<const LibraryTemperament> TemperamentLibrary;

// The temperament of that name, or none.
const LibraryTemperament* findLibraryTemperament(std::string_view name);

// Cents of a comma and of a pure fifth, from their ratios.
double commaCents(Comma comma);
double pureFifthCents();

// The scale above C, step by step, the octave last: twelve steps, or the equal divisions.
std::vector<double> scaleSteps(const LibraryTemperament& temperament);
// The step of the scale that each pitch class, C to B, sounds: 0 to 11 for twelve steps.
std::array<int, 12> keyDegrees(const LibraryTemperament& temperament);
// The step (1 to the octave) as an exact ratio above C where the construction gives one: its
// ratios, its string lengths in lowest terms, or a chain of pure fifths from C.
std::optional<Ratio> stepRatio(const LibraryTemperament& temperament, int step);

// Which fifths are narrowed and by how much, in words: "C-G, G-D, D-A and A-E 1/4 syntonic comma
// narrow, F#-C# a schisma narrow, the rest pure".
std::string describeConstruction(const LibraryTemperament& temperament);
// The title, the construction and the source: the Scala file's description line.
std::string describeTemperament(const LibraryTemperament& temperament);

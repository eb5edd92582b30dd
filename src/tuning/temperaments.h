// The twelve temperaments, and the offsets one of them lays on the twelve pitch classes in a key.
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string_view>

// One temperament: how it is named and selected, and its offsets by scale degree.
struct TuningEntry {
    const char* name;   // in the summary and the output file's name
    const char* code;   // the word that selects it; none for the default
    const char* title;  // what musicians call it, in the help
    const char* hint;   // told to a user who spells out its name
    std::array<std::string_view, 3> spelledNames;  // first four letters of those names, lower case
    int base;                       // the pitch class its degree 0 stands for: 0 = C, 9 = A
    std::array<float, 12> offsets;  // cents from equal temperament by degree; positive is sharper
};

inline constexpr std::size_t TemperamentCount = 12;
extern const std::array<TuningEntry, TemperamentCount> Tunings;

// Cents above note 0 of each MIDI key, at the pitch standard; NaN for a key left unmapped.
using KeyCents = std::array<double, 128>;

// The offsets in force: cents added to each pitch class (0 = C) by one temperament in one key.
struct Temperament {
    int row = 0;  // of Tunings
    int key = 0;  // pitch class of the reference pitch
    std::array<float, 12> offsets{};
    // A scale of the library or of a Scala file tunes every key itself, in place of the offsets.
    std::optional<KeyCents> keys;
};

// The temperament of that row laid on that key, A (class 9) at 0. Returns the row, or -1 for a
// row outside the table, with temperament untouched.
int selectTuning(int tuningIndex, int referencePitch, Temperament& temperament);

// What a note list holds, for the programs that write one and the one that reads it.
#pragma once

#include <cstddef>
#include <cmath>
#include <cstdint>

// Notes a note list holds unless the reader is given another capacity, and the largest one it takes.
inline constexpr std::size_t DefaultNoteCapacity = 1024;
inline constexpr std::size_t LargestNoteCapacity = 1048576;

// A note value below this is a MIDI note number (its fraction cut off); from it on, cents
// counted from MIDI note 0, 100 per semitone. A negative value puts the note on the right channel.
inline constexpr float FirstCentsValue = 128.0f;

// Not-a-number is not below the first cents value.
inline bool isMidiNoteNumber(float noteValue) { return noteValue < FirstCentsValue; }

// Onsets and durations are whole milliseconds; a note's onset + duration stays within 32 bits.
inline constexpr std::uint64_t LargestNoteEndMs = 0xFFFFFFFFull;

// The reader scales times in single precision, which near 2^32 rounds each by up to 128 ms:
// a note that ends by this time keeps its end within 32 bits at the tempo 1/1.
inline constexpr std::uint64_t LargestRoundedNoteEndMs = LargestNoteEndMs - 256;

// Cents are read in single precision, which keeps whole cents only below 2^24.
inline constexpr double CentsPrecisionLimit = 16777216.0;

// The frequency of a pitch in cents: 6900 cents (A4) at the pitch standard, twice as high every
// 1200 cents; negative cents give 0.
inline double centsToHz(double cents, float pitchStandard) {
    if (cents < 0.0) return 0.0;
    // These two literals, not a computed 2^(69/12) nor log(2), keep the frequencies to the last digit.
    constexpr double Ln2 = 0.6931471805599453;
    constexpr double A4OverNote0 = 53.81737057623914;
    const double k = static_cast<double>(pitchStandard) / A4OverNote0;
    const double e = (Ln2 * cents) / 1200.0;  // the product first, then the division
    return k * std::exp(e);
}

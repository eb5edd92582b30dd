// The notes laid out for the channel mixer: where each one sounds and the values it shares with
// the notes of its frequency.
#pragma once

#include <span>
#include <unordered_map>
#include <vector>

#include "velkaresonyth.h"

// Every note's phase starts at 0, so before its release a tone's contributions depend only on
// its frequency and k: the notes of one frequency share their finished 16-bit values, up to the
// latest release start among them.
struct SharedValues {
    std::uint32_t P = 0;
    std::uint64_t end = 0;
    std::vector<std::int16_t> values;
};
using SharedTable = std::unordered_map<std::uint64_t, SharedValues>;  // by the step's bits
static_assert(NoteAmplitude <= 32767.0, "a finished attack or sustain value fits 16 bits");

// One note as laid out in its channel buffer.
struct PlacedTone {
    std::size_t channel;
    std::uint64_t offset;  // first sample in the channel buffer
    std::uint64_t n;       // samples
    std::uint32_t P;       // period in whole samples
    double step;           // radians per sample
    const SharedValues* shared;  // nullptr: every value is computed directly

    std::uint64_t releaseStart() const { return n >= 4ull * P ? n - 4ull * P : 0; }
    std::uint64_t valuesBeforeRelease() const { return std::max(std::min<std::uint64_t>(8ull * P, n), releaseStart()); }
};

// Converts, prints and places every note in file order; nothing is added yet.
std::vector<PlacedTone> placeTones(const NoteList& noteList, std::uint64_t samples);
// Computes the shared values of each frequency while they fit the cap and memory lasts, and
// hands them to its tones; the other tones compute theirs directly.
void shareValues(std::vector<PlacedTone>& tones, SharedTable& shared);
// Adds the tone's samples that fall in the block starting at blockStart.
void addToneToBlock(std::span<std::int32_t> sums, std::uint64_t blockStart, const PlacedTone& tone);

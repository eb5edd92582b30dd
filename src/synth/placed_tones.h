// Inside the renderer: the values the notes of one frequency share, and a tone's samples added
// into a block.
#pragma once

#include <span>
#include <map>
#include <utility>
#include <vector>

#include "synth/placement.h"

// Every note's phase starts at 0, so before its release a tone's contributions depend only on
// its frequency and k: the notes of one frequency share their finished 16-bit values, up to the
// latest release start among them.
struct SharedValues {
    std::uint32_t P = 0;
    std::uint32_t partials = 1;
    std::uint64_t attack = 0;
    double amplitude = NoteAmplitude;
    std::uint64_t end = 0;
    std::vector<std::int16_t> values;
};
// The notes of one frequency share their finished 16-bit values before the release, up to this
// many values over all frequencies (64 MiB); past it, values are computed note by note.
inline constexpr std::size_t MaxSharedToneValues = (64u << 20) / sizeof(std::int16_t);

using SharedKey = std::pair<std::uint64_t, std::uint64_t>;  // the bits of the step and of the amplitude
using SharedTable = std::map<SharedKey, SharedValues>;
static_assert(NoteAmplitude * MaxPeakGain <= 32767.0, "a finished attack or sustain value fits 16 bits");

// Computes the shared values of each frequency while they fit the cap and memory lasts, and
// hands them to its tones; the other tones compute theirs directly.
void shareValues(std::vector<PlacedTone>& tones, SharedTable& shared);
// The most of the tones that sound at one sample; they are sorted by offset.
std::size_t mostAtOnce(const std::vector<const PlacedTone*>& byOffset);
// Adds the tone's samples that fall in the block starting at blockStart.
void addToneToBlock(std::span<std::int32_t> sums, std::uint64_t blockStart, const PlacedTone& tone);
void addToneToBlock(std::span<std::int64_t> sums, std::uint64_t blockStart, const PlacedTone& tone);

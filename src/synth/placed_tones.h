// Inside the renderer: the values the notes of one frequency share, and a tone's samples added
// into a block.
#pragma once

#include <limits>
#include <map>
#include <span>
#include <utility>
#include <vector>

#include "synth/partials.h"
#include "synth/placement.h"
#include "synth/vector_unit.h"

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
// The notes of one frequency share their finished 16-bit values before the release where that
// saves computing some, up to this many values over all frequencies (16 MiB), those that save the
// most for each value held first; the others are computed note by note, on as many threads.
inline constexpr std::size_t MaxSharedToneValues = (16u << 20) / sizeof(std::int16_t);

// The renderer names a tone by its place among the piece's tones, of which there are at most
// MaxRenderedTones.
using ToneIndex = std::uint32_t;
inline constexpr std::size_t MaxRenderedTones = std::numeric_limits<ToneIndex>::max();
static_assert(LargestNoteCapacity <= MaxRenderedTones);

using SharedKey = std::pair<std::uint64_t, std::uint64_t>;  // the bits of the step and of the amplitude
using SharedTable = std::map<SharedKey, SharedValues>;
static_assert(NoteAmplitude * MaxPeakGain <= 32767.0, "a finished attack or sustain value fits 16 bits");

// Computes the shared values of the frequencies chosen as above while memory lasts, on up to
// threads threads, into shared, empty before.
void shareValues(std::span<const PlacedTone> tones, SharedTable& shared, int threads = 1,
                 VectorUnit vectors = VectorUnit::Plain);
// The values the tone takes from shared, or none where it computes its own.
const SharedValues* sharedValuesOf(const SharedTable& shared, const PlacedTone& tone);
// The most of the tones that sound at one sample, of those named, sorted by offset.
std::size_t mostAtOnce(std::span<const PlacedTone> tones, const std::vector<ToneIndex>& byOffset);
// Adds the tone's samples that fall in the block starting at blockStart, the same on every unit,
// each of them computed.
void addToneToBlock(std::span<std::int32_t> sums, std::uint64_t blockStart, const PlacedTone& tone,
                    VectorUnit vectors = VectorUnit::Plain);
void addToneToBlock(std::span<std::int64_t> sums, std::uint64_t blockStart, const PlacedTone& tone,
                    VectorUnit vectors = VectorUnit::Plain);
// The same with the shared values given apart from the tone, and a tone of partials' setup made
// once for the note where given.
void addToneToBlock(std::span<std::int32_t> sums, std::uint64_t blockStart, const PlacedTone& tone,
                    const SharedValues* shared, const PartialSetup* partials, VectorUnit vectors);
void addToneToBlock(std::span<std::int64_t> sums, std::uint64_t blockStart, const PlacedTone& tone,
                    const SharedValues* shared, const PartialSetup* partials, VectorUnit vectors);

// A renderer written straight from the formulas, sharing no code with the product: the floor
// with rand() sample by sample, every note's envelope and partials computed directly, the sums
// kept in 64 bits and saturated once.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

struct ReferenceNote {
    std::uint32_t onset;     // ms
    std::uint32_t duration;  // ms
    double frequency;        // Hz
    int channel;
    double amplitude = 10000.0;  // the note's peak, its envelope's A
};

// The timbres, each a sum of partials: a sine; an organ pipe of eight harmonics; a plucked string
// of sixteen, each dying away. The last two rise over a few milliseconds and fall over a few more
// after the note's written end.
enum class ReferenceTone { Sine, Organ, Harpsichord };

struct ReferenceSound {
    int rate = 4000;  // samples per second
    ReferenceTone tone = ReferenceTone::Sine;
};

// The frequency of a note value under twelve offsets by pitch class, a stretch and a pitch standard.
double referenceFrequency(float noteValue, const std::array<float, 12>& offsets, float highSharp, float pitchStandard);
// The period in whole samples that sets a tone's envelope.
std::uint32_t referencePeriod(double frequency, int rate = 4000);
// How many of the tone's partials sound at this frequency: those below half the rate, and a sine's one always.
std::size_t referencePartialCount(double frequency, const ReferenceSound& sound);
// One tone's contribution at each of its samples: its n written ones, and a tone of partials'
// release after them.
std::vector<std::int64_t> referenceTone(double frequency, std::uint64_t n, const ReferenceSound& sound = {},
                                        double amplitude = 10000.0);
// The samples a tone of partials sounds on after a note's written end; 0 for a sine.
std::uint64_t referenceReleaseSamples(const ReferenceSound& sound);
// Every channel of the piece: floor, then every note added, each sample saturated to 16 bits;
// clipped, where given, receives by channel how many true sums lay outside 16 bits.
std::vector<std::vector<std::int16_t>> referenceChannels(const std::vector<ReferenceNote>& notes, int channelCount,
                                                         std::uint64_t samples, unsigned seed,
                                                         std::vector<std::uint64_t>* clipped = nullptr,
                                                         const ReferenceSound& sound = {});
// The WAV file holding those channels, header and interleaved frames.
std::string referenceWavBytes(const std::vector<std::vector<std::int16_t>>& channels, int rate = 4000);

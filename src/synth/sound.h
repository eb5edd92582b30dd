// How the notes sound: the sample rates, the timbres, the notes' amplitude, and the one rule that
// turns milliseconds into samples.
#pragma once

#include <array>
#include <cstdint>

inline constexpr int SampleRate = 4000;           // samples per second unless another rate is chosen
inline constexpr double NoteAmplitude = 10000.0;  // peak amplitude of every note at full gain

// The rates a piece can be rendered at: every formula holds at any whole number of samples per
// second in this range, the default the lowest.
struct SampleRateRange {
    int lowest;
    int highest;
};
inline constexpr SampleRateRange SampleRates{SampleRate, 96000};
// The usual rates among them, the default first, that the completion and the page offer.
inline constexpr std::array<int, 10> UsualSampleRates{4000, 8000, 11025, 16000, 22050, 32000, 44100, 48000, 88200, 96000};
static_assert(UsualSampleRates.front() == SampleRates.lowest && UsualSampleRates.back() == SampleRates.highest);

// The timbre a note sounds with: a sine, or a table of partials (synth/partials.h).
enum class Tone : unsigned char { Sine, Organ, Harpsichord };

// The most a gain may raise a note, found from the piece's own loudest sample: its amplitude
// stays within 16 bits.
inline constexpr double MaxPeakGain = 32767.0 / NoteAmplitude;

// How loud each note is against the others: all alike, or weighted by the ear's equal-loudness
// curve (synth/voicing.h), so that the bass sounds as present as the treble.
enum class Voicing : unsigned char { Flat, EqualLoudness };

// How the notes sound: the sample rate, the timbre, the voicing and the gain on every note's amplitude.
struct SoundSettings {
    int sampleRate = SampleRate;
    Tone tone = Tone::Sine;
    double gain = 1.0;  // at most 1, but for the gain a piece's loudest sample sets, at most MaxPeakGain
    Voicing voicing = Voicing::Flat;
};

// Every note's peak amplitude under the settings' gain.
inline double noteAmplitude(const SoundSettings& sound) { return NoteAmplitude * sound.gain; }

// The samples of a tone of partials' rise from a note's start and of its fall after the note's
// written end (synth/partials.h); none for a sine, whose envelope follows its period.
std::uint64_t attackSamples(Tone tone, int sampleRate);
std::uint64_t releaseSamples(Tone tone, int sampleRate);

// Sample floor(t × rate / 1000) is the first at or after t ms, so a note ending at t never shares
// a sample with one starting there: the samples before t ms.
inline std::uint64_t samplesBefore(std::uint64_t ms, int sampleRate) {
    return ms * static_cast<std::uint64_t>(sampleRate) / 1000;
}

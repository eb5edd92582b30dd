// How the notes sound: the sample rates, the timbres, the notes' amplitude, and the one rule that
// turns milliseconds into samples.
#pragma once

#include <array>
#include <cstdint>

inline constexpr int SampleRate = 4000;           // samples per second unless another rate is chosen
inline constexpr double NoteAmplitude = 10000.0;  // peak amplitude of every note at full gain

// The sample rates a run may choose, the default first.
inline constexpr std::array<int, 10> SampleRates{4000, 8000, 11025, 16000, 22050, 32000, 44100, 48000, 88200, 96000};
static_assert(SampleRates[0] == SampleRate);

// The timbre a note sounds with: a sine, or a table of partials (synth/partials.h).
enum class Tone : unsigned char { Sine, Organ, Harpsichord };

// The most a gain may raise a note, found from the piece's own loudest sample: its amplitude
// stays within 16 bits.
inline constexpr double MaxPeakGain = 32767.0 / NoteAmplitude;

// How the notes sound: the sample rate, the timbre and the gain on every note's amplitude.
struct SoundSettings {
    int sampleRate = SampleRate;
    Tone tone = Tone::Sine;
    double gain = 1.0;  // at most 1, but for the gain a piece's loudest sample sets, at most MaxPeakGain
};

// Every note's peak amplitude under the settings' gain.
inline double noteAmplitude(const SoundSettings& sound) { return NoteAmplitude * sound.gain; }

// Sample floor(t × rate / 1000) is the first at or after t ms, so a note ending at t never shares
// a sample with one starting there: the samples before t ms.
inline std::uint64_t samplesBefore(std::uint64_t ms, int sampleRate) {
    return ms * static_cast<std::uint64_t>(sampleRate) / 1000;
}

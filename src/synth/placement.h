// Notes placed in their channels: each note's pitch, period and step, and where its samples lie.
#pragma once

#include <cstdint>
#include <vector>

#include "notes/note_list.h"
#include "synth/sound.h"
#include "tuning/pitch.h"

// One note as it sounds: its pitch, and where its samples lie in its channel. A million notes are
// held at once: the fields are ordered so that none is padded, and what follows from the frequency
// and the rate (the step, the period) is worked out where it is needed.
struct PlacedTone {
    double cents;
    double frequency;      // Hz
    std::uint64_t offset;  // first sample in the channel
    std::uint64_t n;       // samples
    double amplitude = NoteAmplitude;
    int sampleRate = SampleRate;
    // A tone of partials: the samples of its rise, and those of its fall after the n written ones.
    std::uint32_t attack = 0;
    std::uint32_t release = 0;
    std::uint8_t channel = 0;
    Tone tone = Tone::Sine;
    std::uint8_t partials = 1;  // of the tone's partials, those that sound: below half the rate (a sine always)
};
// The sample after the tone's last.
std::uint64_t soundingEnd(const PlacedTone& tone);

// Converts and places every note, in file order, within totalSamples, a tone of partials' release
// included, its onset and length by samplesBefore, its amplitude as the voicing weighs it.
std::vector<PlacedTone> placeTones(const NoteList& noteList, const PitchRules& rules, std::uint64_t totalSamples,
                                   const SoundSettings& sound = {});
double angularStep(double frequency, int sampleRate);             // radians per sample: 2π·F / rate
std::uint32_t periodInSamples(double frequency, int sampleRate);  // rate / F truncated; 0 when F is not above 0
// The tone's radians per sample and its period in whole samples, the envelope's unit.
inline double stepOf(const PlacedTone& tone) { return angularStep(tone.frequency, tone.sampleRate); }
inline std::uint32_t periodOf(const PlacedTone& tone) { return periodInSamples(tone.frequency, tone.sampleRate); }

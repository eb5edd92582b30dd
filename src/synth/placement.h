// Notes placed in their channels: each note's pitch, period and step, and where its samples lie.
#pragma once

#include <cstdint>
#include <vector>

#include "notes/note_list.h"
#include "synth/sound.h"
#include "tuning/pitch.h"

struct SharedValues;  // finished values that the notes of one frequency share

// One note as it sounds: its pitch, and where its samples lie in its channel.
struct PlacedTone {
    double cents;
    double frequency;      // Hz
    std::uint32_t P;       // period in whole samples, the envelope's unit
    double step;           // radians per sample
    std::size_t channel;
    std::uint64_t offset;  // first sample in the channel
    std::uint64_t n;       // samples
    double amplitude = NoteAmplitude;
    Tone tone = Tone::Sine;
    std::uint32_t partials = 1;  // of the tone's partials, those that sound: below half the rate (a sine always)
    int sampleRate = SampleRate;
    const SharedValues* shared = nullptr;  // set by the renderer; none: every value is computed
    // A tone of partials: the samples of its rise, and those of its fall after the n written ones.
    std::uint64_t attack = 0;
    std::uint64_t release = 0;
};
// The sample after the tone's last.
std::uint64_t soundingEnd(const PlacedTone& tone);

// Converts and places every note, in file order, within totalSamples, a tone of partials' release
// included, its onset and length by samplesBefore, its amplitude as the voicing weighs it.
std::vector<PlacedTone> placeTones(const NoteList& noteList, const PitchRules& rules, std::uint64_t totalSamples,
                                   const SoundSettings& sound = {});
double angularStep(double frequency, int sampleRate);             // radians per sample: 2π·F / rate
std::uint32_t periodInSamples(double frequency, int sampleRate);  // rate / F truncated; 0 when F is not above 0

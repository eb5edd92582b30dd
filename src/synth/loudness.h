// How loud a piece can get, from the note list alone, and the gain that keeps it within 16 bits.
#pragma once

#include <cstddef>

#include "notes/note_list.h"
#include "synth/sound.h"

// The largest sum of note envelopes that can meet at one sample of one channel, in note
// amplitudes, from the note list alone: the same in every temperament, key and pitch standard.
struct LoudestMoment {
    double amplitudes = 0.0;
    std::size_t channel = 0;
};
LoudestMoment loudestMoment(const NoteList& noteList, float highSharp, int sampleRate, Tone tone = Tone::Sine);
// The factor on every note's amplitude that keeps each sum, floor included, within 16 bits; 1
// where nothing can clip, never more.
double automaticGain(const LoudestMoment& loudest);

// Equal-loudness voicing: each note's amplitude weighted by A-weighting, the curve of IEC 61672-1
// that follows how much weaker the ear hears low and very high sounds than those near 1 to 4 kHz.
#pragma once

#include <span>

#include "synth/placement.h"

// A-weighting's gain at f Hz, 1 at 1000 Hz, from the curve's defining frequencies.
double aWeighting(double frequency);

// The tones' amplitudes weighted so that every note reaches the same A-weighted level: each by the
// inverse of its sounding partials' A-weighted level, the curve held at its 20 Hz and 20 kHz values
// outside the range of hearing, and all by one factor that leaves the most weighted note at its
// amplitude. Notes without a sounding partial keep theirs.
void voiceEqualLoudness(std::span<PlacedTone> tones);

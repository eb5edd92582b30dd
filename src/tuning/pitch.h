// A note's pitch in cents under a temperament and octave stretch, and in Hz at a pitch standard.
#pragma once

#include "notes/note_list_contract.h"
#include "tuning/temperaments.h"

// The pitch standards a run may choose, A4 in Hz, both ends included.
inline constexpr double LowestPitchStandard = 220.0;
inline constexpr double HighestPitchStandard = 880.0;
// The octave stretches a run may choose lie strictly between -StretchBound and StretchBound cents
// per octave.
inline constexpr double StretchBound = 10.0;

// Everything that turns a note value into a frequency.
struct PitchRules {
    Temperament temperament;
    float highSharp = 0.0f;        // octave stretch, cents per octave, zero at A4
    float pitchStandard = 440.0f;  // Hz of A4
};

// Cents above note 0 of a MIDI note number; 0 outside 0 to 127.
double tune(int noteNumber, const Temperament& temperament, float highSharp);
// Hz of a pitch in cents; 0 for negative cents.
inline double f(double cents, float pitchStandard) { return centsToHz(cents, pitchStandard); }
// The cents a note value sounds at: a MIDI note number below 128 tuned, the value itself from 128 on.
double centsOf(float noteValue, const PitchRules& rules);

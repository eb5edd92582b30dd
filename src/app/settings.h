// The settings of one run, as the argument words leave them.
#pragma once

#include "tuning/pitch.h"

struct Settings {
    float pitchStandard = 440.0f;  // Hz of A4
    float highSharp = 0.0f;        // octave stretch, cents per octave
    float tempo = 1.0f;            // factor on every onset and duration; above 1 slower
    int referencePitch = 0;        // pitch class of the key, 0 = C
    int temperament = 0;           // row of Tunings, 0 = equal temperament
};

// The temperament laid on the key, with the stretch and the pitch standard.
PitchRules pitchRulesOf(const Settings& settings);
// The name of the temperament in force, as the summary and the output file show it.
const char* temperamentName(const Settings& settings);

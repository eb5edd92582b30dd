// The temperament --temperament names, laid in --key at --pitch-standard by the synthesiser's own
// tuning code, and every key's pitch as MIDI instruments and note lists take it.
#pragma once

#include <string>

#include "midi/mts_messages.h"
#include "tuning/temperament_choice.h"

struct ChosenTuning {
    TemperamentChoice choice;
    int key = 0;
    float pitchStandard = 440.0f;
    KeyCents cents{};      // as the synthesiser sounds each MIDI note: 6900 is A4 at the pitch standard
    KeyPitches pitches{};  // the same pitches with 6900 at 440 Hz, as instruments are tuned; NaN unmapped
};

// The temperament of that name, its Scala files read (the mapping's unless mapPath is null) and
// added to the inputs, laid in the key at the pitch standard; 0, or -1 with why set.
int chooseTuning(const char* name, const char* mapPath, int key, float pitchStandard, ChosenTuning& tuning,
                 InputFiles& inputs, std::string& why);
// Hz of the key, as the synthesiser computes it for the MIDI note; 0 for an unmapped key.
double keyHz(const ChosenTuning& tuning, int key);
// The key and pitch standard words a mapping from a .kbm file leaves without effect.
bool mappingFromFile(const ChosenTuning& tuning);

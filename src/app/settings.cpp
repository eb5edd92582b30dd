// The process-wide synthesis settings and their start values.
#include "velkaresonyth.h"

int TotalChannels = 1;
float PitchStandard = 440.0f;
float Tempo = 1.0f;
int MusicalTuning = 0;
float HighSharp = 0.0f;
int ReferencePitch = 0;

void resetSettings() {
    TotalChannels = 1;
    PitchStandard = 440.0f;
    Tempo = 1.0f;
    MusicalTuning = 0;
    HighSharp = 0.0f;
    ReferencePitch = 0;
    Tuning.fill(0.0f);
}

// The process-wide synthesis settings and their start values.
#include "velkaresonyth.h"

namespace {

constexpr int DefaultTotalChannels = 1;
constexpr float DefaultPitchStandard = 440.0f;
constexpr float DefaultTempo = 1.0f;
constexpr int DefaultMusicalTuning = 0;  // Equal temperament
constexpr float DefaultHighSharp = 0.0f;
constexpr int DefaultReferencePitch = 0;  // C

}  // namespace

int TotalChannels = DefaultTotalChannels;
float PitchStandard = DefaultPitchStandard;
float Tempo = DefaultTempo;
int MusicalTuning = DefaultMusicalTuning;
float HighSharp = DefaultHighSharp;
int ReferencePitch = DefaultReferencePitch;

void resetSettings() {
    TotalChannels = DefaultTotalChannels;
    PitchStandard = DefaultPitchStandard;
    Tempo = DefaultTempo;
    MusicalTuning = DefaultMusicalTuning;
    HighSharp = DefaultHighSharp;
    ReferencePitch = DefaultReferencePitch;
    Tuning.fill(0.0f);
}

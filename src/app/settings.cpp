// What the settings of a run make of the notes' pitches.
#include "app/settings.h"

PitchRules pitchRulesOf(const Settings& settings) {
    PitchRules rules;
    selectTuning(settings.temperament, settings.referencePitch, rules.temperament);
    if (settings.scale) rules.temperament.keys = keyCentsOf(*settings.scale, settings.referencePitch, settings.pitchStandard);
    rules.highSharp = settings.highSharp;
    rules.pitchStandard = settings.pitchStandard;
    return rules;
}

const char* temperamentName(const Settings& settings) {
    if (settings.scale) return settings.scale->name.c_str();
    return Tunings[static_cast<std::size_t>(settings.temperament)].name;
}

// Resolving --temperament through the tuning library, and the pitches at 440 Hz.
#include "companion/chosen_tuning.h"

#include <cmath>

#include "notes/note_list_contract.h"

int chooseTuning(const char* name, const char* mapPath, int key, float pitchStandard, ChosenTuning& tuning,
                 InputFiles& inputs, std::string& why) {
    tuning = {};
    if (chooseTemperament(name, mapPath == nullptr ? "" : mapPath, tuning.choice, inputs, why) != 0) return -1;
    tuning.key = key;
    tuning.pitchStandard = pitchStandard;
    tuning.cents = keyCentsOf(tuning.choice, tuning.key, tuning.pitchStandard);
    // Cents counted from A4 at the pitch standard move to cents from A4 at 440 Hz by this much.
    const double standardShift = 1200.0 * std::log2(static_cast<double>(tuning.pitchStandard) / 440.0);
    for (std::size_t key = 0; key < tuning.cents.size(); ++key) tuning.pitches[key] = tuning.cents[key] + standardShift;
    return 0;
}

double keyHz(const ChosenTuning& tuning, int key) {
    const double cents = tuning.cents[static_cast<std::size_t>(key)];
    return std::isnan(cents) ? 0.0 : centsToHz(cents, tuning.pitchStandard);
}

bool mappingFromFile(const ChosenTuning& tuning) { return tuning.choice.scale && tuning.choice.scale->mapFromFile; }

// What the settings of a run make of the notes' pitches.
#include "app/settings.h"

#include <cctype>

PitchRules pitchRulesOf(const Settings& settings) {
    PitchRules rules;
    selectTuning(settings.temperament, settings.referencePitch, rules.temperament);
    rules.highSharp = settings.highSharp;
    rules.pitchStandard = settings.pitchStandard;
    return rules;
}

const char* temperamentName(const Settings& settings) {
    return Tunings[static_cast<std::size_t>(settings.temperament)].name;
}

std::string temperamentNames(const Settings& settings) {
    std::string names;
    for (const Settings& render : settingsOfEachRender(settings)) names += (names.empty() ? "" : ", ") + std::string(temperamentName(render));
    return names;
}

namespace {

bool sameLetters(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (std::toupper(static_cast<unsigned char>(a[i])) != std::toupper(static_cast<unsigned char>(b[i]))) return false;
    }
    return true;
}

}  // namespace

// The one place where an entry of the list becomes a temperament.
bool applyComparedTemperament(std::string_view entry, Settings& settings) {
    for (std::size_t row = 0; row < Tunings.size(); ++row) {
        const std::string_view code = row == 0 ? "ET" : Tunings[row].code;
        if (!sameLetters(entry, code)) continue;
        settings.temperament = static_cast<int>(row);
        return true;
    }
    return false;
}

std::vector<Settings> settingsOfEachRender(const Settings& settings) {
    if (settings.compared.empty()) return {settings};
    std::vector<Settings> renders;
    for (const std::string& entry : settings.compared) {
        Settings render = settings;
        applyComparedTemperament(entry, render);
        renders.push_back(std::move(render));
    }
    return renders;
}

// What the settings of a run make of the notes' pitches.
#include "app/settings.h"

#include <algorithm>
#include <cctype>
#include <thread>

#include "synth/work_threads.h"

#ifdef __linux__
#include <sched.h>
#endif

namespace {

// The cores this process may run on, which under a CPU mask can be fewer than the machine has.
int availableCores() {
    // Where no thread can start, the answer is 1, and the machine is not asked.
    if (!ThreadsCanStart) return 1;
#ifdef __linux__
    cpu_set_t set;
    CPU_ZERO(&set);
    // Process id 0 means the caller; if the mask cannot be read, the count below stands in.
    if (sched_getaffinity(0, sizeof set, &set) == 0) return CPU_COUNT(&set);
#endif
    // This may be 0 when the count is unknown; renderingThreads raises it to 1.
    return static_cast<int>(std::thread::hardware_concurrency());
}

}  // namespace

PitchRules pitchRulesOf(const Settings& settings) {
    PitchRules rules;
    selectTuning(settings.temperament, settings.referencePitch, rules.temperament);
    // Assigned after selectTuning, so that a scale's keys take the place of the row's.
    if (settings.scale) rules.temperament.keys = keyCentsOf(*settings.scale, settings.referencePitch, settings.pitchStandard);
    rules.highSharp = settings.highSharp;
    rules.pitchStandard = settings.pitchStandard;
    return rules;
}

const char* temperamentName(const Settings& settings) {
    // The pointer is into the settings' own scale, so it must not outlive them or a change of
    // scale.
    if (settings.scale) return settings.scale->name.c_str();
    return Tunings[static_cast<std::size_t>(settings.temperament)].name;
}

std::string temperamentNames(const Settings& settings) {
    std::string names;
    for (const Settings& render : settingsOfEachRender(settings)) {
        names += (names.empty() ? "" : ", ") + std::string(temperamentName(render));
    }
    return names;
}

bool isEqualTemperamentEntry(std::string_view entry) {
    // The size is tested first, so both characters exist; the casts keep a negative char out of
    // toupper.
    return entry.size() == 2 && std::toupper(static_cast<unsigned char>(entry[0])) == 'E' &&
           std::toupper(static_cast<unsigned char>(entry[1])) == 'T';
}

std::vector<Settings> settingsOfEachRender(const Settings& settings) {
    if (settings.comparedChoices.empty()) return {settings};
    std::vector<Settings> renders;
    for (const TemperamentChoice& choice : settings.comparedChoices) {
        // The copy keeps comparedChoices, so a render passed back in here would yield the whole
        // list again.
        Settings render = settings;
        render.temperament = choice.row;
        // Overwritten along with the row, because a scale left from the words would win over it.
        render.scale = choice.scale;
        renders.push_back(std::move(render));
    }
    return renders;
}

bool writesStandardOutput(const Settings& settings) { return settings.outputPath == "-"; }

bool writesIntervalFile(const Settings& settings) { return settings.intervals && !settings.intervalsPath.empty(); }

int renderingThreads(const Settings& settings) {
    if (settings.threads > 0) return settings.threads;
    // Only the detected count is clamped: 0 gives 1, and 2000 gives 1024.
    return std::clamp(availableCores(), 1, MaxThreads);
}

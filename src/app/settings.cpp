// What the settings of a run make of the notes' pitches.
#include "app/settings.h"

#include <algorithm>
#include <thread>

#ifdef __linux__
#include <sched.h>
#endif

namespace {

// The cores this process may run on, which under a CPU mask can be fewer than the machine has.
int availableCores() {
#ifdef __linux__
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0) return CPU_COUNT(&set);
#endif
    return static_cast<int>(std::thread::hardware_concurrency());
}

}  // namespace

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

int renderingThreads(const Settings& settings) {
    if (settings.threads > 0) return settings.threads;
    return std::clamp(availableCores(), 1, MaxThreads);
}

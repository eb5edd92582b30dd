// Prints every temperament as the tuning code lays it on C, for the documents made from it.
#include <cstdio>

#include "tuning/pitch.h"
#include "tuning/temperament_library.h"

namespace {

// One line per temperament of the library: "library", its name, its description, its title, its
// construction in words, its source, the step each pitch class C to B sounds (comma-separated),
// then every step of its scale up to the octave, in cents, or as "cents=n/d" where the
// construction makes it an exact ratio.
void printLibrary() {
    for (const LibraryTemperament& temperament : TemperamentLibrary) {
        std::printf("library\t%s\t%s\t%s\t%s\t%s\t", temperament.name, describeTemperament(temperament).c_str(),
                    temperament.title, describeConstruction(temperament).c_str(), temperament.source);
        const std::array<int, 12> degrees = keyDegrees(temperament);
        for (std::size_t p = 0; p < degrees.size(); ++p) std::printf("%s%d", p == 0 ? "" : ",", degrees[p]);
        const std::vector<double> steps = scaleSteps(temperament);
        for (std::size_t k = 0; k < steps.size(); ++k) {
            std::printf("\t%.9f", steps[k]);
            if (const std::optional<Ratio> ratio = stepRatio(temperament, static_cast<int>(k) + 1)) {
                std::printf("=%llu/%llu", static_cast<unsigned long long>(ratio->numerator),
                            static_cast<unsigned long long>(ratio->denominator));
            }
        }
        std::printf("\n");
    }
}

}  // namespace

// A header line, then one line per row: its index, its name, its code and the cents of notes 60
// to 71 (C4 to B4) in key C at the default pitch standard, tab-separated; then the library.
int main() {
    const PitchRules standard;
    std::printf("# row\tname\tcode\tcents of C4 to B4 in key C, A4 at %.6f Hz\n",
                f(tune(69, standard.temperament, 0.0f), standard.pitchStandard));
    for (int row = 0; row < static_cast<int>(Tunings.size()); ++row) {
        Temperament temperament;
        selectTuning(row, 0, temperament);
        const TuningEntry& entry = Tunings[static_cast<std::size_t>(row)];
        std::printf("%d\t%s\t%s", row, entry.name, entry.code[0] == '\0' ? "-" : entry.code);
        for (int note = 60; note < 72; ++note) std::printf("\t%.9f", tune(note, temperament, 0.0f));
        std::printf("\n");
    }
    printLibrary();
    return std::fflush(stdout) == 0 ? 0 : 1;
}

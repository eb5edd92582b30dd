// Prints every temperament as the tuning code lays it on C, for the documents made from it.
#include <cstdio>

#include "tuning/pitch.h"

// A header line, then one line per row: its index, its name, its code and the cents of notes 60
// to 71 (C4 to B4) in key C at the default pitch standard, tab-separated.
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
    return std::fflush(stdout) == 0 ? 0 : 1;
}

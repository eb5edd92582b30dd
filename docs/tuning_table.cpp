// Prints every temperament as the tuning code lays it on C, for the documents made from it.
#include <cstdio>

#include "velkaresonyth.h"

// A header line, then one line per row: its index, its name and the cents of notes 60 to 71 (C4
// to B4) in key C at the default pitch standard, tab-separated.
int main() {
    selectTuning(0, 0);
    std::printf("# row\tname\tcents of C4 to B4 in key C, A4 at %.6f Hz\n", f(tune(69)));
    for (int row = 0; row < static_cast<int>(Tunings.size()); ++row) {
        selectTuning(row, 0);
        std::printf("%d\t%s", row, Tunings[static_cast<std::size_t>(row)].name);
        for (int note = 60; note < 72; ++note) std::printf("\t%.9f", tune(note));
        std::printf("\n");
    }
    return std::fflush(stdout) == 0 ? 0 : 1;
}

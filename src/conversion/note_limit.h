// What to tell a user whose selection holds more notes than a note list does.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "midi/note_selection.h"

struct LimitAdvice {
    std::uint32_t firstLeftOutMs = 0;     // onset of the first note past the capacity
    bool suggestTo = false;
    std::uint64_t toUs = 0;               // a --to, in file time, that fits
    std::vector<int> fittingTracks;       // track indices that fit together
};

// For more notes than the capacity: selected.notes holds at least capacity + 1.
LimitAdvice adviseOnLimit(const SelectedNotes& selected, std::uint64_t fromUs, std::size_t capacity);

// What to tell a user whose selection holds more notes than a note list does.
#include "conversion/note_limit.h"

namespace {

constexpr std::uint64_t SuggestionStepUs = 100000;  // a --to suggested in tenths of a second

}  // namespace

LimitAdvice adviseOnLimit(const SelectedNotes& selected, std::uint64_t fromUs, std::size_t capacity) {
    LimitAdvice advice;
    if (selected.total <= capacity || selected.notes.size() <= capacity) return advice;
    // The first note left out may have started up to 0.5 ms before its rounded onset.
    advice.firstLeftOutMs = selected.notes[capacity].onsetMs;
    const std::uint64_t earliestStartUs = fromUs + std::uint64_t{advice.firstLeftOutMs} * 1000;
    if (earliestStartUs >= 500) {
        advice.toUs = (earliestStartUs - 500) / SuggestionStepUs * SuggestionStepUs;
        advice.suggestTo = advice.toUs > fromUs;
    }
    std::uint64_t fitting = 0;
    for (std::size_t t = 0; t < selected.perTrack.size(); ++t) {
        const std::uint64_t notes = selected.perTrack[t];
        if (notes == 0 || fitting + notes > capacity) continue;
        fitting += notes;
        advice.fittingTracks.push_back(static_cast<int>(t));
    }
    return advice;
}

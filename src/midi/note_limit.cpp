// What to tell a user whose selection holds more notes than a note list does.
#include "midi/midi.h"

namespace {

constexpr std::uint64_t SuggestionStepUs = 100000;  // a --to suggested in tenths of a second

}  // namespace

LimitAdvice adviseOnLimit(std::span<const OutputNote> notes, std::size_t trackCount, std::uint64_t fromUs,
                          std::size_t capacity) {
    LimitAdvice advice;
    advice.perTrack.assign(trackCount, 0);
    for (const OutputNote& note : notes) {
        if (note.track < trackCount) ++advice.perTrack[note.track];
    }
    if (notes.size() <= capacity) return advice;
    // The first note left out may have started up to 0.5 ms before its rounded onset.
    advice.firstLeftOutMs = notes[capacity].onsetMs;
    const std::uint64_t earliestStartUs = fromUs + std::uint64_t{advice.firstLeftOutMs} * 1000;
    if (earliestStartUs >= 500) {
        advice.toUs = (earliestStartUs - 500) / SuggestionStepUs * SuggestionStepUs;
        advice.suggestTo = advice.toUs > fromUs;
    }
    std::uint64_t fitting = 0;
    for (std::size_t t = 0; t < trackCount; ++t) {
        if (advice.perTrack[t] == 0 || fitting + advice.perTrack[t] > capacity) continue;
        fitting += advice.perTrack[t];
        advice.fittingTracks.push_back(static_cast<int>(t));
    }
    return advice;
}

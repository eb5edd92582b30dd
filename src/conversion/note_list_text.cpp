// The note list the synthesiser reads: "onset note duration" per line, right channel negative.
#include <cstdio>

#include "conversion/note_list_text.h"

std::string formatNoteList(std::span<const OutputNote> notes) {
    std::string text;
    std::array<char, 96> line{};
    for (const OutputNote& note : notes) {
        // The sign is text, not a negated pitch, so key 0 on the right still shows its channel, as
        // "-0".
        const char* sign = note.right ? "-" : "";
        // A right-channel key 60 with onset 1500 and duration 250 becomes "1500 -60 250".
        const int length = note.inCents ? std::snprintf(line.data(), line.size(), "%u %s%.*f %u\n", note.onsetMs, sign,
                                                        CentsDecimals, note.pitch, note.durationMs)
                                        : std::snprintf(line.data(), line.size(), "%u %s%d %u\n", note.onsetMs, sign,
                                                        static_cast<int>(note.pitch), note.durationMs);
        // snprintf returns the length the whole line needs, so that must stay below the 96 bytes
        // of the buffer.
        text.append(line.data(), static_cast<std::size_t>(length));
    }
    return text;
}

// The note list the synthesiser reads: "onset note duration" per line, right channel negative.
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "midi/midi.h"

namespace {

// A retuned note's cents are written with three decimals.
constexpr const char* CentsLineFormat = "%u %s%.3f %u\n";
constexpr const char* CentsFormat = "%.3f";
constexpr double CentsScale = 1000.0;

}  // namespace

// The thousandths nearest to the cents, as printing rounds them; where the product's one rounding
// leaves them too near a half for certain, from the printed text itself.
double printedCents(double cents) {
    const double thousandths = cents * CentsScale;
    const double nearest = std::nearbyint(thousandths);
    if (std::fabs(thousandths) < 0x1p40 && std::fabs(std::fabs(thousandths - nearest) - 0.5) > 1e-3) {
        return nearest / CentsScale;
    }
    std::array<char, 64> text{};
    std::snprintf(text.data(), text.size(), CentsFormat, cents);
    return std::strtod(text.data(), nullptr);
}

std::string formatNoteList(std::span<const OutputNote> notes, bool cents) {
    std::string text;
    std::array<char, 96> line{};
    for (const OutputNote& note : notes) {
        const char* sign = note.right ? "-" : "";
        const int length = cents ? std::snprintf(line.data(), line.size(), CentsLineFormat, note.onsetMs, sign,
                                                 note.pitch, note.durationMs)
                                 : std::snprintf(line.data(), line.size(), "%u %s%d %u\n", note.onsetMs, sign,
                                                 static_cast<int>(note.pitch), note.durationMs);
        text.append(line.data(), static_cast<std::size_t>(length));
    }
    return text;
}

// The table of intervals, its CSV form and the verdict lines.
#include "app/interval_report.h"

#include <algorithm>
#include <array>
#include <cinttypes>
#include <cmath>
#include <cstdio>

namespace {

// The value to so many places, with a sign when asked; a value that shows as zero shows without one.
std::string decimals(double value, int places, bool sign) {
    // The largest double has 309 digits before its point, so with a sign, the point and the one or
    // two places asked for in this file the text stays well under 400.
    std::array<char, 400> text{};  // room for any double's digits
    const int length = std::snprintf(text.data(), text.size(), "%.*f", places, value);
    // snprintf returns a negative number on failure and the untruncated length when the text does
    // not fit. The clamp turns the first into an empty string and keeps the second inside the
    // buffer.
    std::string shown(text.data(), static_cast<std::size_t>(std::clamp(length, 0, static_cast<int>(text.size()) - 1)));
    // Only minus, zeros and a point means the value rounded to zero. So -0.004 to two places is
    // printed as "-0.00" and returned as "0.00", with no plus even when a sign is asked.
    if (!shown.empty() && shown.find_first_not_of("-0.") == std::string::npos) return shown.substr(shown.find_first_not_of('-'));
    return sign && !shown.empty() && shown.front() != '-' ? "+" + shown : shown;
}

// When compoundRatio yields no single fraction, the simple ratio and the octave count stand side
// by side: 3/2 with 12 octaves reads "3/2 + 12 octaves".
std::string ratioText(const NearestJust& just) {
    if (const std::optional<JustRatio> ratio = compoundRatio(just)) {
        return std::to_string(ratio->a) + "/" + std::to_string(ratio->b);
    }
    return std::to_string(just.simple.a) + "/" + std::to_string(just.simple.b) + " + " + std::to_string(just.octaves) +
           " octaves";
}

// A note of the span by its name and its cents.
struct SpanNote {
    std::string name;
    double cents;
};

// The result runs parallel to span.notes, and a pair's lower and upper index it, not the whole
// note list. The numbers in span.notes index both noteList.notes and tones, so those two must keep
// the same order and cover the same notes.
std::vector<SpanNote> notesOf(const SpanReading& span, const NoteList& noteList, std::span<const PlacedTone> tones) {
    std::vector<SpanNote> notes;
    for (const std::size_t i : span.notes) notes.push_back({noteName(noteList.notes[i].note, tones[i].cents), tones[i].cents});
    return notes;
}

// Strength counts as an amplitude: 1 gives 0 dB, 0.5 about -6.0 dB, and 0 minus infinity.
double decibelsOf(double strength) { return 20.0 * std::log10(strength); }

std::string beatText(const Beat& beat) {
    const std::string partials = "p " + std::to_string(beat.p) + ", q " + std::to_string(beat.q);
    switch (beat.kind) {
    case BeatKind::Beats:
        return "beats " + decimals(beat.hz, 2, false) + " Hz  (" + partials + ", " + decimals(decibelsOf(beat.strength), 1, true) +
               " dB)";
    case BeatKind::Still: return "no beat  (" + partials + ")";
    case BeatKind::SinesApart: return "sines beat only near unison";
    case BeatKind::PartialsApart: return "no partials meet";
    }
    return {};
}

// Indexed by the number of a BeatKind, so the order here must follow that enum.
constexpr std::array<const char*, 4> BeatWords{"beats", "still", "sines apart", "partials apart"};

// Indexed by the number of a verdict's kind. A name too few would still compile and leave a null
// pointer at the end.
constexpr std::array<const char*, VerdictKindCount> KindNames{"major thirds", "minor thirds", "fifths", "sixths"};

// A field of the CSV, quoted where it holds a comma, a quote or a line break.
std::string csvField(const std::string& text) {
    if (text.find_first_of(",\"\r\n") == std::string::npos) return text;
    std::string quoted = "\"";
    // Inside a quoted field a quote is written twice, so a"b becomes "a""b".
    for (const char c : text) quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
    return quoted + "\"";
}

}  // namespace

void PrintIntervalHeading(const char* temperament) { std::printf("\n Intervals in %s\n", temperament); }

void PrintIntervalSpans(const NoteList& noteList, std::span<const PlacedTone> tones, std::span<const SpanReading> spans) {
    for (const SpanReading& span : spans) {
        const std::vector<SpanNote> notes = notesOf(span, noteList, tones);
        std::printf(" %8" PRIu64 " - %8" PRIu64 " ms ", span.startMs, span.endMs);
        for (const SpanNote& note : notes) std::printf("  %s (%.2f)", note.name.c_str(), note.cents);
        std::printf("\n");
        for (const PairReading& pair : span.pairs) {
            // The line names the lower note first, then the upper, from the notes already named
            // for this span.
            const std::string names = notes[pair.lower].name + "-" + notes[pair.upper].name;
            std::printf("     %-9s %8.2f c  %-6s %7s c  %s\n", names.c_str(), pair.cents, ratioText(pair.just).c_str(),
                        decimals(pair.deviation, 2, true).c_str(), beatText(pair.beat).c_str());
        }
    }
}

void PrintVerdict(const char* temperament, std::span<const KindVerdict> verdict, Tone tone) {
    if (verdict.empty()) {
        std::printf("\n Verdict on %s: no thirds, fifths or sixths sound together\n", temperament);
        return;
    }
    std::printf("\n Verdict on %s\n   %-14s %12s %12s %12s\n", temperament, "", "deviation", "either way", "beats");
    for (const KindVerdict& kind : verdict) {
        // This text stays when the kind has no mean beat; the tone decides which reason is given.
        std::string beats = tone == Tone::Sine ? "none (sines)" : "none meet";
        if (kind.meanBeatHz) beats = decimals(*kind.meanBeatHz, 2, false) + " Hz";
        std::printf("   %-14s %10s c %10s c %12s\n", KindNames[static_cast<std::size_t>(kind.kind)],
                    decimals(kind.meanDeviation, 2, true).c_str(), decimals(kind.meanDistance, 2, false).c_str(),
                    beats.c_str());
    }
}

// Sixteen columns, in the order in which intervalCsvRows writes its fields; a change to one needs
// the same change in the other.
std::string intervalCsvHeader() {
    return "temperament,start_ms,end_ms,notes,lower,lower_cents,upper,upper_cents,interval_cents,just,deviation_cents,"
           "beat,beat_hz,p,q,strength_db\n";
}

// The rows carry no header, and each begins with the temperament. A span without pairs adds no
// row.
std::string intervalCsvRows(const char* temperament, const NoteList& noteList, std::span<const PlacedTone> tones,
                            std::span<const SpanReading> spans) {
    std::string rows;
    for (const SpanReading& span : spans) {
        const std::vector<SpanNote> notes = notesOf(span, noteList, tones);
        std::string chord;
        // Spaces between the names keep the chord within one CSV field.
        for (const SpanNote& note : notes) chord += (chord.empty() ? "" : " ") + note.name;
        // These four fields are the same for each pair of the span, so they are built once.
        const std::string spanFields = csvField(temperament) + "," + std::to_string(span.startMs) + "," +
                                       std::to_string(span.endMs) + "," + chord;
        for (const PairReading& pair : span.pairs) {
            const SpanNote& lower = notes[pair.lower];
            const SpanNote& upper = notes[pair.upper];
            const Beat& beat = pair.beat;
            // Only these two kinds have partials that meet, and so a p, a q and a strength to
            // show.
            const bool meet = beat.kind == BeatKind::Beats || beat.kind == BeatKind::Still;
            rows += spanFields + "," + lower.name + "," + decimals(lower.cents, 2, false) + "," + upper.name + "," +
                    decimals(upper.cents, 2, false) + "," + decimals(pair.cents, 2, false) + "," + ratioText(pair.just) +
                    "," + decimals(pair.deviation, 2, false) + "," + BeatWords[static_cast<std::size_t>(beat.kind)] + ",";
            if (meet) {
                rows += decimals(beat.hz, 2, false) + "," + std::to_string(beat.p) + "," + std::to_string(beat.q) + "," +
                        decimals(decibelsOf(beat.strength), 1, false);
            } else {
                // Three commas, after the one that follows the beat's word, leave beat_hz, p, q
                // and strength_db empty and keep the row at sixteen columns.
                rows += ",,,";
            }
            rows += "\n";
        }
    }
    return rows;
}

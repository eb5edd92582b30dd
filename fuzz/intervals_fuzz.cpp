// The interval analysis on arbitrary note lists, in a tone and at a rate the first byte chooses:
// the spans, the pairs, the beats and the verdict keep their guarantees, and the table and its
// CSV form are written for every input.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "app/interval_report.h"
#include "notes/note_list.h"
#include "synth/render.h"
#include "tuning/pitch.h"

namespace {

void require(bool holds) {
    if (!holds) std::abort();
}

// The widest gap between neighbours of the just table is 9/5 over 5/3, 133.24 cents: no size
// lies more than half of it from the nearest.
constexpr double FarthestFromJust = 66.62;

// The pair's lower and upper are positions in span.notes, whose entries in turn index tones. The
// exact comparisons hold only if the reading stores these very differences, unrounded.
void checkPair(const PairReading& pair, const SpanReading& span, std::span<const PlacedTone> tones) {
    require(pair.lower < pair.upper && pair.upper < span.notes.size());
    const PlacedTone& low = tones[span.notes[pair.lower]];
    const PlacedTone& high = tones[span.notes[pair.upper]];
    require(pair.cents == high.cents - low.cents && pair.cents >= 0.0);
    require(pair.deviation == pair.cents - pair.just.cents);
    require(std::fabs(pair.deviation) <= FarthestFromJust);
    const Beat& beat = pair.beat;
    const bool meet = beat.kind == BeatKind::Beats || beat.kind == BeatKind::Still;
    if (meet) {
        require(beat.p >= 1 && beat.p <= low.partials && beat.q >= 1 && beat.q <= high.partials);
        // The gap in cents between partial p of the lower tone and partial q of the upper. For 200
        // and 300 Hz with p = 3 and q = 2 both partials lie at 600 Hz, so the gap is 0.
        require(std::fabs(1200.0 * std::log2(beat.p * low.frequency / (beat.q * high.frequency))) < NearlyCoincidentCents);
        require((beat.kind == BeatKind::Still) == (beat.hz < StillBelowHz));
        require(beat.strength >= 0.0 && beat.strength <= 1.0);
    } else {
        // The lower tone's timbre speaks for both, as one sound setting places the whole list.
        require(beat.kind == (low.tone == Tone::Sine ? BeatKind::SinesApart : BeatKind::PartialsApart));
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // Being static, this reopens stdout once per process, and every later input prints to the same
    // null device.
    static const bool quiet = std::freopen("/dev/null", "w", stdout) != nullptr;
    require(quiet);
    if (size == 0) return 0;
    // A first byte of 37 gives tone 37 / 16 % 3 = 2 here and tuning row 37 % 12 = 1 below.
    const SoundSettings sound{UsualSampleRates[data[0] % UsualSampleRates.size()], static_cast<Tone>(data[0] / 16 % 3)};
    std::vector<std::uint8_t> bytes(data + 1, data + size);
    std::FILE* stream = fmemopen(bytes.data(), bytes.size(), "r");
    const NoteReading reading = readNoteList(stream, 1.0f);
    std::fclose(stream);
    const NoteList& list = reading.list;
    PitchRules rules;
    selectTuning(data[0] % 12, data[size - 1] % 12, rules.temperament);
    const std::vector<PlacedTone> tones = placeTones(list, rules, pieceSize(list, sound).samples, sound);
    const std::vector<SpanReading> spans = readIntervals(list, tones);
    std::uint64_t end = 0;
    for (const SpanReading& span : spans) {
        // Spans come in time order and may touch but not overlap.
        require(span.startMs >= end && span.endMs > span.startMs && span.endMs <= list.endTime);
        end = span.endMs;
        require(span.notes.size() >= 2);
        // Each unordered pair appears once: four notes make 4 * 3 / 2 = 6 pairs.
        require(span.pairs.size() == span.notes.size() * (span.notes.size() - 1) / 2);
        for (std::size_t i = 0; i < span.notes.size(); ++i) {
            const NoteEvent& note = list.notes[span.notes[i]];
            // Every note sounds through the whole span. The sum is taken in 64 bits so that a late
            // onset plus a long duration cannot wrap.
            require(note.onset <= span.startMs && std::uint64_t{note.onset} + note.duration >= span.endMs);
            // Equal pitches may stand side by side. This order is what keeps the cents in
            // checkPair from going negative.
            if (i > 0) require(tones[span.notes[i - 1]].cents <= tones[span.notes[i]].cents);
        }
        for (const PairReading& pair : span.pairs) checkPair(pair, span, tones);
    }
    for (const KindVerdict& kind : verdictOf(spans)) {
        require(kind.kind != IntervalKind::Other);
        // Deviations of +10 and -4 average 3, their distances 7. The small allowance covers
        // rounding in the means.
        require(std::fabs(kind.meanDeviation) <= kind.meanDistance + 1e-9 && kind.meanDistance <= FarthestFromJust + 1e-9);
        require(!kind.meanBeatHz || (std::isfinite(*kind.meanBeatHz) && *kind.meanBeatHz >= 0.0));
    }
    PrintIntervalHeading("fuzzed");
    PrintIntervalSpans(list, tones, spans);
    const std::string csv = intervalCsvRows("fuzzed", list, tones, spans);
    std::size_t rows = 0;
    for (const SpanReading& span : spans) rows += span.pairs.size();
    // One line per pair and no heading line, so spans of four and two notes give 6 + 1 = 7 rows.
    require(static_cast<std::size_t>(std::count(csv.begin(), csv.end(), '\n')) == rows);
    return 0;
}

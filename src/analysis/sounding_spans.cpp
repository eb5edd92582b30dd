// The spans in which the same notes sound together, and every pair of notes in each.
#include <algorithm>
#include <array>
#include <cmath>

#include "analysis/intervals.h"
#include "numeric/conversions.h"

namespace {

// Requiring a duration above 0 puts a note's end strictly after its start, and readIntervals
// relies on that to find the note when it erases it. NaN fails the comparison with 0, while
// infinity needs the isfinite test.
bool sounds(const NoteEvent& note, const PlacedTone& tone) {
    return note.duration > 0 && tone.frequency > 0.0 && std::isfinite(tone.frequency) && tone.partials > 0;
}

// A note starting or ending at a time, in ms.
struct Change {
    std::uint64_t ms;
    std::size_t note;
    bool starts;
};

// Two changes for each sounding note, its start and its end; a note without a matching entry in
// tones is passed over.
std::vector<Change> changesOf(const NoteList& noteList, std::span<const PlacedTone> tones) {
    std::vector<Change> changes;
    for (std::size_t i = 0; i < noteList.notes.size() && i < tones.size(); ++i) {
        const NoteEvent& note = noteList.notes[i];
        if (!sounds(note, tones[i])) continue;
        changes.push_back({note.onset, i, true});
        // The sum is taken in 64 bits, so a late onset plus a long duration does not wrap at a
        // narrower width.
        changes.push_back({std::uint64_t{note.onset} + note.duration, i, false});
    }
    // Changes at the same ms come out in no fixed order, which does no harm: readIntervals applies
    // all of them before it looks at what sounds.
    std::sort(changes.begin(), changes.end(), [](const Change& x, const Change& y) { return x.ms < y.ms; });
    return changes;
}


void readPairs(SpanReading& span, const NoteList& noteList, std::span<const PlacedTone> tones) {
    // The notes arrive in index order and the sort is stable, so notes of equal pitch stay in that
    // order.
    std::stable_sort(span.notes.begin(), span.notes.end(),
                     [&tones](std::size_t x, std::size_t y) { return tones[x].cents < tones[y].cents; });
    // Every note in the span started at or before startMs, so the unsigned difference cannot wrap.
    const auto secondsSounding = [&](std::size_t note) {
        return static_cast<double>(span.startMs - noteList.notes[note].onset) / 1000.0;
    };
    for (std::size_t lower = 0; lower < span.notes.size(); ++lower) {
        for (std::size_t upper = lower + 1; upper < span.notes.size(); ++upper) {
            const PlacedTone& low = tones[span.notes[lower]];
            const PlacedTone& high = tones[span.notes[upper]];
            const double cents = high.cents - low.cents;
            const NearestJust just = nearestJustInterval(cents);
            // A pair 400 cents apart is nearest to 5/4, about 386.3 cents, so its deviation is
            // about +13.7: wide of pure.
            span.pairs.push_back({lower, upper, cents, just, cents - just.cents,
                                  coincidentPartials(low, high, secondsSounding(span.notes[lower]),
                                                     secondsSounding(span.notes[upper]))});
        }
    }
}

constexpr std::array<const char*, 12> PitchClassNames{"C", "C#", "D", "Eb", "E", "F", "F#", "G", "G#", "A", "Bb", "B"};

}  // namespace

// The notes between consecutive changes, while two or more sound. Every change alters the notes
// that sound, as no note ends where it starts, so each stretch is a span of its own.
void readIntervals(const NoteList& noteList, std::span<const PlacedTone> tones, const SpanSeen& seen) {
    const std::vector<Change> changes = changesOf(noteList, tones);
    // Kept in index order so that lower_bound gives both the place to insert a note and the place
    // of one to erase.
    std::vector<std::size_t> sounding;  // ascending
    // The inner loop moves k past every change at one time, so the outer loop has no step of its
    // own.
    for (std::size_t k = 0; k < changes.size();) {
        const std::uint64_t start = changes[k].ms;
        for (; k < changes.size() && changes[k].ms == start; ++k) {
            const auto at = std::lower_bound(sounding.begin(), sounding.end(), changes[k].note);
            if (changes[k].starts) {
                sounding.insert(at, changes[k].note);
            } else {
                sounding.erase(at);
            }
        }
        // A span needs a next change to end at. Notes sounding 0 to 1000 and 500 to 1500 give one
        // span, 500 to 1000, because a single note sounds on either side of it.
        if (sounding.size() < 2 || k == changes.size()) continue;
        SpanReading span{start, changes[k].ms, sounding, {}};
        readPairs(span, noteList, tones);
        seen(span);
    }
}

std::vector<SpanReading> readIntervals(const NoteList& noteList, std::span<const PlacedTone> tones) {
    std::vector<SpanReading> spans;
    readIntervals(noteList, tones, [&spans](const SpanReading& span) { spans.push_back(span); });
    return spans;
}

std::string noteName(float noteValue, double cents) {
    const double semitones = isMidiNoteNumber(noteValue) ? std::trunc(static_cast<double>(noteValue)) : std::round(cents / 100.0);
    // Clamping at 0 keeps the index into the names from going negative. 6000 cents give n = 60: 60
    // % 12 = 0 is C and 60 / 12 - 1 = 4 the octave; anything below note 0 is named C-1.
    const std::int32_t n = std::max(0, truncateToInt32(semitones));
    return PitchClassNames[static_cast<std::size_t>(n % 12)] + std::to_string(n / 12 - 1);
}

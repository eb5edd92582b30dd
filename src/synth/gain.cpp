// How loud a piece can get: the largest sum of note envelopes that can meet at one sample, from
// the note list alone, and the gain that keeps every sample within 16 bits.
#include <algorithm>
#include <cmath>

#include "synth/envelope.h"
#include "synth/floor.h"
#include "synth/loudness.h"
#include "synth/placement.h"

namespace {

// The lowest and highest offset each pitch class takes in any temperament laid on any key.
struct OffsetRange {
    std::array<float, 12> lowest{};
    std::array<float, 12> highest{};
};

OffsetRange offsetsInAnyTemperament() {
    OffsetRange range;
    range.lowest.fill(0.0f);
    range.highest.fill(0.0f);
    for (std::size_t row = 0; row < Tunings.size(); ++row) {
        for (int key = 0; key < 12; ++key) {
            Temperament temperament;
            selectTuning(static_cast<int>(row), key, temperament);
            for (std::size_t p = 0; p < 12; ++p) {
                range.lowest[p] = std::min(range.lowest[p], temperament.offsets[p]);
                range.highest[p] = std::max(range.highest[p], temperament.offsets[p]);
            }
        }
    }
    return range;
}

// The envelope's peak in note amplitudes: 1 where the sustain reaches full amplitude, up to 2 where
// a short note's release begins inside its attack, below 1 where the note ends before either ramp.
double envelopePeak(std::uint64_t n, std::uint64_t P) {
    if (P == 0 || n >= (AttackPeriods + ReleasePeriods) * P) return 1.0;
    const double eighths = AttackPeriods * static_cast<double>(P);
    if (n >= ReleasePeriods * P) return 0.5 + static_cast<double>(n + 1) / eighths;
    return static_cast<double>(2 * n + 1) / eighths;
}

// The peak over every period the note can have: the envelope's peak only falls as P grows past
// n / 12, so the smallest such period in the range gives it.
double largestPeak(std::uint64_t n, std::uint64_t shortest, std::uint64_t longest) {
    const std::uint64_t firstShort = std::max<std::uint64_t>({shortest, n / (AttackPeriods + ReleasePeriods) + 1, 1});
    const double peak = firstShort <= longest ? envelopePeak(n, firstShort) : 1.0;
    return shortest == 0 ? std::max(peak, 1.0) : peak;
}

// The note's envelope peak at any temperament, key and pitch standard, at the given stretch, in
// amplitudes at its own strength.
double notePeak(const NoteEvent& note, const NoteVoicing* voicing, const OffsetRange& offsets, float highSharp,
                int sampleRate) {
    double lowCents = note.note;
    double highCents = note.note;
    const double bend = voicing == nullptr ? 0.0 : voicing->bendCents;
    if (voicing != nullptr && voicing->fileTuned) {
        lowCents = voicing->fileCents;
        highCents = voicing->fileCents;
    } else if (isMidiNoteNumber(note.note)) {
        const int m = std::clamp(static_cast<int>(note.note), 0, 127);
        const double stretch = static_cast<double>(highSharp) * ((m - 69.0) / 12.0);
        lowCents = m * 100.0 + static_cast<double>(offsets.lowest[static_cast<std::size_t>(m % 12)]) + stretch + bend;
        highCents = m * 100.0 + static_cast<double>(offsets.highest[static_cast<std::size_t>(m % 12)]) + stretch + bend;
    } else {
        lowCents += bend;
        highCents += bend;
    }
    // The same piece gets the same gain at every pitch standard a run may choose.
    const std::uint64_t shortest =
        periodInSamples(centsToHz(highCents, static_cast<float>(HighestPitchStandard)), sampleRate);
    const std::uint64_t longest = periodInSamples(centsToHz(lowCents, static_cast<float>(LowestPitchStandard)), sampleRate);
    const std::uint64_t n = samplesBefore(note.duration, sampleRate);
    const double peak = largestPeak(n, std::min(shortest, longest), std::max(shortest, longest));
    return voicing == nullptr ? peak : peak * voicing->strength;
}

// A straight piece of one note's envelope, in units of 1 / (attack × release) of an amplitude:
// value at its first sample, and the change from one sample to the next.
struct Piece {
    std::uint64_t from;  // first sample
    std::uint64_t to;    // after the last
    std::int64_t value;
    std::int64_t slope;
};

// The rise, the held level and the fall of a tone of partials on samples offset to offset + n + release.
void addEnvelopePieces(std::uint64_t offset, std::uint64_t n, std::int64_t attack, std::int64_t release,
                       std::vector<Piece>& pieces) {
    const auto rise = static_cast<std::uint64_t>(attack);
    const auto fall = static_cast<std::uint64_t>(release);
    const auto risen = static_cast<std::int64_t>(std::min(n, rise));
    pieces.push_back({offset, offset + static_cast<std::uint64_t>(risen), release, release});
    if (n > rise) pieces.push_back({offset + rise, offset + n, attack * release, 0});
    pieces.push_back({offset + n, offset + n + fall, risen * release, -risen});
}

// The largest sum of straight pieces at any sample: the sum is straight between two samples where
// a piece begins or ends, so it is largest at one of them or just before one.
std::int64_t largestSum(const std::vector<Piece>& pieces) {
    struct Event {
        std::uint64_t at;
        std::int64_t jump;
        std::int64_t slope;
    };
    std::vector<Event> events;
    for (const Piece& p : pieces) {
        if (p.to <= p.from) continue;
        events.push_back({p.from, p.value, p.slope});
        events.push_back({p.to, -(p.value + p.slope * static_cast<std::int64_t>(p.to - p.from)), -p.slope});
    }
    std::sort(events.begin(), events.end(), [](const Event& a, const Event& b) { return a.at < b.at; });
    std::int64_t largest = 0;
    std::int64_t sum = 0;    // at the sample reached, the pieces before it carried on
    std::int64_t slope = 0;
    std::uint64_t at = 0;
    for (std::size_t i = 0; i < events.size();) {
        sum += slope * static_cast<std::int64_t>(events[i].at - at);
        at = events[i].at;
        if (slope != 0) largest = std::max(largest, sum - slope);  // the sample before
        for (; i < events.size() && events[i].at == at; ++i) {
            sum += events[i].jump;
            slope += events[i].slope;
        }
        largest = std::max(largest, sum);
    }
    return largest;
}

// A tone of partials: its envelope follows the milliseconds of its table, not the pitch.
LoudestMoment loudestOfPartials(const NoteList& noteList, int sampleRate, Tone tone) {
    const auto rate = static_cast<std::uint64_t>(sampleRate);
    const auto attack = static_cast<std::int64_t>(std::max<std::uint64_t>(attackSamples(tone, sampleRate), 1));
    const auto release = static_cast<std::int64_t>(std::max<std::uint64_t>(releaseSamples(tone, sampleRate), 1));
    LoudestMoment loudest;
    for (int channel = 0; channel < noteList.channelCount; ++channel) {
        std::vector<Piece> pieces;
        for (const NoteEvent& note : noteList.notes) {
            const std::uint64_t n = std::uint64_t{note.duration} * rate / 1000;
            if (note.channel != channel || n == 0) continue;
            addEnvelopePieces(std::uint64_t{note.onset} * rate / 1000, n, attack, release, pieces);
        }
        const double amplitudes = static_cast<double>(largestSum(pieces)) / static_cast<double>(attack * release);
        if (amplitudes > loudest.amplitudes) loudest = {amplitudes, static_cast<std::size_t>(channel)};
    }
    return loudest;
}

}  // namespace

LoudestMoment loudestMoment(const NoteList& noteList, float highSharp, int sampleRate, Tone tone) {
    if (tone != Tone::Sine) return loudestOfPartials(noteList, sampleRate, tone);
    const OffsetRange offsets = offsetsInAnyTemperament();
    struct Change {
        std::uint32_t timeMs;
        double peak;  // added at a start, taken away at an end
    };
    LoudestMoment loudest;
    for (int channel = 0; channel < noteList.channelCount; ++channel) {
        std::vector<Change> changes;
        for (std::size_t i = 0; i < noteList.notes.size(); ++i) {
            const NoteEvent& note = noteList.notes[i];
            if (note.channel != channel || note.duration == 0) continue;
            const NoteVoicing* voicing = noteList.voicing.empty() ? nullptr : &noteList.voicing[i];
            const double peak = notePeak(note, voicing, offsets, highSharp, sampleRate);
            changes.push_back({note.onset, peak});
            changes.push_back({note.onset + note.duration, -peak});
        }
        // A note ending where another begins shares no sample with it: ends come first.
        std::sort(changes.begin(), changes.end(), [](const Change& a, const Change& b) {
            return a.timeMs != b.timeMs ? a.timeMs < b.timeMs : a.peak < b.peak;
        });
        double sum = 0.0;
        for (const Change& change : changes) {
            sum += change.peak;
            if (sum > loudest.amplitudes) loudest = {sum, static_cast<std::size_t>(channel)};
        }
    }
    return loudest;
}

double automaticGain(const LoudestMoment& loudest) {
    const double largest = loudest.amplitudes * NoteAmplitude;
    if (largest + LargestFloor <= 32767.0) return 1.0;
    return (32767.0 - LargestFloor) / largest;
}

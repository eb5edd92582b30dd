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

// The note's envelope peak at any temperament, key and pitch standard, at the given stretch.
double notePeak(const NoteEvent& note, const OffsetRange& offsets, float highSharp, int sampleRate) {
    double lowCents = note.note;
    double highCents = note.note;
    if (isMidiNoteNumber(note.note)) {
        const int m = std::clamp(static_cast<int>(note.note), 0, 127);
        const double stretch = static_cast<double>(highSharp) * ((m - 69.0) / 12.0);
        lowCents = m * 100.0 + static_cast<double>(offsets.lowest[static_cast<std::size_t>(m % 12)]) + stretch;
        highCents = m * 100.0 + static_cast<double>(offsets.highest[static_cast<std::size_t>(m % 12)]) + stretch;
    }
    // The same piece gets the same gain at every pitch standard a run may choose.
    const std::uint64_t shortest =
        periodInSamples(centsToHz(highCents, static_cast<float>(HighestPitchStandard)), sampleRate);
    const std::uint64_t longest = periodInSamples(centsToHz(lowCents, static_cast<float>(LowestPitchStandard)), sampleRate);
    const std::uint64_t n = samplesBefore(note.duration, sampleRate);
    return largestPeak(n, std::min(shortest, longest), std::max(shortest, longest));
}

}  // namespace

LoudestMoment loudestMoment(const NoteList& noteList, float highSharp, int sampleRate) {
    const OffsetRange offsets = offsetsInAnyTemperament();
    struct Change {
        std::uint32_t timeMs;
        double peak;  // added at a start, taken away at an end
    };
    LoudestMoment loudest;
    for (int channel = 0; channel < noteList.channelCount; ++channel) {
        std::vector<Change> changes;
        for (const NoteEvent& note : noteList.notes) {
            if (note.channel != channel || note.duration == 0) continue;
            const double peak = notePeak(note, offsets, highSharp, sampleRate);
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

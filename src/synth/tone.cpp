// Each note an enveloped sine tone: where it sounds, the values the notes of one frequency share,
// and its samples added into a block.
#include <algorithm>
#include <bit>
#include <new>
#include <span>
#include <unordered_map>

#include "placed_tones.h"

namespace {

std::uint32_t periodInSamples(double frequency) {
    if (!(frequency > 0.0) || !std::isfinite(frequency)) return 0;
    return truncateToUint32(4000.0 / frequency);
}

void printFrequencyAndPeriod(double frequency, std::uint32_t P) {
    std::printf("%4.2f Hz  (λ ≈%4d)\n", frequency, static_cast<int>(P));
}

// The exact sum of a block, saturated once when it is stored.
void addSample(std::int32_t& sum, std::int32_t contribution) { sum += contribution; }

// A lone tone added to a sample already stored: saturated, never wrapped.
void addSample(std::int16_t& sample, std::int32_t contribution) {
    sample = saturateToInt16(std::int64_t{sample} + contribution);
}

// The contribution at sample k of a tone with period P, amplitude A and step, before its release.
std::int32_t attackOrSustainAt(std::uint64_t k, std::uint32_t P, double A, double step) {
    const double sine = std::sin(step * static_cast<double>(k));
    if (k >= 8ull * P) return truncateToInt32(A * sine);
    const double gain = (A / 8.0) * (static_cast<double>(k + 1) / P);
    return truncateToInt32(gain * sine);
}

//  gain  A |     ______________
//          |    /              \        attack 8P, sustain, release 4P;
//        0 |___/________________\___    every range clipped to the note's n samples
// Adds the note's samples k from first up to last to dest[k - first]. The attack and the sustain
// depend on the frequency and k alone and come finished from before(k); the release also
// depends on n and is computed here.
template <typename Sample, typename Before>
void addEnvelopedTone(Sample* dest, std::uint64_t first, std::uint64_t last, std::uint64_t n, std::uint32_t P,
                      double A, double step, Before before) {
    const std::uint64_t attackEnd = std::min<std::uint64_t>(8ull * P, n);
    const std::uint64_t releaseStart = n >= 4ull * P ? n - 4ull * P : 0;
    for (std::uint64_t k = first; k < std::min(last, std::max(attackEnd, releaseStart)); ++k) {
        addSample(dest[k - first], before(k));
    }
    for (std::uint64_t k = std::max(first, releaseStart); k < std::min(last, n); ++k) {
        const double gain = A * (static_cast<double>(n - k) / (P * 4.0));
        addSample(dest[k - first], truncateToInt32(gain * std::sin(step * static_cast<double>(k))));
    }
}

// How many values each frequency needs, over all its notes, in order of first use.
std::vector<std::pair<double, SharedValues>> sharedLengths(std::span<const PlacedTone> tones) {
    std::vector<std::pair<double, SharedValues>> lengths;
    std::unordered_map<std::uint64_t, std::size_t> indexByStep;
    for (const PlacedTone& tone : tones) {
        const auto [entry, isNew] = indexByStep.try_emplace(std::bit_cast<std::uint64_t>(tone.step), lengths.size());
        if (isNew) lengths.push_back({tone.step, {tone.P, 0, {}}});
        SharedValues& length = lengths[entry->second].second;
        if (length.P == tone.P) length.end = std::max(length.end, tone.valuesBeforeRelease());
    }
    return lengths;
}

}  // namespace

std::vector<PlacedTone> placeTones(const NoteList& noteList, std::uint64_t samples) {
    std::vector<PlacedTone> tones;
    tones.reserve(static_cast<std::size_t>(std::max(noteList.count, 0)));
    for (std::int32_t i = 0; i < noteList.count; ++i) {
        const NoteEvent& note = noteList.notes[static_cast<std::size_t>(i)];
        const double cents = centsOf(note.note);
        const double frequency = f(cents);
        const auto channel = static_cast<std::size_t>(note.channel);
        const std::uint64_t sampleOffset = std::min<std::uint64_t>(note.onset * 4ull, samples);
        const auto sampleCount = static_cast<std::uint32_t>(std::min<std::uint64_t>(note.duration * 4ull, samples - sampleOffset));
        const std::uint32_t P = periodInSamples(frequency);
        PrintNoteColumns(note, cents);
        printFrequencyAndPeriod(frequency, P);
        tones.push_back({channel, sampleOffset, sampleCount, P, angularStep(frequency), nullptr});
    }
    return tones;
}

void shareValues(std::vector<PlacedTone>& tones, SharedTable& shared) {
    try {
        std::size_t total = 0;
        for (auto& [step, entry] : sharedLengths(tones)) {
            if (entry.end > MaxSharedToneValues - total) continue;
            entry.values.resize(entry.end);
            for (std::uint64_t k = 0; k < entry.end; ++k) {
                entry.values[k] = static_cast<std::int16_t>(attackOrSustainAt(k, entry.P, NoteAmplitude, step));
            }
            total += entry.end;
            shared.emplace(std::bit_cast<std::uint64_t>(step), std::move(entry));
        }
    } catch (const std::bad_alloc&) {
        // Memory ran out: the values made so far are shared, the rest are computed directly.
    }
    for (PlacedTone& tone : tones) {
        const auto found = shared.find(std::bit_cast<std::uint64_t>(tone.step));
        if (found != shared.end() && found->second.P == tone.P) tone.shared = &found->second;
    }
}

void addToneToBlock(std::span<std::int32_t> sums, std::uint64_t blockStart, const PlacedTone& tone) {
    const std::uint64_t first = std::max(blockStart, tone.offset);
    const std::uint64_t last = std::min(blockStart + sums.size(), tone.offset + tone.n);
    if (first >= last) return;
    std::int32_t* dest = sums.data() + (first - blockStart);
    if (tone.shared != nullptr) {
        const std::int16_t* values = tone.shared->values.data();
        addEnvelopedTone(dest, first - tone.offset, last - tone.offset, tone.n, tone.P, NoteAmplitude, tone.step,
                         [values](std::uint64_t k) { return std::int32_t{values[k]}; });
    } else {
        addEnvelopedTone(dest, first - tone.offset, last - tone.offset, tone.n, tone.P, NoteAmplitude, tone.step,
                         [&tone](std::uint64_t k) { return attackOrSustainAt(k, tone.P, NoteAmplitude, tone.step); });
    }
}

double centsOf(float noteValue) {
    if (isMidiNoteNumber(noteValue)) return tune(truncateToInt32(noteValue));
    return static_cast<double>(noteValue);
}

double angularStep(double frequency) { return (frequency * 6.283185307179586) * 0.00025; }

void generateSineWave(std::int16_t* target, std::uint32_t sampleCount, double frequency, double amplitude) {
    const double step = angularStep(frequency);
    const std::uint32_t P = periodInSamples(frequency);  // the tone's period in whole samples
    addEnvelopedTone(target, 0, sampleCount, sampleCount, P, amplitude, step,
                     [=](std::uint64_t k) { return attackOrSustainAt(k, P, amplitude, step); });
    printFrequencyAndPeriod(frequency, P);
}

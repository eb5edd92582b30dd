// Each note an enveloped sine tone: where it sounds, the values the notes of one frequency share,
// and its samples added into a block.
#include <algorithm>
#include <bit>
#include <cmath>
#include <new>
#include <span>
#include <map>

#include "numeric/conversions.h"
#include "synth/envelope.h"
#include "synth/placed_tones.h"

namespace {

// The contribution at sample k of a tone with period P, amplitude A and step, before its release.
std::int32_t attackOrSustainAt(std::uint64_t k, std::uint32_t P, double A, double step) {
    const double sine = std::sin(step * static_cast<double>(k));
    if (k >= std::uint64_t{AttackPeriods} * P) return truncateToInt32(A * sine);
    return truncateToInt32(Envelope::attackGain(A, k, P) * sine);
}

// Adds the note's samples k from first up to last to dest[k - first]. The attack and the sustain
// depend on the frequency and k alone and come finished from before(k); the release also
// depends on n and is computed here.
template <typename Before>
void addEnvelopedTone(std::int32_t* dest, std::uint64_t first, std::uint64_t last, const Envelope& envelope,
                      double A, double step, Before before) {
    const std::uint64_t releaseStart = envelope.releaseStart();
    for (std::uint64_t k = first; k < std::min(last, envelope.valuesBeforeRelease()); ++k) dest[k - first] += before(k);
    for (std::uint64_t k = std::max(first, releaseStart); k < std::min(last, envelope.n); ++k) {
        dest[k - first] += truncateToInt32(envelope.releaseGain(A, k) * std::sin(step * static_cast<double>(k)));
    }
}

// How many values each frequency needs, over all its notes, in order of first use.
SharedKey sharedKey(const PlacedTone& tone) {
    return {std::bit_cast<std::uint64_t>(tone.step), std::bit_cast<std::uint64_t>(tone.amplitude)};
}

std::vector<std::pair<double, SharedValues>> sharedLengths(std::span<const PlacedTone> tones) {
    std::vector<std::pair<double, SharedValues>> lengths;
    std::map<SharedKey, std::size_t> indexByKey;
    for (const PlacedTone& tone : tones) {
        const auto [entry, isNew] = indexByKey.try_emplace(sharedKey(tone), lengths.size());
        if (isNew) lengths.push_back({tone.step, {tone.P, tone.amplitude, 0, {}}});
        SharedValues& length = lengths[entry->second].second;
        if (length.P == tone.P) length.end = std::max(length.end, Envelope{tone.n, tone.P}.valuesBeforeRelease());
    }
    return lengths;
}

}  // namespace

std::uint32_t periodInSamples(double frequency) {
    if (!(frequency > 0.0) || !std::isfinite(frequency)) return 0;
    return truncateToUint32(static_cast<double>(SampleRate) / frequency);
}

// 2π·F / SampleRate as (F × 2π) × 0.00025: the order and the reciprocal keep every sample's bits.
double angularStep(double frequency) { return (frequency * 6.283185307179586) * (1.0 / SampleRate); }

std::vector<PlacedTone> placeTones(const NoteList& noteList, const PitchRules& rules, std::uint64_t totalSamples,
                                   const SoundSettings& sound) {
    std::vector<PlacedTone> tones;
    tones.reserve(noteList.notes.size());
    for (const NoteEvent& note : noteList.notes) {
        const double cents = centsOf(note.note, rules);
        const double frequency = f(cents, rules.pitchStandard);
        const std::uint64_t offset = std::min<std::uint64_t>(std::uint64_t{note.onset} * SamplesPerMs, totalSamples);
        const std::uint64_t n = std::min<std::uint64_t>(std::uint64_t{note.duration} * SamplesPerMs, totalSamples - offset);
        tones.push_back({cents, frequency, periodInSamples(frequency), angularStep(frequency),
                         static_cast<std::size_t>(note.channel), offset, n, sound.amplitude});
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
                entry.values[k] = static_cast<std::int16_t>(attackOrSustainAt(k, entry.P, entry.amplitude, step));
            }
            total += entry.end;
            const SharedKey key{std::bit_cast<std::uint64_t>(step), std::bit_cast<std::uint64_t>(entry.amplitude)};
            shared.emplace(key, std::move(entry));
        }
    } catch (const std::bad_alloc&) {
        // Memory ran out: the values made so far are shared, the rest are computed directly.
    }
    for (PlacedTone& tone : tones) {
        const auto found = shared.find(sharedKey(tone));
        if (found != shared.end() && found->second.P == tone.P) tone.shared = &found->second;
    }
}

void addToneToBlock(std::span<std::int32_t> sums, std::uint64_t blockStart, const PlacedTone& tone) {
    const std::uint64_t first = std::max(blockStart, tone.offset);
    const std::uint64_t last = std::min(blockStart + sums.size(), tone.offset + tone.n);
    if (first >= last) return;
    std::int32_t* dest = sums.data() + (first - blockStart);
    const Envelope envelope{tone.n, tone.P};
    if (tone.shared != nullptr) {
        const std::int16_t* values = tone.shared->values.data();
        addEnvelopedTone(dest, first - tone.offset, last - tone.offset, envelope, tone.amplitude, tone.step,
                         [values](std::uint64_t k) { return std::int32_t{values[k]}; });
    } else {
        addEnvelopedTone(dest, first - tone.offset, last - tone.offset, envelope, tone.amplitude, tone.step,
                         [&tone](std::uint64_t k) { return attackOrSustainAt(k, tone.P, tone.amplitude, tone.step); });
    }
}

// Each note an enveloped tone: where it sounds, the values the notes of one frequency share,
// and its samples added into a block.
#include <algorithm>
#include <cmath>
#include <new>
#include <span>
#include <map>

#include "numeric/conversions.h"
#include "synth/envelope.h"
#include "synth/partials.h"
#include "synth/placed_tones.h"
#include "synth/voicing.h"

namespace {

// The contribution at sample k of a wave of value wave there, with period P and amplitude A,
// before its release.
std::int32_t attackOrSustainOf(double wave, std::uint64_t k, std::uint32_t P, double A) {
    if (k >= std::uint64_t{AttackPeriods} * P) return truncateToInt32(A * wave);
    return truncateToInt32(Envelope::attackGain(A, k, P) * wave);
}

std::int32_t sineAttackOrSustainAt(std::uint64_t k, std::uint32_t P, double A, double step) {
    return attackOrSustainOf(std::sin(step * static_cast<double>(k)), k, P, A);
}

// Adds the note's samples k from first up to last to dest[k - first]. The attack and the sustain
// depend on the frequency and k alone and come finished from before(k); the release also
// depends on n and is computed here.
template <typename Sum, typename Before>
void addEnvelopedSine(Sum* dest, std::uint64_t first, std::uint64_t last, const Envelope& envelope, double A,
                      double step, Before before) {
    const std::uint64_t releaseStart = envelope.releaseStart();
    for (std::uint64_t k = first; k < std::min(last, envelope.valuesBeforeRelease()); ++k) dest[k - first] += before(k);
    for (std::uint64_t k = std::max(first, releaseStart); k < std::min(last, envelope.n); ++k) {
        dest[k - first] += truncateToInt32(envelope.releaseGain(A, k) * std::sin(step * static_cast<double>(k)));
    }
}

template <typename Sum>
void addSineTone(Sum* dest, std::uint64_t first, std::uint64_t last, const PlacedTone& tone) {
    const Envelope envelope{tone.n, tone.P};
    if (tone.shared != nullptr) {
        const std::int16_t* values = tone.shared->values.data();
        addEnvelopedSine(dest, first, last, envelope, tone.amplitude, tone.step,
                         [values](std::uint64_t k) { return std::int32_t{values[k]}; });
    } else {
        addEnvelopedSine(dest, first, last, envelope, tone.amplitude, tone.step,
                         [&tone](std::uint64_t k) { return sineAttackOrSustainAt(k, tone.P, tone.amplitude, tone.step); });
    }
}

// The partials' sums are made this many restarts at a time, each run ending on a restart.
constexpr std::uint64_t WaveRun = 4 * RestartSamples;

std::uint64_t waveRunEnd(std::uint64_t start, std::uint64_t last) {
    return std::min(last, (start / RestartSamples) * RestartSamples + WaveRun);
}

ToneEnvelope toneEnvelope(const PlacedTone& tone) { return {tone.n, tone.attack, tone.release}; }

// The note's samples k from first up to last added to dest[k - first]: its written ones from the
// shared values where there are some, the rest from the partials' sums.
template <typename Sum>
void addPartialTone(Sum* dest, std::uint64_t first, std::uint64_t last, const PlacedTone& tone) {
    if (tone.partials == 0) return;
    const ToneEnvelope envelope = toneEnvelope(tone);
    std::uint64_t computedFrom = first;
    if (tone.shared != nullptr) {
        computedFrom = std::max(first, std::min(last, envelope.n));
        const std::int16_t* values = tone.shared->values.data();
        for (std::uint64_t k = first; k < computedFrom; ++k) dest[k - first] += values[k];
    }
    std::array<double, WaveRun> wave;
    for (std::uint64_t start = computedFrom; start < last;) {
        const std::uint64_t end = waveRunEnd(start, last);
        partialSums(tone, start, static_cast<std::size_t>(end - start), wave.data());
        for (std::uint64_t k = start; k < end; ++k) {
            dest[k - first] += truncateToInt32(envelope.gain(tone.amplitude, k) * wave[k - start]);
        }
        start = end;
    }
}

template <typename Sum>
void addTone(std::span<Sum> sums, std::uint64_t blockStart, const PlacedTone& tone) {
    const std::uint64_t first = std::max(blockStart, tone.offset);
    const std::uint64_t last = std::min(blockStart + sums.size(), soundingEnd(tone));
    if (first >= last) return;
    Sum* dest = sums.data() + (first - blockStart);
    if (tone.tone == Tone::Sine) {
        addSineTone(dest, first - tone.offset, last - tone.offset, tone);
    } else {
        addPartialTone(dest, first - tone.offset, last - tone.offset, tone);
    }
}

// The values before the release that one frequency's notes share: values[k] for k below end.
void fillSharedValues(const PlacedTone& tone, SharedValues& entry) {
    if (tone.tone == Tone::Sine) {
        for (std::uint64_t k = 0; k < entry.end; ++k) {
            entry.values[k] = static_cast<std::int16_t>(sineAttackOrSustainAt(k, entry.P, entry.amplitude, tone.step));
        }
        return;
    }
    const ToneEnvelope envelope = toneEnvelope(tone);
    std::array<double, WaveRun> wave;
    for (std::uint64_t start = 0; start < entry.end;) {
        const std::uint64_t end = waveRunEnd(start, entry.end);
        partialSums(tone, start, static_cast<std::size_t>(end - start), wave.data());
        for (std::uint64_t k = start; k < end; ++k) {
            const double gain = envelope.heldGain(entry.amplitude, k);
            entry.values[k] = static_cast<std::int16_t>(truncateToInt32(gain * wave[k - start]));
        }
        start = end;
    }
}

// How many of the tone's values, from k = 0, depend on its frequency and k alone.
std::uint64_t valuesBeforeRelease(const PlacedTone& tone) {
    return tone.tone == Tone::Sine ? Envelope{tone.n, tone.P}.valuesBeforeRelease() : tone.n;
}

SharedKey sharedKey(const PlacedTone& tone) {
    return {bitsOfDouble(tone.step), bitsOfDouble(tone.amplitude)};
}

bool sharesWith(const SharedValues& entry, const PlacedTone& tone) {
    return entry.P == tone.P && entry.partials == tone.partials && entry.attack == tone.attack;
}

// How many values each frequency needs, over all its notes, in order of first use, with the
// first of its notes.
std::vector<std::pair<PlacedTone, SharedValues>> sharedLengths(std::span<const PlacedTone> tones) {
    std::vector<std::pair<PlacedTone, SharedValues>> lengths;
    std::map<SharedKey, std::size_t> indexByKey;
    for (const PlacedTone& tone : tones) {
        if (tone.partials == 0) continue;  // silent: no partial below half the rate
        const auto [entry, isNew] = indexByKey.try_emplace(sharedKey(tone), lengths.size());
        if (isNew) lengths.push_back({tone, {tone.P, tone.partials, tone.attack, tone.amplitude, 0, {}}});
        SharedValues& length = lengths[entry->second].second;
        if (sharesWith(length, tone)) length.end = std::max(length.end, valuesBeforeRelease(tone));
    }
    return lengths;
}

// The note's pitch: its value's, with the bend it starts with, or the file's own tuning.
double voicedCents(const NoteEvent& note, const NoteVoicing* voicing, const PitchRules& rules) {
    if (voicing == nullptr) return centsOf(note.note, rules);
    if (voicing->fileTuned) return voicing->fileCents;
    return centsOf(note.note, rules) + voicing->bendCents;
}

}  // namespace

std::uint32_t periodInSamples(double frequency, int sampleRate) {
    if (!(frequency > 0.0) || !std::isfinite(frequency)) return 0;
    return truncateToUint32(static_cast<double>(sampleRate) / frequency);
}

// 2π·F / rate as (F × 2π) × (1 / rate): at 4000, × 0.00025, the order and the reciprocal that keep
// every sample's bits.
double angularStep(double frequency, int sampleRate) {
    return (frequency * 6.283185307179586) * (1.0 / static_cast<double>(sampleRate));
}

std::uint64_t soundingEnd(const PlacedTone& tone) {
    return tone.offset + (tone.tone == Tone::Sine ? tone.n : toneEnvelope(tone).end());
}

std::vector<PlacedTone> placeTones(const NoteList& noteList, const PitchRules& rules, std::uint64_t totalSamples,
                                   const SoundSettings& sound) {
    const std::uint64_t release = std::min(releaseSamples(sound.tone, sound.sampleRate), totalSamples);
    const std::uint64_t written = totalSamples - release;  // the samples the notes' written lengths may take
    std::vector<PlacedTone> tones;
    tones.reserve(noteList.notes.size());
    for (std::size_t i = 0; i < noteList.notes.size(); ++i) {
        const NoteEvent& note = noteList.notes[i];
        const NoteVoicing* voicing = noteList.voicing.empty() ? nullptr : &noteList.voicing[i];
        const double amplitude = voicing == nullptr ? noteAmplitude(sound) : noteAmplitude(sound) * voicing->strength;
        const double cents = voicedCents(note, voicing, rules);
        const double frequency = f(cents, rules.pitchStandard);
        const std::uint64_t offset = std::min(samplesBefore(note.onset, sound.sampleRate), written);
        const std::uint64_t n = std::min(samplesBefore(note.duration, sound.sampleRate), written - offset);
        PlacedTone tone{cents, frequency, periodInSamples(frequency, sound.sampleRate),
                        angularStep(frequency, sound.sampleRate), static_cast<std::size_t>(note.channel), offset, n,
                        amplitude, sound.tone, partialsBelowHalfRate(sound.tone, frequency, sound.sampleRate),
                        sound.sampleRate};
        if (sound.tone != Tone::Sine) {
            tone.attack = std::max<std::uint64_t>(attackSamples(sound.tone, sound.sampleRate), 1);
            tone.release = std::max<std::uint64_t>(release, 1);
        }
        tones.push_back(tone);
    }
    if (sound.voicing == Voicing::EqualLoudness) voiceEqualLoudness(tones);
    return tones;
}

void shareValues(std::vector<PlacedTone>& tones, SharedTable& shared) {
    try {
        std::size_t total = 0;
        for (auto& [tone, entry] : sharedLengths(tones)) {
            if (entry.end > MaxSharedToneValues - total) continue;
            entry.values.resize(entry.end);
            fillSharedValues(tone, entry);
            total += entry.end;
            shared.emplace(sharedKey(tone), std::move(entry));
        }
    } catch (const std::bad_alloc&) {
        // Memory ran out: the values made so far are shared, the rest are computed directly.
    }
    for (PlacedTone& tone : tones) {
        const auto found = shared.find(sharedKey(tone));
        if (found != shared.end() && sharesWith(found->second, tone)) tone.shared = &found->second;
    }
}

std::size_t mostAtOnce(const std::vector<const PlacedTone*>& byOffset) {
    std::vector<std::uint64_t> ends;
    ends.reserve(byOffset.size());
    for (const PlacedTone* tone : byOffset) ends.push_back(soundingEnd(*tone));
    std::sort(ends.begin(), ends.end());
    std::size_t most = 0;
    std::size_t ended = 0;
    for (std::size_t started = 0; started < byOffset.size(); ++started) {
        while (ends[ended] <= byOffset[started]->offset) ++ended;
        most = std::max(most, started + 1 - ended);
    }
    return most;
}

void addToneToBlock(std::span<std::int32_t> sums, std::uint64_t blockStart, const PlacedTone& tone) {
    addTone(sums, blockStart, tone);
}

void addToneToBlock(std::span<std::int64_t> sums, std::uint64_t blockStart, const PlacedTone& tone) {
    addTone(sums, blockStart, tone);
}

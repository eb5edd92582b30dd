// Each note an enveloped tone: where it sounds, the values the notes of one frequency share,
// and its samples added into a block.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <new>
#include <span>
#include <map>

#include "numeric/conversions.h"
#include "synth/envelope.h"
#include "synth/partials.h"
#include "synth/placed_tones.h"
#include "synth/sine_values.h"
#include "synth/truncated_products.h"
#include "synth/vector_loops.h"
#include "synth/work_threads.h"
#include "synth/voicing.h"

namespace {

static_assert(MaxPartials <= UINT8_MAX, "a placed tone holds its count of partials in 8 bits");
static_assert(std::max({OrganAttackMs, OrganReleaseMs, HarpsichordAttackMs, HarpsichordReleaseMs}) *
                      std::uint64_t{SampleRates.highest} / 1000 <= UINT32_MAX,
              "a placed tone holds its rise and its fall in 32 bits");

// The gains of a tone with period P and amplitude A before its release, for k from start on,
// count of them: the attack's, then from 8P on the sustain's.
void attackOrSustainGains(std::uint64_t start, std::size_t count, std::uint32_t P, double A, double* gains) {
    const std::uint64_t attackEnd = std::uint64_t{AttackPeriods} * P;
    const auto attack = static_cast<std::size_t>(std::min<std::uint64_t>(count, attackEnd - std::min(attackEnd, start)));
    const double first = static_cast<double>(start);
    for (std::size_t j = 0; j < attack; ++j) gains[j] = Envelope::attackGainAt(A, first + static_cast<double>(j), P);
    std::fill(gains + attack, gains + count, A);
}

void releaseGains(const Envelope& envelope, std::uint64_t start, std::size_t count, double A, double* gains) {
    const double first = static_cast<double>(start);
    for (std::size_t j = 0; j < count; ++j) gains[j] = envelope.releaseGainAt(A, first + static_cast<double>(j));
}

// Adds truncateToInt32(gain · sin(step · k)) to dest[k − first] for k from first up to last, the
// gains of each run from gains(start, count, into).
template <typename Sum, typename Gains>
void addTruncatedSines(Sum* dest, std::uint64_t first, std::uint64_t last, double step, VectorUnit vectors,
                       Gains gainsOf) {
    std::array<double, SineRun> gains;
    std::array<std::int32_t, SineRun> values;
    for (std::uint64_t start = first; start < last; start += SineRun) {
        const auto count = static_cast<std::size_t>(std::min<std::uint64_t>(SineRun, last - start));
        gainsOf(start, count, gains.data());
        truncatedSines(vectors, step, start, count, gains.data(), values.data());
        Sum* out = dest + (start - first);
        for (std::size_t j = 0; j < count; ++j) out[j] += values[j];
    }
}

// Adds the note's samples k from first up to last to dest[k - first]. The attack and the sustain
// depend on the frequency and k alone and come from the shared values where there are some; the
// release also depends on n.
template <typename Sum>
void addSineTone(Sum* dest, std::uint64_t first, std::uint64_t last, const PlacedTone& tone, const SharedValues* shared,
                 VectorUnit vectors) {
    const std::uint32_t P = periodOf(tone);
    const double step = stepOf(tone);
    const Envelope envelope{tone.n, P};
    const double A = tone.amplitude;
    const std::uint64_t beforeRelease = std::min(last, envelope.valuesBeforeRelease());
    if (shared != nullptr) {
        if (first < beforeRelease) addValues(vectors, shared->values.data() + first, beforeRelease - first, dest);
    } else {
        addTruncatedSines(dest, first, beforeRelease, step, vectors,
                          [P, A](std::uint64_t start, std::size_t count, double* gains) {
                              attackOrSustainGains(start, count, P, A, gains);
                          });
    }
    const std::uint64_t releaseFrom = std::max(first, envelope.releaseStart());
    const std::uint64_t releaseTo = std::min(last, envelope.n);
    if (releaseFrom >= releaseTo) return;
    addTruncatedSines(dest + (releaseFrom - first), releaseFrom, releaseTo, step, vectors,
                      [&envelope, A](std::uint64_t start, std::size_t count, double* gains) {
                          releaseGains(envelope, start, count, A, gains);
                      });
}

// The partials' sums are made this many restarts at a time, each run ending on a restart.
constexpr std::uint64_t WaveRun = 4 * RestartSamples;

std::uint64_t waveRunEnd(std::uint64_t start, std::uint64_t last) {
    return std::min(last, (start / RestartSamples) * RestartSamples + WaveRun);
}

ToneEnvelope toneEnvelope(const PlacedTone& tone) { return {tone.n, tone.attack, tone.release}; }

// The gains of a tone of partials while it is held, for k from start on, count of them: its
// attack's, then its full amplitude's.
void heldGains(const ToneEnvelope& envelope, double A, std::uint64_t start, std::size_t count, double* gains) {
    const auto attack = static_cast<std::size_t>(
        std::min<std::uint64_t>(count, envelope.attack - std::min(envelope.attack, start)));
    const double first = static_cast<double>(start);
    const double attackSamples = static_cast<double>(envelope.attack);
    for (std::size_t j = 0; j < attack; ++j) gains[j] = A * ((first + static_cast<double>(j) + 1.0) / attackSamples);
    std::fill(gains + attack, gains + count, A);
}

// The envelope's gains for k from start on, count of them: held to the written end n, then
// falling over the release from the level at n − 1, as ToneEnvelope::gain gives them.
void partialGains(const ToneEnvelope& envelope, double A, std::uint64_t start, std::size_t count, double* gains) {
    const auto held = static_cast<std::size_t>(std::min<std::uint64_t>(count, envelope.n - std::min(envelope.n, start)));
    heldGains(envelope, A, start, held, gains);
    if (held == count) return;
    const double level = envelope.heldGain(A, envelope.n - 1);
    const double end = static_cast<double>(envelope.n + envelope.release);  // n + release − k is exact below 2^53
    const double release = static_cast<double>(envelope.release);
    const double first = static_cast<double>(start);
    for (std::size_t j = held; j < count; ++j) gains[j] = level * ((end - (first + static_cast<double>(j))) / release);
}

// The note's samples k from first up to last added to dest[k - first]: its written ones from the
// shared values where there are some, the rest from the partials' sums.
template <typename Sum>
void addPartialTone(Sum* dest, std::uint64_t first, std::uint64_t last, const PlacedTone& tone,
                    const SharedValues* shared, const PartialSetup* partials, VectorUnit vectors) {
    if (tone.partials == 0) return;
    const ToneEnvelope envelope = toneEnvelope(tone);
    std::uint64_t computedFrom = first;
    if (shared != nullptr) {
        computedFrom = std::max(first, std::min(last, envelope.n));
        if (first < computedFrom) addValues(vectors, shared->values.data() + first, computedFrom - first, dest);
    }
    if (computedFrom >= last) return;
    PartialSetup made;
    const PartialSetup& setup = partials != nullptr ? *partials : (made = partialSetup(tone));
    std::array<double, WaveRun> wave;
    std::array<double, WaveRun> gains;
    for (std::uint64_t start = computedFrom; start < last;) {
        const std::uint64_t end = waveRunEnd(start, last);
        const auto count = static_cast<std::size_t>(end - start);
        partialSums(setup, start, count, wave.data(), vectors);
        if (start >= envelope.attack && end <= envelope.n) {  // held at full amplitude throughout
            addTruncatedProducts(vectors, tone.amplitude, wave.data(), count, dest + (start - first));
        } else {
            partialGains(envelope, tone.amplitude, start, count, gains.data());
            addTruncatedProducts(vectors, gains.data(), wave.data(), count, dest + (start - first));
        }
        start = end;
    }
}

template <typename Sum>
void addTone(std::span<Sum> sums, std::uint64_t blockStart, const PlacedTone& tone, const SharedValues* shared,
             const PartialSetup* partials, VectorUnit vectors) {
    const std::uint64_t first = std::max(blockStart, tone.offset);
    const std::uint64_t last = std::min(blockStart + sums.size(), soundingEnd(tone));
    if (first >= last) return;
    Sum* dest = sums.data() + (first - blockStart);
    if (tone.tone == Tone::Sine) {
        addSineTone(dest, first - tone.offset, last - tone.offset, tone, shared, vectors);
    } else {
        addPartialTone(dest, first - tone.offset, last - tone.offset, tone, shared, partials, vectors);
    }
}

// The values before the release that one frequency's notes share: values[k] for k from first up
// to last, first on a restart of the partials' recurrence.
void fillSharedValues(const PlacedTone& tone, SharedValues& entry, std::uint64_t first, std::uint64_t last,
                      VectorUnit vectors) {
    if (tone.tone == Tone::Sine) {
        std::array<double, SineRun> gains;
        std::array<std::int32_t, SineRun> values;
        for (std::uint64_t start = first; start < last; start += SineRun) {
            const auto count = static_cast<std::size_t>(std::min<std::uint64_t>(SineRun, last - start));
            attackOrSustainGains(start, count, entry.P, entry.amplitude, gains.data());
            truncatedSines(vectors, stepOf(tone), start, count, gains.data(), values.data());
            for (std::size_t j = 0; j < count; ++j) entry.values[start + j] = static_cast<std::int16_t>(values[j]);
        }
        return;
    }
    const PartialSetup setup = partialSetup(tone);
    std::array<double, WaveRun> wave;
    std::array<double, WaveRun> gains;
    std::array<std::int32_t, WaveRun> values;
    for (std::uint64_t start = first; start < last;) {
        const std::uint64_t end = waveRunEnd(start, last);
        const auto count = static_cast<std::size_t>(end - start);
        partialSums(setup, start, count, wave.data(), vectors);
        heldGains(toneEnvelope(tone), entry.amplitude, start, count, gains.data());
        std::fill_n(values.begin(), count, 0);
        addTruncatedProducts(vectors, gains.data(), wave.data(), count, values.data());
        for (std::size_t j = 0; j < count; ++j) entry.values[start + j] = static_cast<std::int16_t>(values[j]);
        start = end;
    }
}

// How many of the tone's values, from k = 0, depend on its frequency and k alone.
std::uint64_t valuesBeforeRelease(const PlacedTone& tone) {
    return tone.tone == Tone::Sine ? Envelope{tone.n, periodOf(tone)}.valuesBeforeRelease() : tone.n;
}

SharedKey sharedKey(const PlacedTone& tone) {
    return {bitsOfDouble(stepOf(tone)), bitsOfDouble(tone.amplitude)};
}

bool sharesWith(const SharedValues& entry, const PlacedTone& tone) {
    return entry.P == periodOf(tone) && entry.partials == tone.partials && entry.attack == tone.attack;
}

// The values of the first note of a frequency, before any are computed.
SharedValues entryOf(const PlacedTone& first) { return {periodOf(first), first.partials, first.attack, first.amplitude, 0, {}}; }

// What one frequency's notes could share: the first of them, the values the longest needs, and
// the values all of them need, which sharing computes once.
struct SharedLength {
    ToneIndex tone;  // the first
    std::uint64_t end = 0;
    std::uint64_t needed = 0;

    std::uint64_t saved() const { return needed - end; }
};

// The tones that sound, by frequency and amplitude, then in file order: the notes of one
// frequency lie side by side, the first of them first. The keys are worked out once, tone by tone,
// and sorted where they lie close together.
std::vector<ToneIndex> tonesByKey(std::span<const PlacedTone> tones, const std::vector<SharedKey>& keys) {
    std::vector<ToneIndex> order;
    order.reserve(tones.size());
    for (std::size_t i = 0; i < tones.size(); ++i) {
        // the others are silent: no partial below half the rate
        if (tones[i].partials > 0) order.push_back(static_cast<ToneIndex>(i));
    }
    std::sort(order.begin(), order.end(), [&keys](ToneIndex a, ToneIndex b) {
        return keys[a] != keys[b] ? keys[a] < keys[b] : a < b;
    });
    return order;
}

// The frequencies whose notes would share something, in order of first use.
std::vector<SharedLength> sharedLengths(std::span<const PlacedTone> tones) {
    std::vector<SharedKey> keys;
    keys.reserve(tones.size());
    for (const PlacedTone& tone : tones) keys.push_back(sharedKey(tone));
    const std::vector<ToneIndex> order = tonesByKey(tones, keys);
    std::vector<SharedLength> lengths;
    for (std::size_t from = 0; from < order.size();) {
        const PlacedTone& first = tones[order[from]];
        const SharedKey key = keys[order[from]];
        const SharedValues entry = entryOf(first);
        SharedLength length{order[from], 0, 0};
        for (; from < order.size() && keys[order[from]] == key; ++from) {
            const PlacedTone& tone = tones[order[from]];
            if (!sharesWith(entry, tone)) continue;
            const std::uint64_t values = valuesBeforeRelease(tone);
            length.end = std::max(length.end, values);
            length.needed += values;
        }
        if (length.saved() > 0) lengths.push_back(length);
    }
    std::sort(lengths.begin(), lengths.end(), [](const SharedLength& a, const SharedLength& b) { return a.tone < b.tone; });
    return lengths;
}

// The frequencies whose sharing saves something, those that save the most for each value held
// first, while they fit the cap together.
std::vector<const SharedLength*> worthSharing(const std::vector<SharedLength>& lengths) {
    std::vector<const SharedLength*> chosen;
    for (const SharedLength& length : lengths) chosen.push_back(&length);
    std::stable_sort(chosen.begin(), chosen.end(), [](const SharedLength* a, const SharedLength* b) {
        return static_cast<double>(a->needed) / static_cast<double>(a->end) >
               static_cast<double>(b->needed) / static_cast<double>(b->end);
    });
    std::size_t total = 0;
    std::erase_if(chosen, [&total](const SharedLength* length) {
        if (length->end > MaxSharedToneValues - total) return true;
        total += length->end;
        return false;
    });
    return chosen;
}

// The shared values are filled in parts of this many, side by side.
constexpr std::uint64_t SharedPartValues = 16 * WaveRun;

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
        PlacedTone tone{.cents = cents,
                        .frequency = frequency,
                        .offset = offset,
                        .n = n,
                        .amplitude = amplitude,
                        .sampleRate = sound.sampleRate,
                        .channel = static_cast<std::uint8_t>(note.channel),
                        .tone = sound.tone,
                        .partials = static_cast<std::uint8_t>(partialsBelowHalfRate(sound.tone, frequency, sound.sampleRate))};
        if (sound.tone != Tone::Sine) {
            tone.attack = static_cast<std::uint32_t>(std::max<std::uint64_t>(attackSamples(sound.tone, sound.sampleRate), 1));
            tone.release = static_cast<std::uint32_t>(std::max<std::uint64_t>(release, 1));
        }
        tones.push_back(tone);
    }
    if (sound.voicing == Voicing::EqualLoudness) voiceEqualLoudness(tones);
    return tones;
}

void shareValues(std::span<const PlacedTone> tones, SharedTable& shared, int threads, VectorUnit vectors) {
    const std::vector<SharedLength> lengths = sharedLengths(tones);
    std::vector<const SharedLength*> chosen = worthSharing(lengths);
    struct Part {
        const PlacedTone* tone;
        SharedValues* entry;
        std::uint64_t first;
    };
    std::vector<Part> parts;
    try {
        std::size_t count = 0;
        for (const SharedLength* length : chosen) count += (length->end + SharedPartValues - 1) / SharedPartValues;
        parts.reserve(count);
        for (const SharedLength* length : chosen) {
            const PlacedTone& first = tones[length->tone];
            SharedValues& entry = shared.emplace(sharedKey(first), entryOf(first)).first->second;
            entry.end = length->end;
            entry.values.resize(entry.end);
            for (std::uint64_t from = 0; from < entry.end; from += SharedPartValues) parts.push_back({&first, &entry, from});
        }
    } catch (const std::bad_alloc&) {
        // Memory ran out: the values that found room are shared, the rest are computed directly.
    }
    std::erase_if(shared, [](const SharedTable::value_type& kept) { return kept.second.values.size() != kept.second.end; });
    runOnThreads(parts.size(), threads, [&parts, vectors](std::size_t i) {
        const Part& part = parts[i];
        fillSharedValues(*part.tone, *part.entry, part.first, std::min(part.entry->end, part.first + SharedPartValues), vectors);
    });
}

// Every sounding note of a frequency whose values are shared takes them, as its period, its
// partials and its attack allow.
const SharedValues* sharedValuesOf(const SharedTable& shared, const PlacedTone& tone) {
    if (shared.empty() || tone.partials == 0) return nullptr;
    const auto found = shared.find(sharedKey(tone));
    return found != shared.end() && sharesWith(found->second, tone) ? &found->second : nullptr;
}

std::size_t mostAtOnce(std::span<const PlacedTone> tones, const std::vector<ToneIndex>& byOffset) {
    std::vector<std::uint64_t> ends;
    ends.reserve(byOffset.size());
    for (const ToneIndex tone : byOffset) ends.push_back(soundingEnd(tones[tone]));
    if (!std::is_sorted(ends.begin(), ends.end())) std::sort(ends.begin(), ends.end());
    std::size_t most = 0;
    std::size_t ended = 0;
    for (std::size_t started = 0; started < byOffset.size(); ++started) {
        while (ends[ended] <= tones[byOffset[started]].offset) ++ended;
        most = std::max(most, started + 1 - ended);
    }
    return most;
}

void addToneToBlock(std::span<std::int32_t> sums, std::uint64_t blockStart, const PlacedTone& tone,
                    VectorUnit vectors) {
    addTone(sums, blockStart, tone, nullptr, nullptr, vectors);
}

void addToneToBlock(std::span<std::int64_t> sums, std::uint64_t blockStart, const PlacedTone& tone,
                    VectorUnit vectors) {
    addTone(sums, blockStart, tone, nullptr, nullptr, vectors);
}

void addToneToBlock(std::span<std::int32_t> sums, std::uint64_t blockStart, const PlacedTone& tone,
                    const SharedValues* shared, const PartialSetup* partials, VectorUnit vectors) {
    addTone(sums, blockStart, tone, shared, partials, vectors);
}

void addToneToBlock(std::span<std::int64_t> sums, std::uint64_t blockStart, const PlacedTone& tone,
                    const SharedValues* shared, const PartialSetup* partials, VectorUnit vectors) {
    addTone(sums, blockStart, tone, shared, partials, vectors);
}

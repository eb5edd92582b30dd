// Rendering the notes: each one an enveloped sine tone, summed into its channel buffer.
#include <algorithm>
#include <bit>
#include <functional>
#include <new>
#include <span>
#include <unordered_map>

#include "velkaresonyth.h"

namespace {

std::uint32_t periodInSamples(double frequency) {
    if (!(frequency > 0.0) || !std::isfinite(frequency)) return 0;
    return truncateToUint32(4000.0 / frequency);
}

double centsOf(float noteValue) {
    if (isMidiNoteNumber(noteValue)) return tune(truncateToInt32(noteValue));
    return static_cast<double>(noteValue);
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

// Every note's phase starts at 0, so before its release a tone's contributions depend only on
// its frequency and k: the notes of one frequency share their finished 16-bit values, up to the
// latest release start among them.
struct SharedValues {
    std::uint32_t P = 0;
    std::uint64_t end = 0;
    std::vector<std::int16_t> values;
};
using SharedTable = std::unordered_map<std::uint64_t, SharedValues>;  // by the step's bits
static_assert(NoteAmplitude <= 32767.0, "a finished attack or sustain value fits 16 bits");

// One note as laid out in its channel buffer.
struct PlacedTone {
    std::size_t channel;
    std::uint64_t offset;  // first sample in the channel buffer
    std::uint64_t n;       // samples
    std::uint32_t P;       // period in whole samples
    double step;           // radians per sample
    const SharedValues* shared;  // nullptr: every value is computed directly

    std::uint64_t releaseStart() const { return n >= 4ull * P ? n - 4ull * P : 0; }
    std::uint64_t valuesBeforeRelease() const { return std::max(std::min<std::uint64_t>(8ull * P, n), releaseStart()); }
};

// Converts, prints and places every note in file order; nothing is added yet.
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

// Computes the shared values of each frequency while they fit the cap and memory lasts, and
// hands them to its tones; the other tones compute theirs directly.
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

// Every note contributes at most twice its amplitude to a sample, so a block's sums fit 32 bits.
static_assert(MaxNotes * 2.0 * NoteAmplitude + 3.0 < 2147483647.0);
constexpr std::size_t BlockSamples = 4096;

// Stores each sum saturated to 16 bits; returns how many were saturated.
std::uint32_t storeSaturated(std::span<const std::int32_t> sums, std::int16_t* samples) {
    std::uint32_t saturated = 0;
    for (std::size_t j = 0; j < sums.size(); ++j) {
        const std::int32_t stored = std::clamp(sums[j], -32768, 32767);
        saturated += static_cast<std::uint32_t>(stored != sums[j]);
        samples[j] = static_cast<std::int16_t>(stored);
    }
    return saturated;
}

// What lies under the notes: the samples already in the buffer, or the floor made block by block.
enum class Under { Buffer, Floor };

// One channel's way through the piece, block by block.
struct ChannelCursor {
    std::vector<const PlacedTone*> waiting;   // by onset, not yet sounding
    std::vector<const PlacedTone*> sounding;
    std::size_t next = 0;                     // first of waiting not yet sounding
    NoiseStream* noise = nullptr;             // where its floor draws come from
    std::uint64_t clipped = 0;                // samples saturated so far
};

ChannelCursor channelCursor(std::span<const PlacedTone> tones, std::size_t channel, NoiseStream* noise) {
    ChannelCursor cursor;
    for (const PlacedTone& tone : tones) {
        if (tone.channel == channel && tone.n > 0) cursor.waiting.push_back(&tone);
    }
    std::stable_sort(cursor.waiting.begin(), cursor.waiting.end(), [](auto* a, auto* b) { return a->offset < b->offset; });
    cursor.noise = noise;
    return cursor;
}

// Samples start to end of the channel into out: what lies under the notes plus every sounding
// note, each sum saturated once.
void sumBlock(ChannelCursor& cursor, std::uint64_t start, std::uint64_t end, Under under, std::int16_t* out) {
    const auto n = static_cast<std::size_t>(end - start);
    while (cursor.next < cursor.waiting.size() && cursor.waiting[cursor.next]->offset < end) {
        cursor.sounding.push_back(cursor.waiting[cursor.next++]);
    }
    if (cursor.sounding.empty()) {
        if (under == Under::Floor) fillFloorSamples(*cursor.noise, out, start, n);
        return;
    }
    std::array<std::int32_t, BlockSamples> sums;
    const std::span<std::int32_t> block(sums.data(), n);
    if (under == Under::Floor) {
        fillFloorSamples(*cursor.noise, block.data(), start, n);
    } else {
        std::copy(out, out + n, block.begin());
    }
    for (const PlacedTone* tone : cursor.sounding) addToneToBlock(block, start, *tone);
    cursor.clipped += storeSaturated(block, out);
    std::erase_if(cursor.sounding, [end](const PlacedTone* tone) { return tone->offset + tone->n <= end; });
}

void sumChannelIntoBuffer(ChannelCursor& cursor, std::uint64_t samples, Under under, std::int16_t* buffer) {
    for (std::uint64_t start = 0; start < samples; start += BlockSamples) {
        sumBlock(cursor, start, std::min<std::uint64_t>(start + BlockSamples, samples), under, buffer + start);
    }
}

// The floor's draws of channel c start c × samples draws after the seeding. Where the draws can
// be split, every channel gets its own stream and none is held; elsewhere every channel but the
// last is summed whole into its buffer first, drawing in order.
std::vector<ChannelCursor> streamChannels(std::span<const PlacedTone> tones, ChannelTable& channels,
                                          std::uint64_t samples, std::vector<NoiseStream>& streams,
                                          std::vector<bool>& held) {
    const std::size_t count = channels.size();
    streams.assign(count, NoiseStream{});
    held.assign(count, false);
    bool split = true;
    for (std::size_t channel = 1; channel < count && split; ++channel) {
        split = splitNoiseDraws(samples * channel, streams[channel]);
    }
    std::vector<ChannelCursor> cursors;
    for (std::size_t channel = 0; channel < count; ++channel) {
        const bool fromSeeded = !split || channel == 0;
        cursors.push_back(channelCursor(tones, channel, fromSeeded ? &seededNoise() : &streams[channel]));
        if (split || channel + 1 == count) continue;
        held[channel] = true;
        channels[channel].resize(samples);  // within the room reserved for it
        sumChannelIntoBuffer(cursors.back(), samples, Under::Floor, channels[channel].data());
    }
    return cursors;
}

std::vector<std::uint64_t> clippedCounts(std::span<const ChannelCursor> cursors) {
    std::vector<std::uint64_t> clipped;
    for (const ChannelCursor& cursor : cursors) clipped.push_back(cursor.clipped);
    return clipped;
}

std::vector<std::uint64_t> render(const NoteList& noteList, ChannelTable& channels, std::uint64_t samples, Under under,
                                  const FinishedBlock& finished) {
    std::vector<PlacedTone> tones = placeTones(noteList, samples);
    SharedTable shared;
    shareValues(tones, shared);
    if (!finished) {
        std::vector<ChannelCursor> cursors;
        for (std::size_t channel = 0; channel < channels.size(); ++channel) {
            cursors.push_back(channelCursor(tones, channel, &seededNoise()));
            sumChannelIntoBuffer(cursors.back(), samples, under, channels[channel].data());
        }
        return clippedCounts(cursors);
    }
    std::vector<NoiseStream> streams;
    std::vector<bool> held;
    std::vector<ChannelCursor> cursors = streamChannels(tones, channels, samples, streams, held);
    std::vector<std::array<std::int16_t, BlockSamples>> blocks(channels.size());
    std::vector<const std::int16_t*> frames(channels.size());
    for (std::uint64_t start = 0; start < samples; start += BlockSamples) {
        const std::uint64_t end = std::min<std::uint64_t>(start + BlockSamples, samples);
        for (std::size_t channel = 0; channel < channels.size(); ++channel) {
            if (held[channel]) {
                frames[channel] = channels[channel].data() + start;
                continue;
            }
            sumBlock(cursors[channel], start, end, under, blocks[channel].data());
            frames[channel] = blocks[channel].data();
        }
        if (!finished(start, static_cast<std::size_t>(end - start), frames.data())) break;
    }
    return clippedCounts(cursors);
}

}  // namespace

double angularStep(double frequency) { return (frequency * 6.283185307179586) * 0.00025; }

void generateSineWave(std::int16_t* target, std::uint32_t sampleCount, double frequency, double amplitude) {
    const double step = angularStep(frequency);
    const std::uint32_t P = periodInSamples(frequency);  // the tone's period in whole samples
    addEnvelopedTone(target, 0, sampleCount, sampleCount, P, amplitude, step,
                     [=](std::uint64_t k) { return attackOrSustainAt(k, P, amplitude, step); });
    printFrequencyAndPeriod(frequency, P);
}

std::vector<std::uint64_t> renderNotes(const NoteList& noteList, ChannelTable& channels) {
    return render(noteList, channels, channels.empty() ? 0 : channels[0].size(), Under::Buffer, nullptr);
}

std::vector<std::uint64_t> renderFloorAndNotes(const NoteList& noteList, ChannelTable& channels,
                                               std::uint64_t totalSamples, const FinishedBlock& finished) {
    return render(noteList, channels, totalSamples, Under::Floor, finished);
}

// Rendering the notes: each one an enveloped sine tone, summed into its channel buffer.
#include <algorithm>
#include <bit>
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

// Every note's phase starts at 0, so notes of one frequency share their values sin(step × k),
// computed once at the length of the longest of them.
struct SharedSines {
    static constexpr std::size_t MaxEntries = (64u << 20) / sizeof(double);  // 64 MiB
    std::unordered_map<std::uint64_t, std::vector<double>> byStep;
};

// The exact sum of a block, saturated once when it is stored.
void addSample(std::int32_t& sum, std::int32_t contribution) { sum += contribution; }

// A lone tone added to a sample already stored: saturated, never wrapped.
void addSample(std::int16_t& sample, std::int32_t contribution) {
    sample = saturateToInt16(std::int64_t{sample} + contribution);
}

//  gain  A |     ______________
//          |    /              \        attack 8P, sustain, release 4P;
//        0 |___/________________\___    every range clipped to the note's n samples
// Adds the note's samples k from first up to last to dest[k - first].
template <typename Sample, typename SineOf>
void addEnvelopedTone(Sample* dest, std::uint64_t first, std::uint64_t last, std::uint64_t n, std::uint32_t P,
                      double A, SineOf sineOf) {
    const std::uint64_t attackEnd = std::min<std::uint64_t>(8ull * P, n);
    const std::uint64_t releaseStart = n >= 4ull * P ? n - 4ull * P : 0;
    for (std::uint64_t k = first; k < std::min(last, attackEnd); ++k) {
        const double gain = (A / 8.0) * (static_cast<double>(k + 1) / P);
        addSample(dest[k - first], truncateToInt32(gain * sineOf(k)));
    }
    for (std::uint64_t k = std::max<std::uint64_t>(first, 8ull * P); k < std::min(last, releaseStart); ++k) {
        addSample(dest[k - first], truncateToInt32(A * sineOf(k)));
    }
    for (std::uint64_t k = std::max(first, releaseStart); k < std::min(last, n); ++k) {
        const double gain = A * (static_cast<double>(n - k) / (P * 4.0));
        addSample(dest[k - first], truncateToInt32(gain * sineOf(k)));
    }
}

// One note as laid out in its channel buffer.
struct PlacedTone {
    std::size_t channel;
    std::uint64_t offset;  // first sample in the channel buffer
    std::uint64_t n;       // samples
    std::uint32_t P;       // period in whole samples
    double step;           // radians per sample
    const double* sines;   // sin(step × k) for k < n, or nullptr to compute them
};

// Converts, prints and places every note in file order; nothing is added yet.
std::vector<PlacedTone> placeTones(const NoteList& noteList, const ChannelTable& channels) {
    std::vector<PlacedTone> tones;
    tones.reserve(static_cast<std::size_t>(std::max(noteList.count, 0)));
    for (std::int32_t i = 0; i < noteList.count; ++i) {
        const NoteEvent& note = noteList.notes[static_cast<std::size_t>(i)];
        const double cents = centsOf(note.note);
        const double frequency = f(cents);
        const auto channel = static_cast<std::size_t>(note.channel);
        const std::uint64_t samples = channels[channel].size();
        const std::uint64_t sampleOffset = std::min<std::uint64_t>(note.onset * 4ull, samples);
        const auto sampleCount = static_cast<std::uint32_t>(std::min<std::uint64_t>(note.duration * 4ull, samples - sampleOffset));
        const double step = angularStep(frequency);
        const std::uint32_t P = periodInSamples(frequency);
        PrintNoteColumns(note, cents);
        printFrequencyAndPeriod(frequency, P);
        tones.push_back({channel, sampleOffset, sampleCount, P, step, nullptr});
    }
    return tones;
}

// Gives each tone its frequency's shared sines, in order of first use while they fit the cap
// and memory lasts; the others compute theirs directly.
void shareSines(std::vector<PlacedTone>& tones, SharedSines& shared) {
    try {
        std::unordered_map<std::uint64_t, std::uint64_t> longest;
        std::vector<double> stepsInOrder;
        for (const PlacedTone& tone : tones) {
            auto [entry, isNew] = longest.try_emplace(std::bit_cast<std::uint64_t>(tone.step), 0);
            if (isNew) stepsInOrder.push_back(tone.step);
            entry->second = std::max(entry->second, tone.n);
        }
        std::size_t entries = 0;
        for (const double step : stepsInOrder) {
            const std::uint64_t n = longest[std::bit_cast<std::uint64_t>(step)];
            if (n > SharedSines::MaxEntries - entries) continue;
            std::vector<double> sines(n);
            for (std::uint64_t k = 0; k < n; ++k) sines[k] = std::sin(step * static_cast<double>(k));
            shared.byStep.emplace(std::bit_cast<std::uint64_t>(step), std::move(sines));
            entries += n;
        }
    } catch (const std::bad_alloc&) {
        // Memory ran out: the sines made so far are shared, the rest are computed directly.
    }
    for (PlacedTone& tone : tones) {
        const auto found = shared.byStep.find(std::bit_cast<std::uint64_t>(tone.step));
        if (found != shared.byStep.end()) tone.sines = found->second.data();
    }
}

void addToneToBlock(std::span<std::int32_t> sums, std::uint64_t blockStart, const PlacedTone& tone) {
    const std::uint64_t first = std::max(blockStart, tone.offset);
    const std::uint64_t last = std::min(blockStart + sums.size(), tone.offset + tone.n);
    if (first >= last) return;
    std::int32_t* dest = sums.data() + (first - blockStart);
    if (tone.sines != nullptr) {
        addEnvelopedTone(dest, first - tone.offset, last - tone.offset, tone.n, tone.P, NoteAmplitude,
                         [sines = tone.sines](std::uint64_t k) { return sines[k]; });
    } else {
        addEnvelopedTone(dest, first - tone.offset, last - tone.offset, tone.n, tone.P, NoteAmplitude,
                         [step = tone.step](std::uint64_t k) { return std::sin(step * static_cast<double>(k)); });
    }
}

// Every note contributes at most twice its amplitude to a sample, so a block's sums fit 32 bits.
static_assert(MaxNotes * 2.0 * NoteAmplitude + 3.0 < 2147483647.0);
constexpr std::size_t BlockSamples = 4096;

// Sums the floor and every sounding note of one channel block by block, each sample saturated
// once; returns the number of samples saturated.
std::uint64_t sumTonesIntoChannel(std::span<const PlacedTone> tones, std::size_t channel, ChannelBuffer& buffer) {
    std::vector<const PlacedTone*> waiting;
    for (const PlacedTone& tone : tones) {
        if (tone.channel == channel && tone.n > 0) waiting.push_back(&tone);
    }
    std::stable_sort(waiting.begin(), waiting.end(), [](auto* a, auto* b) { return a->offset < b->offset; });
    std::vector<const PlacedTone*> sounding;
    std::array<std::int32_t, BlockSamples> sums;
    std::uint64_t clipped = 0;
    std::size_t next = 0;
    for (std::uint64_t start = 0; start < buffer.size(); start += BlockSamples) {
        const std::uint64_t end = std::min<std::uint64_t>(start + BlockSamples, buffer.size());
        while (next < waiting.size() && waiting[next]->offset < end) sounding.push_back(waiting[next++]);
        if (sounding.empty()) continue;
        const std::span<std::int32_t> block(sums.data(), end - start);
        std::copy(buffer.begin() + static_cast<std::ptrdiff_t>(start), buffer.begin() + static_cast<std::ptrdiff_t>(end),
                  block.begin());
        for (const PlacedTone* tone : sounding) addToneToBlock(block, start, *tone);
        for (std::size_t j = 0; j < block.size(); ++j) {
            clipped += block[j] > 32767 || block[j] < -32768;
            buffer[start + j] = saturateToInt16(block[j]);
        }
        std::erase_if(sounding, [end](const PlacedTone* tone) { return tone->offset + tone->n <= end; });
    }
    return clipped;
}

}  // namespace

double angularStep(double frequency) { return (frequency * 6.283185307179586) * 0.00025; }

void generateSineWave(std::int16_t* target, std::uint32_t sampleCount, double frequency, double amplitude) {
    const double step = angularStep(frequency);
    const std::uint32_t P = periodInSamples(frequency);  // the tone's period in whole samples
    addEnvelopedTone(target, 0, sampleCount, sampleCount, P, amplitude,
                     [step](std::uint64_t k) { return std::sin(step * static_cast<double>(k)); });
    printFrequencyAndPeriod(frequency, P);
}

std::vector<std::uint64_t> renderNotes(const NoteList& noteList, ChannelTable& channels) {
    std::vector<PlacedTone> tones = placeTones(noteList, channels);
    SharedSines shared;
    shareSines(tones, shared);
    std::vector<std::uint64_t> clipped(channels.size());
    for (std::size_t channel = 0; channel < channels.size(); ++channel) {
        clipped[channel] = sumTonesIntoChannel(tones, channel, channels[channel]);
    }
    return clipped;
}

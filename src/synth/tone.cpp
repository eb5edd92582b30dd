// Rendering the notes: each one an enveloped sine tone added into its channel buffer.
#include <bit>
#include <new>
#include <unordered_map>

#include "velkaresonyth.h"

namespace {

std::uint32_t periodInSamples(double frequency) {
    if (!(frequency > 0.0) || !std::isfinite(frequency)) return 0;
    return truncateToUint32(4000.0 / frequency);
}

double centsOf(float noteValue) {
    if (noteValue < 128.0f) return tune(truncateToInt32(noteValue));
    return static_cast<double>(noteValue);
}

double angularStep(double frequency) { return (frequency * 6.283185307179586) * 0.00025; }

// Every note's phase starts at 0, so notes of one frequency share their values sin(step × k).
struct SineCache {
    static constexpr std::size_t MaxEntries = (64u << 20) / sizeof(double);  // 64 MiB
    std::unordered_map<std::uint64_t, std::vector<double>> sinesByStep;
    std::size_t entries = 0;
};

// The first n values sin(step × k), or nullptr once the cache would pass its cap or memory
// runs out: the caller then computes them directly.
const double* cachedSines(SineCache& cache, double step, std::uint32_t n) {
    try {
        std::vector<double>& sines = cache.sinesByStep[std::bit_cast<std::uint64_t>(step)];
        if (sines.size() >= n) return sines.data();
        if (cache.entries + (n - sines.size()) > SineCache::MaxEntries) return nullptr;
        sines.reserve(n);
        cache.entries += n - sines.size();
        for (std::size_t k = sines.size(); k < n; ++k) sines.push_back(std::sin(step * static_cast<double>(k)));
        return sines.data();
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

//  gain  A |     ______________
//          |    /              \        attack 8P, sustain, release 4P;
//        0 |___/________________\___    every range clipped to the note's n samples
template <typename SineOf>
void addEnvelopedTone(std::int16_t* target, std::uint64_t n, std::uint32_t P, double A, SineOf sineOf) {
    const std::uint64_t attackEnd = std::min<std::uint64_t>(8ull * P, n);
    const std::uint64_t releaseStart = n >= 4ull * P ? n - 4ull * P : 0;
    for (std::uint64_t k = 0; k < attackEnd; ++k) {
        const double gain = (A / 8.0) * (static_cast<double>(k + 1) / P);
        addWrapped16(target[k], truncateToInt32(gain * sineOf(k)));
    }
    for (std::uint64_t k = 8ull * P; k < releaseStart; ++k) {
        addWrapped16(target[k], truncateToInt32(A * sineOf(k)));
    }
    for (std::uint64_t k = releaseStart; k < n; ++k) {
        const double gain = A * (static_cast<double>(n - k) / (P * 4.0));
        addWrapped16(target[k], truncateToInt32(gain * sineOf(k)));
    }
}

}  // namespace

void generateSineWave(std::int16_t* target, std::uint32_t sampleCount, double frequency, double amplitude,
                      const double* sines) {
    const double step = angularStep(frequency);
    const std::uint32_t P = periodInSamples(frequency);  // the tone's period in whole samples
    if (sines != nullptr) {
        addEnvelopedTone(target, sampleCount, P, amplitude, [sines](std::uint64_t k) { return sines[k]; });
    } else {
        addEnvelopedTone(target, sampleCount, P, amplitude,
                         [step](std::uint64_t k) { return std::sin(step * static_cast<double>(k)); });
    }
    std::printf("%4.2f Hz  (λ ≈%4d)\n", frequency, static_cast<int>(P));
}

void renderNotes(const NoteList& noteList, ChannelTable& channels) {
    SineCache cache;
    for (std::int32_t i = 0; i < noteList.count; ++i) {
        const NoteEvent& note = noteList.notes[static_cast<std::size_t>(i)];
        const double cents = centsOf(note.note);
        const double frequency = f(cents);
        ChannelBuffer& buffer = channels[static_cast<std::size_t>(note.channel)];
        const std::uint64_t sampleOffset = std::min<std::uint64_t>(note.onset * 4ull, buffer.size());
        const std::uint64_t samplesLeft = buffer.size() - sampleOffset;
        const auto sampleCount = static_cast<std::uint32_t>(std::min<std::uint64_t>(note.duration * 4ull, samplesLeft));
        PrintNoteColumns(note, cents);
        generateSineWave(buffer.data() + sampleOffset, sampleCount, frequency, NoteAmplitude,
                         cachedSines(cache, angularStep(frequency), sampleCount));
    }
}

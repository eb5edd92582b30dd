// The floor's noise draws: exactly the values of glibc's rand() after srand(seed), drawn in blocks.
#include <algorithm>

#include "synth/noise.h"

namespace {

constexpr std::uint32_t Lag = 31;      // r[i] = r[i - 3] + r[i - 31]
constexpr std::uint32_t Discarded = 310;

}  // namespace

FeedbackGenerator seededFeedbackGenerator(unsigned seed) {
    // The seed is taken as a signed 32-bit word, and 0 as 1.
    std::array<std::uint32_t, Lag + Discarded + 3> r{};
    std::int64_t word = seed == 0 ? 1 : static_cast<std::int32_t>(seed);
    r[0] = static_cast<std::uint32_t>(word);
    for (std::uint32_t i = 1; i < Lag; ++i) {
        word = (16807 * word) % 2147483647;
        if (word < 0) word += 2147483647;
        r[i] = static_cast<std::uint32_t>(word);
    }
    for (std::uint32_t i = Lag; i < Lag + 3; ++i) r[i] = r[i - Lag];
    for (std::uint32_t i = Lag + 3; i < r.size(); ++i) r[i] = r[i - 3] + r[i - Lag];
    FeedbackGenerator generator{};
    std::copy(r.end() - Lag, r.end(), generator.words.begin());
    return generator;
}

// The sequence runs on in a window that holds the last 31 words before each new one. The
// three newest words stay in registers: each triple of new words needs only the triple before
// it and three words from the window, so the three sums run side by side.
void drawFeedback(FeedbackGenerator& generator, int* draws, std::size_t count) {
    constexpr std::size_t Chunk = 1023;  // a multiple of 3
    std::array<std::uint32_t, Lag + Chunk> r;
    std::copy(generator.words.begin(), generator.words.end(), r.begin());
    for (std::size_t done = 0; done < count;) {
        const std::size_t n = std::min(Chunk, count - done);
        std::uint32_t back3 = r[Lag - 3];
        std::uint32_t back2 = r[Lag - 2];
        std::uint32_t back1 = r[Lag - 1];
        std::size_t i = Lag;
        for (; i + 3 <= Lag + n; i += 3) {
            back3 += r[i - Lag];
            back2 += r[i + 1 - Lag];
            back1 += r[i + 2 - Lag];
            r[i] = back3;
            r[i + 1] = back2;
            r[i + 2] = back1;
            int* out = draws + done + (i - Lag);
            out[0] = static_cast<int>(back3 >> 1);
            out[1] = static_cast<int>(back2 >> 1);
            out[2] = static_cast<int>(back1 >> 1);
        }
        for (; i < Lag + n; ++i) {
            const std::uint32_t word = back3 + r[i - Lag];
            r[i] = word;
            draws[done + i - Lag] = static_cast<int>(word >> 1);
            back3 = back2;
            back2 = back1;
            back1 = word;
        }
        std::copy(r.begin() + static_cast<std::ptrdiff_t>(n), r.begin() + static_cast<std::ptrdiff_t>(n + Lag), r.begin());
        done += n;
    }
    std::copy(r.begin(), r.begin() + Lag, generator.words.begin());
}

NoiseStream seedNoiseDraws(unsigned seed) { return {seededFeedbackGenerator(seed)}; }

NoiseStream noiseDrawsAhead(const NoiseStream& seeded, std::uint64_t skip) {
    NoiseStream ahead = seeded;
    std::array<int, 4096> skipped;
    for (std::uint64_t done = 0; done < skip; done += skipped.size()) {
        drawFeedback(ahead.generator, skipped.data(), static_cast<std::size_t>(std::min<std::uint64_t>(skipped.size(), skip - done)));
    }
    return ahead;
}

void drawNoise(NoiseStream& stream, int* draws, std::size_t count) { drawFeedback(stream.generator, draws, count); }

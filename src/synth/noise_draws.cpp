// The floor's noise draws: exactly the values of rand() after srand(seed), drawn in blocks.
#include <algorithm>
#include <cstdlib>
#include <memory>

#include "synth/noise.h"

namespace {

constexpr std::uint32_t Lag = 31;      // r[i] = r[i - 3] + r[i - 31]
constexpr std::uint32_t Discarded = 310;
constexpr int CheckedDraws = 400;

}  // namespace

#ifdef __GLIBC__
// rand() on glibc is random() on a 128-byte state, which random_r reads as 32-bit words; a state
// of the stream's own keeps the C library's rand() untouched.
struct PlatformDraws {
    std::array<std::int32_t, 32> state{};
    random_data generator{};
};

namespace {

std::unique_ptr<PlatformDraws> seedPlatform(unsigned seed) {
    auto draws = std::make_unique<PlatformDraws>();
    initstate_r(seed, reinterpret_cast<char*>(draws->state.data()), sizeof draws->state, &draws->generator);
    return draws;
}

int drawPlatform(PlatformDraws& draws) {
    std::int32_t r = 0;
    random_r(&draws.generator, &r);
    return r;
}

}  // namespace
#else
// Elsewhere the C library's generator has no state of its own to hold.
struct PlatformDraws {};

namespace {

std::unique_ptr<PlatformDraws> seedPlatform(unsigned seed) {
    std::srand(seed);
    return std::make_unique<PlatformDraws>();
}

int drawPlatform(PlatformDraws&) { return std::rand(); }

}  // namespace
#endif

NoiseStream::NoiseStream() = default;
NoiseStream::NoiseStream(NoiseStream&&) noexcept = default;
NoiseStream& NoiseStream::operator=(NoiseStream&&) noexcept = default;
NoiseStream::~NoiseStream() = default;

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

bool feedbackAgreesWithPlatform(FeedbackGenerator generator, unsigned seed) {
#ifdef __GLIBC__
    const std::unique_ptr<PlatformDraws> platform = seedPlatform(seed);
    std::array<int, CheckedDraws> draws;
    drawFeedback(generator, draws.data(), draws.size());
    for (int r : draws) {
        if (r != drawPlatform(*platform)) return false;
    }
    return true;
#else
    (void)generator;
    (void)seed;
    return false;  // elsewhere rand() may stand on any generator
#endif
}

NoiseStream seedNoiseDraws(unsigned seed) {
    const bool agrees = feedbackAgreesWithPlatform(seededFeedbackGenerator(seed), seed);
    return seedNoiseDraws(seed, agrees ? NoiseSource::Own : NoiseSource::Platform);
}

NoiseStream seedNoiseDraws(unsigned seed, NoiseSource source) {
    NoiseStream stream;
    stream.source = source;
    if (source == NoiseSource::Own) {
        stream.own = seededFeedbackGenerator(seed);
    } else {
        stream.platform = seedPlatform(seed);
    }
    return stream;
}

bool splitNoiseDraws(const NoiseStream& seeded, std::uint64_t skip, NoiseStream& ahead) {
    if (seeded.source != NoiseSource::Own) return false;
    ahead = NoiseStream{};
    ahead.own = seeded.own;
    std::array<int, 4096> skipped;
    for (std::uint64_t done = 0; done < skip; done += skipped.size()) {
        drawFeedback(ahead.own, skipped.data(), static_cast<std::size_t>(std::min<std::uint64_t>(skipped.size(), skip - done)));
    }
    return true;
}

void drawNoise(NoiseStream& stream, int* draws, std::size_t count) {
    if (stream.source == NoiseSource::Own) {
        drawFeedback(stream.own, draws, count);
        return;
    }
    for (std::size_t k = 0; k < count; ++k) draws[k] = drawPlatform(*stream.platform);
}

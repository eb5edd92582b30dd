// The floor's noise: the draws of rand() after srand(seed), from the program's own generator
// where it agrees with the C library's.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>

// The program's copy of the additive-feedback generator behind rand() on glibc: seeded from
// 16807 × previous mod 2^31 − 1, 310 outputs discarded, then r[i] = r[i − 3] + r[i − 31] mod 2^32,
// each draw r[i] >> 1.
struct FeedbackGenerator {
    std::array<std::uint32_t, 31> words;  // r[i − 31] to r[i − 1], oldest first
};
FeedbackGenerator seededFeedbackGenerator(unsigned seed);  // as srand(seed) leaves it
void drawFeedback(FeedbackGenerator& generator, int* draws, std::size_t count);
// Whether the generator's next 400 draws equal the C library's after srand(seed); never elsewhere.
bool feedbackAgreesWithPlatform(FeedbackGenerator generator, unsigned seed);

// The draws come from the program's own generator where it agrees with the C library's at
// seeding, else from the C library's.
enum class NoiseSource { Own, Platform };
struct PlatformDraws;
struct NoiseStream {
    NoiseSource source = NoiseSource::Own;
    FeedbackGenerator own{};                  // the state, where the source is the program's own
    std::unique_ptr<PlatformDraws> platform;  // the state, where it is the C library's

    NoiseStream();
    NoiseStream(NoiseStream&&) noexcept;
    NoiseStream& operator=(NoiseStream&&) noexcept;
    ~NoiseStream();
};
NoiseStream seedNoiseDraws(unsigned seed);  // the source chosen as above
NoiseStream seedNoiseDraws(unsigned seed, NoiseSource source);
// A second stream of the same draws, skip draws ahead of seeded. Only the program's own
// generator can be copied: false where the draws come from the C library's.
bool splitNoiseDraws(const NoiseStream& seeded, std::uint64_t skip, NoiseStream& ahead);
void drawNoise(NoiseStream& stream, int* draws, std::size_t count);

// The floor's noise: the draws of glibc's rand() after srand(seed), from the program's own copy of
// its generator, so that every build and C library draws the same noise.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

// The additive-feedback generator behind rand() on glibc: seeded from 16807 × previous mod
// 2^31 − 1, 310 outputs discarded, then r[i] = r[i − 3] + r[i − 31] mod 2^32, each draw r[i] >> 1.
struct FeedbackGenerator {
    std::array<std::uint32_t, 31> words;  // r[i − 31] to r[i − 1], oldest first
};
FeedbackGenerator seededFeedbackGenerator(unsigned seed);  // as srand(seed) leaves glibc's rand()
void drawFeedback(FeedbackGenerator& generator, int* draws, std::size_t count);

struct NoiseStream {
    FeedbackGenerator generator{};
};
NoiseStream seedNoiseDraws(unsigned seed);
// A second stream of the same draws, skip draws ahead of seeded, which stays where it was.
NoiseStream noiseDrawsAhead(const NoiseStream& seeded, std::uint64_t skip);
void drawNoise(NoiseStream& stream, int* draws, std::size_t count);

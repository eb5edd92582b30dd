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
// A jump of the generator by a fixed number of draws: the words of x^skip mod x^31 − x^28 − 1,
// the recurrence's own polynomial, whose coefficients give each word skip on from the 31 before.
struct FeedbackJump {
    std::array<std::uint32_t, 31> coefficients;  // of x^0 to x^30
};
FeedbackJump feedbackJump(std::uint64_t skip);
// The generator as it stands after the jump's draws, without drawing them.
FeedbackGenerator jumpFeedback(const FeedbackGenerator& generator, const FeedbackJump& jump);

struct NoiseStream {
    FeedbackGenerator generator{};
};
NoiseStream seedNoiseDraws(unsigned seed);
// A second stream of the same draws, skip draws ahead of seeded, which stays where it was.
NoiseStream noiseDrawsAhead(const NoiseStream& seeded, std::uint64_t skip);
void drawNoise(NoiseStream& stream, int* draws, std::size_t count);

// The floor's noise draws: exactly the values of rand() after srand(seed), without rand's lock.
#include <cstdlib>

#include "velkaresonyth.h"

#ifdef __GLIBC__

namespace {

// glibc's rand() is random() on a 128-byte additive-feedback state; this is the same generator.
// initstate_r works on the state as 32-bit words, so it is declared as words.
std::array<std::int32_t, 32> NoiseState;
random_data NoiseGenerator;

}  // namespace

void seedNoiseDraws(unsigned seed) {
    NoiseGenerator = random_data{};
    initstate_r(seed, reinterpret_cast<char*>(NoiseState.data()), sizeof NoiseState, &NoiseGenerator);
}

void drawNoise(int* draws, std::size_t count) {
    for (std::size_t k = 0; k < count; ++k) {
        std::int32_t r = 0;
        random_r(&NoiseGenerator, &r);
        draws[k] = r;
    }
}

#else

void seedNoiseDraws(unsigned seed) { std::srand(seed); }

void drawNoise(int* draws, std::size_t count) {
    for (std::size_t k = 0; k < count; ++k) draws[k] = std::rand();
}

#endif

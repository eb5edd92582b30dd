// The background floor under every note: a 16 Hz hum of amplitude 2 plus integer noise.
#include <cmath>

#include "numeric/conversions.h"
#include "synth/synth.h"

std::int16_t backgroundFloorSample(std::uint64_t i, int r) {
    // "+ -2.0" and "sin + sin", not "- 2.0" and "2 * sin": the truncation of every sample near
    // the hum's zeros depends on these exact roundings.
    const double noise = static_cast<double>(r % 5) + -2.0;
    const double angle = ((static_cast<double>(i) * 16.0) * 6.283185307179586) / static_cast<double>(SampleRate);
    const double hum = std::sin(angle) + std::sin(angle);
    return static_cast<std::int16_t>(truncateToInt32(noise + hum));
}

// Away from the hum's zeros the hum h is never a whole number, so with m = r mod 5 the sum
// noise + hum lies strictly between w = m − 2 + floor(h) and w + 1: truncated toward zero it is
// w, or w + 1 below zero. Away from its zeros the hum's truncation does not depend on the
// angle's last bits, so one period of floor(h) − 2 serves the whole piece.
FloorTable buildFloorTable() {
    FloorTable table{};
    for (unsigned p = 0; p < HumPeriod; ++p) table.bases[p] = backgroundFloorSample(p, 4) - 4;  // w >= 0 for m = 4
    return table;
}

namespace {

// At the hum's zeros (phases 0 and 125) its rounding residue decides the sign, so those
// samples take the exact formula; the runs between them come from the table.
template <typename Sample>
void fillFloor(const FloorTable& table, NoiseStream& noise, Sample* samples, std::uint64_t first, std::uint64_t count) {
    constexpr unsigned Zero = HumPeriod / 2;
    constexpr std::size_t Chunk = 4000;  // a whole number of hum periods
    std::array<int, Chunk> draws;
    for (std::uint64_t done = 0; done < count; done += Chunk) {
        const auto n = static_cast<std::size_t>(std::min<std::uint64_t>(Chunk, count - done));
        drawNoise(noise, draws.data(), n);
        Sample* out = samples + done;
        for (std::size_t j = 0; j < n;) {
            const std::uint64_t i = first + done + j;
            const auto p = static_cast<unsigned>(i % HumPeriod);
            if (p % Zero == 0) {
                out[j] = backgroundFloorSample(i, draws[j]);
                ++j;
                continue;
            }
            const std::size_t run = std::min<std::size_t>(Zero - p % Zero, n - j);
            const std::int32_t* bases = &table.bases[p];
            const int* r = &draws[j];
            for (std::size_t t = 0; t < run; ++t) {
                const std::int32_t w = static_cast<std::int32_t>(static_cast<std::uint32_t>(r[t]) % 5) + bases[t];
                out[j + t] = static_cast<Sample>(w + (w < 0));
            }
            j += run;
        }
    }
}

}  // namespace

void fillFloorSamples(const FloorTable& table, NoiseStream& noise, std::int16_t* samples, std::uint64_t first,
                      std::uint64_t count) {
    fillFloor(table, noise, samples, first, count);
}

void fillFloorSamples(const FloorTable& table, NoiseStream& noise, std::int32_t* sums, std::uint64_t first,
                      std::uint64_t count) {
    fillFloor(table, noise, sums, first, count);
}

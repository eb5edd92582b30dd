// The background floor under every note: a 16 Hz hum of amplitude 2 plus integer noise.
#include <ctime>

#include "velkaresonyth.h"

namespace {

constexpr unsigned HumPeriod = 250;  // samples: 4000 / 16

using FloorValues = std::array<std::array<std::int16_t, 5>, HumPeriod>;

FloorValues buildFloorValues() {
    FloorValues values{};
    for (unsigned p = 0; p < HumPeriod; ++p) {
        for (int m = 0; m < 5; ++m) values[p][static_cast<std::size_t>(m)] = backgroundFloorSample(p, m);
    }
    return values;
}

// Finished floor values by hum phase and r mod 5. Away from the hum's zeros the truncation
// does not depend on the angle's last bits, so one period serves the whole piece.
const FloorValues FloorByPhase = buildFloorValues();

}  // namespace

std::int16_t backgroundFloorSample(std::uint64_t i, int r) {
    const double noise = static_cast<double>(r % 5) + -2.0;
    const double angle = ((static_cast<double>(i) * 16.0) * 6.283185307179586) / 4000.0;
    const double hum = std::sin(angle) + std::sin(angle);
    return static_cast<std::int16_t>(truncateToInt32(noise + hum));
}

// At the hum's zeros (phases 0 and 125) its rounding residue decides the sign, so those
// samples take the exact formula; the runs between them come from the table.
void fillFloorSamples(std::int16_t* samples, std::uint64_t first, std::uint64_t count) {
    constexpr unsigned Zero = HumPeriod / 2;
    std::array<int, Zero> draws;
    for (std::uint64_t k = 0; k < count;) {
        const std::uint64_t i = first + k;
        const auto p = static_cast<unsigned>(i % HumPeriod);
        if (p % Zero == 0) {
            drawNoise(draws.data(), 1);
            samples[k++] = backgroundFloorSample(i, draws[0]);
            continue;
        }
        const auto run = static_cast<unsigned>(std::min<std::uint64_t>(Zero - p % Zero, count - k));
        drawNoise(draws.data(), run);
        for (unsigned j = 0; j < run; ++j) samples[k + j] = FloorByPhase[p + j][static_cast<std::size_t>(draws[j] % 5)];
        k += run;
    }
}

void fillBackgroundFloor(ChannelTable& channels, int channelCount, std::uint64_t totalSamples) {
    seedNoiseDraws(static_cast<unsigned>(static_cast<std::uint32_t>(std::time(nullptr))));
    for (int channel = 0; channel < channelCount; ++channel) {
        fillFloorSamples(channels[static_cast<std::size_t>(channel)].data(), 0, totalSamples);
    }
}

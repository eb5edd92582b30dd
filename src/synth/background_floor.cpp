// The background floor under every note: a 16 Hz hum of amplitude 2 plus integer noise.
#include <cstdlib>
#include <ctime>

#include "velkaresonyth.h"

std::int16_t backgroundFloorSample(std::uint64_t i, int r) {
    const double noise = static_cast<double>(r % 5) + -2.0;
    const double angle = ((static_cast<double>(i) * 16.0) * 6.283185307179586) / 4000.0;
    const double hum = std::sin(angle) + std::sin(angle);
    return static_cast<std::int16_t>(truncateToInt32(noise + hum));
}

void fillBackgroundFloor(ChannelTable& channels, int channelCount, std::uint64_t totalSamples) {
    std::srand(static_cast<unsigned>(static_cast<std::uint32_t>(std::time(nullptr))));
    for (int channel = 0; channel < channelCount; ++channel) {
        std::int16_t* samples = channels[static_cast<std::size_t>(channel)].data();
        for (std::uint64_t i = 0; i < totalSamples; ++i) samples[i] = backgroundFloorSample(i, std::rand());
    }
}

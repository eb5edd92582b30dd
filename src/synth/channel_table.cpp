// Room for every sample of every channel, reserved before anything is written.
#include <exception>

#include "synth/synth.h"

int reserveChannels(ChannelTable& room, int channelCount, std::uint64_t totalSamples) {
    try {
        room.resize(static_cast<std::size_t>(channelCount));
        for (ChannelBuffer& buffer : room) buffer.reserve(totalSamples);
    } catch (const std::exception&) {
        room.clear();
        return -1;
    }
    return 0;
}

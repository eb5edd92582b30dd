// The channel buffers of one run: room for every sample of every channel.
#include <exception>

#include "velkaresonyth.h"

namespace {

// Room for every sample of every channel, zero-filled or not.
int holdChannels(ChannelTable& channels, int channelCount, std::uint64_t totalSamples, bool filled) {
    try {
        channels.resize(static_cast<std::size_t>(channelCount));
        for (ChannelBuffer& buffer : channels) {
            buffer.reserve(totalSamples);
            if (filled) buffer.assign(totalSamples, 0);
        }
    } catch (const std::exception&) {
        channels.clear();
        return -1;
    }
    return 0;
}

}  // namespace

int allocateChannels(ChannelTable& channels, int channelCount, std::uint64_t totalSamples) {
    return holdChannels(channels, channelCount, totalSamples, true);
}

int reserveChannels(ChannelTable& channels, int channelCount, std::uint64_t totalSamples) {
    return holdChannels(channels, channelCount, totalSamples, false);
}

// The channel buffers of one run: one zero-filled buffer of every sample per channel.
#include <exception>

#include "velkaresonyth.h"

int allocateChannels(ChannelTable& channels, int channelCount, std::uint64_t totalSamples) {
    try {
        channels.resize(static_cast<std::size_t>(channelCount));
        for (ChannelBuffer& buffer : channels) buffer.assign(totalSamples, 0);
    } catch (const std::exception&) {
        channels.clear();
        return -1;
    }
    return 0;
}

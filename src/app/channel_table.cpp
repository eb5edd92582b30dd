// The channel buffers of one run: room for every sample of every channel.
#include <exception>

#include <sys/mman.h>

#include "velkaresonyth.h"

namespace {

// Whole-piece buffers fault in by 2 MiB pages where the system offers them, not 4 KiB at a time.
void adviseLargePages(void* data, std::size_t bytes) {
#ifdef MADV_HUGEPAGE
    constexpr std::uintptr_t Large = std::uintptr_t{2} << 20;
    const auto begin = (reinterpret_cast<std::uintptr_t>(data) + Large - 1) & ~(Large - 1);
    const auto end = (reinterpret_cast<std::uintptr_t>(data) + bytes) & ~(Large - 1);
    if (end > begin) madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
#else
    (void)data;
    (void)bytes;
#endif
}

// Room for every channel, the first held ones zero-filled in full.
int holdChannels(ChannelTable& channels, int channelCount, std::uint64_t totalSamples, std::size_t held) {
    try {
        channels.resize(static_cast<std::size_t>(channelCount));
        for (std::size_t channel = 0; channel < channels.size(); ++channel) {
            ChannelBuffer& buffer = channels[channel];
            buffer.reserve(totalSamples);
            if (channel >= held) continue;
            adviseLargePages(buffer.data(), totalSamples * sizeof(std::int16_t));
            buffer.assign(totalSamples, 0);
        }
    } catch (const std::exception&) {
        channels.clear();
        return -1;
    }
    return 0;
}

}  // namespace

int allocateChannels(ChannelTable& channels, int channelCount, std::uint64_t totalSamples) {
    return holdChannels(channels, channelCount, totalSamples, static_cast<std::size_t>(channelCount));
}

int reserveChannels(ChannelTable& channels, int channelCount, std::uint64_t totalSamples) {
    return holdChannels(channels, channelCount, totalSamples, static_cast<std::size_t>(channelCount - 1));
}

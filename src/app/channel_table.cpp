// The channel buffers of one run: one zero-filled buffer of every sample per channel.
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

}  // namespace

int allocateChannels(ChannelTable& channels, int channelCount, std::uint64_t totalSamples) {
    try {
        channels.resize(static_cast<std::size_t>(channelCount));
        for (ChannelBuffer& buffer : channels) {
            buffer.reserve(totalSamples);
            adviseLargePages(buffer.data(), totalSamples * sizeof(std::int16_t));
            buffer.assign(totalSamples, 0);
        }
    } catch (const std::exception&) {
        channels.clear();
        return -1;
    }
    return 0;
}

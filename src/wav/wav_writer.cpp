// The WAV file's header, put byte by byte, and its frames, interleaved block by block.
#include "wav/wav_writer.h"

#include <algorithm>
#include <bit>

// writeSamples hands the 16-bit samples to the sink as raw memory, and WAV wants the low byte
// first, so a big-endian host must not compile this. The header does not depend on it: putLe16
// shifts its bytes out.
static_assert(std::endian::native == std::endian::little, "samples are written in host byte order");

namespace {

// The casts keep bits 0 to 15 and drop the rest: 44100 is 0xAC44 and goes out as 44 AC.
void putLe16(WavHeader& header, std::size_t offset, std::uint32_t value) {
    header[offset] = static_cast<std::uint8_t>(value);
    header[offset + 1] = static_cast<std::uint8_t>(value >> 8);
}

void putLe32(WavHeader& header, std::size_t offset, std::uint32_t value) {
    putLe16(header, offset, value & 0xFFFFu);
    putLe16(header, offset + 2, value >> 16);
}

// The array reference of length 5 admits only a four-character literal; its terminating zero is
// not copied.
void putTag(WavHeader& header, std::size_t offset, const char (&tag)[5]) {
    for (std::size_t i = 0; i < 4; ++i) header[offset + i] = static_cast<std::uint8_t>(tag[i]);
}

bool writeSamples(const ByteSink& sink, const std::int16_t* samples, std::size_t count) {
    return sink(samples, count * sizeof *samples);
}

}  // namespace

WavHeader buildWavHeader(std::int32_t sampleRate, std::int32_t channelCount, std::int32_t bitsPerSample,
                         std::uint32_t dataSize) {
    // Multiplied in 64 bits before the division by 8: 44100 Hz, 2 channels and 16 bits give 176400
    // bytes a second.
    const auto byteRate = static_cast<std::uint32_t>((std::int64_t{sampleRate} * channelCount * bitsPerSample) / 8);
    const auto blockAlign = static_cast<std::uint32_t>((std::int64_t{channelCount} * bitsPerSample) / 8);
    WavHeader header{};
    putTag(header, 0, "RIFF");
    // The sum is 32 bits wide and wraps above MaxWavDataBytes, so the caller keeps dataSize within
    // it.
    putLe32(header, 4, dataSize + 36);    // RIFF chunk size: everything after this field
    putTag(header, 8, "WAVE");
    putTag(header, 12, "fmt ");
    putLe32(header, 16, 16);              // format chunk size
    putLe16(header, 20, 1);               // integer PCM
    putLe16(header, 22, static_cast<std::uint32_t>(channelCount));
    putLe32(header, 24, static_cast<std::uint32_t>(sampleRate));
    putLe32(header, 28, byteRate);
    putLe16(header, 32, blockAlign);      // bytes per frame, all channels
    putLe16(header, 34, static_cast<std::uint32_t>(bitsPerSample));
    putTag(header, 36, "data");
    putLe32(header, 40, dataSize);
    return header;
}

bool writeWavHeader(const ByteSink& sink, std::int32_t sampleRate, std::int32_t channelCount,
                    std::int32_t bitsPerSample, std::uint32_t dataSize) {
    const WavHeader header = buildWavHeader(sampleRate, channelCount, bitsPerSample, dataSize);
    return sink(header.data(), header.size());
}

// The destination must hold frameCount * channelCount samples; in stereo, frame 3 fills places 6
// and 7.
void interleaveSamples(const std::int16_t* const* channels, int channelCount, std::uint32_t frameCount,
                       std::int16_t* destination) {
    const auto stride = static_cast<std::size_t>(channelCount);
    for (std::size_t i = 0; i < frameCount; ++i) {
        for (std::size_t j = 0; j < stride; ++j) destination[i * stride + j] = channels[j][i];
    }
}

// One channel needs no interleaving and goes out in a single call; any other count is handled as
// two channels.
bool writeFrames(const ByteSink& sink, int channelCount, std::size_t count, const std::int16_t* const* channels) {
    if (channelCount == 1) return writeSamples(sink, channels[0], count);
    constexpr std::uint32_t Chunk = 4096;
    std::array<std::int16_t, 2 * Chunk> frames;
    // Copies of the two pointers move forward block by block, so the caller's array stays as it
    // was.
    std::array<const std::int16_t*, 2> from{channels[0], channels[1]};
    for (std::size_t done = 0; done < count; done += Chunk) {
        // The last block may be short: 5000 frames go out as 4096 and then 904.
        const auto n = static_cast<std::uint32_t>(std::min<std::size_t>(Chunk, count - done));
        interleaveSamples(from.data(), 2, n, frames.data());
        if (!writeSamples(sink, frames.data(), std::size_t{n} * 2)) return false;
        for (const std::int16_t*& samples : from) samples += n;
    }
    return true;
}

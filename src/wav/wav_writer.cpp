// The WAV file: the 44-byte header, the samples (stereo interleaved), the rename into place and
// the close report.
#include <bit>
#include <cerrno>
#include <span>
#include <utility>
#include <vector>

#include "replacement_file.h"
#include "velkaresonyth.h"

static_assert(std::endian::native == std::endian::little, "samples are written in host byte order");

namespace {

using WavHeader = std::array<std::uint8_t, 44>;

void putLe16(WavHeader& header, std::size_t offset, std::uint32_t value) {
    header[offset] = static_cast<std::uint8_t>(value);
    header[offset + 1] = static_cast<std::uint8_t>(value >> 8);
}

void putLe32(WavHeader& header, std::size_t offset, std::uint32_t value) {
    putLe16(header, offset, value & 0xFFFFu);
    putLe16(header, offset + 2, value >> 16);
}

void putTag(WavHeader& header, std::size_t offset, const char (&tag)[5]) {
    for (std::size_t i = 0; i < 4; ++i) header[offset + i] = static_cast<std::uint8_t>(tag[i]);
}

bool writeSamples(std::FILE* file, const std::int16_t* samples, std::uint64_t count) {
    return std::fwrite(samples, sizeof *samples, count, file) == count;
}

// Stereo goes out in blocks, so no second copy of the whole piece is ever made.
bool writeInterleaved(std::FILE* file, const ChannelTable& channels, int channelCount,
                      std::uint64_t frameCount) {
    constexpr std::uint32_t BlockFrames = 16384;
    std::array<std::int16_t, BlockFrames * 2> block;
    std::array<const std::int16_t*, 2> blockChannels{};
    for (std::uint64_t first = 0; first < frameCount; first += BlockFrames) {
        const auto frames = static_cast<std::uint32_t>(std::min<std::uint64_t>(BlockFrames, frameCount - first));
        for (int j = 0; j < channelCount; ++j) blockChannels[static_cast<std::size_t>(j)] = channels[static_cast<std::size_t>(j)].data() + first;
        interleaveSamples(blockChannels.data(), channelCount, frames, block.data());
        if (!writeSamples(file, block.data(), std::uint64_t{frames} * static_cast<std::uint32_t>(channelCount))) return false;
    }
    return true;
}

}  // namespace

WavHeader buildWavHeader(std::int32_t sampleRate, std::int32_t channelCount,
                         std::int32_t bitsPerSample, std::uint32_t dataSize) {
    const auto byteRate = static_cast<std::uint32_t>((std::int64_t{sampleRate} * channelCount * bitsPerSample) / 8);
    const auto blockAlign = static_cast<std::uint32_t>((std::int64_t{channelCount} * bitsPerSample) / 8);
    WavHeader header{};
    putTag(header, 0, "RIFF");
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

int writeWavHeader(std::FILE* file, std::int32_t sampleRate, std::int32_t channelCount,
                   std::int32_t bitsPerSample, std::uint32_t dataSize) {
    const WavHeader header = buildWavHeader(sampleRate, channelCount, bitsPerSample, dataSize);
    return std::fwrite(header.data(), 1, header.size(), file) == header.size() ? 0 : -1;
}

void interleaveSamples(const std::int16_t* const* channels, int channelCount,
                       std::uint32_t frameCount, std::int16_t* destination) {
    const auto stride = static_cast<std::size_t>(channelCount);
    for (std::size_t i = 0; i < frameCount; ++i) {
        for (std::size_t j = 0; j < stride; ++j) destination[i * stride + j] = channels[j][i];
    }
}

int writeWavContents(std::FILE* file, const ChannelTable& channels, int channelCount, std::uint64_t dataBytes) {
    bool written = writeWavHeader(file, SampleRate, channelCount, 16, static_cast<std::uint32_t>(dataBytes)) == 0;
    if (written && channelCount == 1) written = writeSamples(file, channels[0].data(), dataBytes / 2);
    if (written && channelCount == 2) written = writeInterleaved(file, channels, channelCount, dataBytes / 4);
    return written ? 0 : -1;
}

namespace {

// The rename into place and the close report, after the contents went well or not.
int finishSoundFile(ReplacementFile& file, bool contentsWritten, const char* outputName) {
    if (!contentsWritten) {
        file.failedStep = "write";
        file.error = errno;
    }
    const bool written = contentsWritten && commitReplacement(file) == 0;
    abandonReplacement(file);
    if (written) {
        std::printf("\n    WAV file written successfully:\n\n    %s\n", outputName);
    } else {
        std::printf("Error while writing WAV file.\n");
    }
    std::printf("\n\n");
    return written ? 0 : -1;
}

// One block of frames, its samples by channel.
bool writeFrames(std::FILE* file, int channelCount, std::size_t count, const std::int16_t* const* channels) {
    if (channelCount == 1) return writeSamples(file, channels[0], count);
    constexpr std::uint32_t Chunk = 4096;
    std::array<std::int16_t, 2 * Chunk> frames;
    std::array<const std::int16_t*, 2> from{channels[0], channels[1]};
    for (std::size_t done = 0; done < count; done += Chunk) {
        const auto n = static_cast<std::uint32_t>(std::min<std::size_t>(Chunk, count - done));
        interleaveSamples(from.data(), 2, n, frames.data());
        if (!writeSamples(file, frames.data(), std::uint64_t{n} * 2)) return false;
        for (const std::int16_t*& samples : from) samples += n;
    }
    return true;
}

}  // namespace

int writeSoundFile(ReplacementFile& file, const ChannelTable& channels, int channelCount,
                   std::uint64_t dataBytes, const char* outputName) {
    return finishSoundFile(file, writeWavContents(file.stream, channels, channelCount, dataBytes) == 0, outputName);
}

int writeRenderedContents(std::FILE* file, const NoteList& noteList, ChannelTable& channels, int channelCount,
                          std::uint64_t dataBytes, std::vector<std::uint64_t>* clipped) {
    bool written = writeWavHeader(file, SampleRate, channelCount, 16, static_cast<std::uint32_t>(dataBytes)) == 0;
    const std::uint64_t frames = dataBytes / (2 * static_cast<std::uint64_t>(channelCount));
    std::vector<std::uint64_t> saturated = renderFloorAndNotes(noteList, channels, frames, [&](std::uint64_t, std::size_t count, const std::int16_t* const* samples) {
        written = written && writeFrames(file, channelCount, count, samples);
        return written;
    });
    if (clipped != nullptr) *clipped = std::move(saturated);
    return written ? 0 : -1;
}

int renderSoundFile(ReplacementFile& file, const NoteList& noteList, ChannelTable& channels, int channelCount,
                    std::uint64_t dataBytes, const char* outputName, std::vector<std::uint64_t>* clipped) {
    // Blocks of a few thousand samples reach the file in writes of this size.
    std::vector<char> streamBuffer(std::size_t{1} << 18);
    std::setvbuf(file.stream, streamBuffer.data(), _IOFBF, streamBuffer.size());
    const bool written = writeRenderedContents(file.stream, noteList, channels, channelCount, dataBytes, clipped) == 0;
    return finishSoundFile(file, written, outputName);  // closes the stream before its buffer goes
}

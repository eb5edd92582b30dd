// The WAV header byte for byte, the frame order and the bytes that reach the file.
#include <algorithm>
#include <vector>

#include "test_support.h"
#include "wav/wav_writer.h"

namespace {

// A sink that keeps every byte it takes.
ByteSink keepingIn(std::vector<std::uint8_t>& bytes) {
    return [&bytes](const void* data, std::size_t size) {
        const auto* from = static_cast<const std::uint8_t*>(data);
        bytes.insert(bytes.end(), from, from + size);
        return true;
    };
}

TEST(WavHeader, MonoOneSecondIsTheseBytes) {
    const std::array<std::uint8_t, 44> expected = {
        0x52, 0x49, 0x46, 0x46, 0x64, 0x1F, 0x00, 0x00, 0x57, 0x41, 0x56, 0x45, 0x66, 0x6D, 0x74,
        0x20, 0x10, 0x00, 0x00, 0x00, 0x01, 0x00, 0x01, 0x00, 0xA0, 0x0F, 0x00, 0x00, 0x40, 0x1F,
        0x00, 0x00, 0x02, 0x00, 0x10, 0x00, 0x64, 0x61, 0x74, 0x61, 0x40, 0x1F, 0x00, 0x00};
    EXPECT_EQ(buildWavHeader(4000, 1, 16, 8000), expected);
}

struct HeaderCase {
    std::int32_t rate;
    std::int32_t channels;
    std::uint32_t dataSize;
    std::uint32_t chunkSize;
    std::uint32_t byteRate;
    std::uint16_t blockAlign;
};

TEST(WavHeader, FieldsFollowRateChannelsAndSize) {
    const HeaderCase cases[] = {
        {4000, 2, 16000, 16036, 16000, 4},
        {4000, 1, 0xFFFFFFF0u, 0x14, 8000, 2},  // 0xFFFFFFF0 + 36 wraps modulo 2^32
        {4000, 1, 0, 36, 8000, 2},
    };
    for (const HeaderCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.channels << " channels, " << c.dataSize << " bytes");
        const auto h = buildWavHeader(c.rate, c.channels, 16, c.dataSize);
        const auto le32 = [&h](std::size_t at) { return h[at] | h[at + 1] << 8 | h[at + 2] << 16 | std::uint32_t{h[at + 3]} << 24; };
        const auto le16 = [&h](std::size_t at) { return static_cast<std::uint16_t>(h[at] | h[at + 1] << 8); };
        EXPECT_EQ(le32(4), c.chunkSize);
        EXPECT_EQ(le16(22), c.channels);
        EXPECT_EQ(le32(24), static_cast<std::uint32_t>(c.rate));
        EXPECT_EQ(le32(28), c.byteRate);
        EXPECT_EQ(le16(32), c.blockAlign);
        EXPECT_EQ(le16(34), 16);
        EXPECT_EQ(le32(40), c.dataSize);
    }
}

TEST(Interleave, LeftSampleFirst) {
    const std::int16_t left[] = {1, 2, 3};
    const std::int16_t right[] = {-1, -2, -3};
    const std::int16_t* channels[] = {left, right};
    std::int16_t frames[6] = {};
    interleaveSamples(channels, 2, 3, frames);
    EXPECT_EQ(std::vector<std::int16_t>(frames, frames + 6), (std::vector<std::int16_t>{1, -1, 2, -2, 3, -3}));
}

// Little-endian bytes appended one field at a time, independently of the writer's own helpers.
void appendLe(std::vector<std::uint8_t>& bytes, std::uint32_t value, int width) {
    for (int i = 0; i < width; ++i) bytes.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

void appendTag(std::vector<std::uint8_t>& bytes, const char* tag) { bytes.insert(bytes.end(), tag, tag + 4); }

// The file as the driver writes it: the header, then the frames in blocks of any length.
bool writeInBlocks(const ByteSink& sink, const std::vector<std::vector<std::int16_t>>& channels, std::size_t block) {
    const std::size_t frames = channels[0].size();
    const auto channelCount = static_cast<int>(channels.size());
    if (!writeWavHeader(sink, 4000, channelCount, 16, static_cast<std::uint32_t>(frames * channels.size() * 2))) {
        return false;
    }
    for (std::size_t first = 0; first < frames; first += block) {
        std::vector<const std::int16_t*> from;
        for (const auto& channel : channels) from.push_back(channel.data() + first);
        if (!writeFrames(sink, channelCount, std::min(block, frames - first), from.data())) return false;
    }
    return true;
}

TEST(SoundFile, StereoFileIsHeaderThenLeftRightFrames) {
    // Blocks longer than the writer's interleaving chunk, and a last one shorter.
    constexpr std::uint32_t Frames = 40000;
    std::vector<std::vector<std::int16_t>> channels(2, std::vector<std::int16_t>(Frames));
    for (std::uint32_t i = 0; i < Frames; ++i) {
        channels[0][i] = static_cast<std::int16_t>(i * 7);
        channels[1][i] = static_cast<std::int16_t>(-static_cast<std::int64_t>(i) * 3 - 1);
    }
    std::vector<std::uint8_t> expected;
    appendTag(expected, "RIFF");
    appendLe(expected, 36 + Frames * 4, 4);
    appendTag(expected, "WAVE");
    appendTag(expected, "fmt ");
    appendLe(expected, 16, 4);
    appendLe(expected, 1, 2);      // PCM
    appendLe(expected, 2, 2);      // channels
    appendLe(expected, 4000, 4);   // samples per second
    appendLe(expected, 16000, 4);  // bytes per second
    appendLe(expected, 4, 2);      // bytes per frame
    appendLe(expected, 16, 2);     // bits per sample
    appendTag(expected, "data");
    appendLe(expected, Frames * 4, 4);
    for (std::uint32_t i = 0; i < Frames; ++i) {
        appendLe(expected, static_cast<std::uint16_t>(channels[0][i]), 2);
        appendLe(expected, static_cast<std::uint16_t>(channels[1][i]), 2);
    }

    std::vector<std::uint8_t> bytes;
    EXPECT_TRUE(writeInBlocks(keepingIn(bytes), channels, 9000));
    ASSERT_EQ(bytes.size(), expected.size());
    EXPECT_TRUE(bytes == expected);
}

TEST(SoundFile, MonoWritesChannelZeroUnchanged) {
    std::vector<std::uint8_t> bytes;
    EXPECT_TRUE(writeInBlocks(keepingIn(bytes), {{1, -2, 300, -32768}}, 3));
    const std::vector<std::uint8_t> samples(bytes.begin() + 44, bytes.end());
    EXPECT_EQ(samples, (std::vector<std::uint8_t>{0x01, 0x00, 0xFE, 0xFF, 0x2C, 0x01, 0x00, 0x80}));
}

// A sink that refuses a write fails the file, and nothing more is written after it: the
// header refused, and a stereo block refused at its second chunk of interleaved frames.
TEST(SoundFile, ARefusedWriteFailsAndEndsTheWriting) {
    const std::vector<std::vector<std::int16_t>> stereo(2, std::vector<std::int16_t>(10000, 5));
    for (const std::size_t accepted : {std::size_t{0}, std::size_t{44 + 4096 * 4}}) {
        SCOPED_TRACE(accepted);
        std::size_t taken = 0;
        std::size_t writesAfterRefusal = 0;
        bool refused = false;
        const ByteSink sink = [&](const void*, std::size_t size) {
            if (refused) ++writesAfterRefusal;
            refused = refused || taken + size > accepted;
            if (!refused) taken += size;
            return !refused;
        };
        EXPECT_FALSE(writeInBlocks(sink, stereo, 10000));
        EXPECT_TRUE(refused);
        EXPECT_EQ(taken, accepted);
        EXPECT_EQ(writesAfterRefusal, 0u);
    }
}

}  // namespace

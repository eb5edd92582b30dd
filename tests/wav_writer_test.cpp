// The WAV header byte for byte, the frame order and the bytes that reach the file.
#include <filesystem>
#include <vector>

#include "replacement_file.h"
#include "test_support.h"

namespace {

std::vector<std::uint8_t> readAll(std::FILE* file) {
    std::rewind(file);
    std::vector<std::uint8_t> bytes;
    for (int c = std::fgetc(file); c != EOF; c = std::fgetc(file)) bytes.push_back(static_cast<std::uint8_t>(c));
    return bytes;
}

TEST(WavHeader, MonoOneSecondIsTheseBytes) {
    const std::array<std::uint8_t, 44> expected = {
        0x52, 0x49, 0x46, 0x46, 0x64, 0x1F, 0x00, 0x00, 0x57, 0x41, 0x56, 0x45, 0x66, 0x6D, 0x74,
        0x20, 0x10, 0x00, 0x00, 0x00, 0x01, 0x00, 0x01, 0x00, 0xA0, 0x0F, 0x00, 0x00, 0x40, 0x1F,
        0x00, 0x00, 0x02, 0x00, 0x10, 0x00, 0x64, 0x61, 0x74, 0x61, 0x40, 0x1F, 0x00, 0x00};
    EXPECT_EQ(buildWavHeader(4000, 1, 16, 8000), expected);
}

TEST(WavHeader, StereoFields) {
    const auto h = buildWavHeader(4000, 2, 16, 16000);
    const auto le32 = [&h](std::size_t at) { return h[at] | h[at + 1] << 8 | h[at + 2] << 16 | std::uint32_t{h[at + 3]} << 24; };
    const auto le16 = [&h](std::size_t at) { return h[at] | h[at + 1] << 8; };
    EXPECT_EQ(le32(4), 16036u);
    EXPECT_EQ(le16(22), 2);
    EXPECT_EQ(le32(28), 16000u);
    EXPECT_EQ(le16(32), 4);
    EXPECT_EQ(le32(40), 16000u);
}

TEST(WavHeader, ChunkSizeWrapsIn32Bits) {
    const auto h = buildWavHeader(4000, 1, 16, 0xFFFFFFF0u);
    EXPECT_EQ(h[4], 0x14);  // 0xFFFFFFF0 + 36 modulo 2^32 = 0x14
    EXPECT_EQ(h[7], 0x00);
}

TEST(Interleave, LeftSampleFirst) {
    const std::int16_t left[] = {1, 2, 3};
    const std::int16_t right[] = {-1, -2, -3};
    const std::int16_t* channels[] = {left, right};
    std::int16_t frames[6] = {};
    interleaveSamples(channels, 2, 3, frames);
    EXPECT_EQ(std::vector<std::int16_t>(frames, frames + 6), (std::vector<std::int16_t>{1, -1, 2, -2, 3, -3}));
}

class SoundFile : public FreshSettings {};

// Little-endian bytes appended one field at a time, independently of the writer's own helpers.
void appendLe(std::vector<std::uint8_t>& bytes, std::uint32_t value, int width) {
    for (int i = 0; i < width; ++i) bytes.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

void appendTag(std::vector<std::uint8_t>& bytes, const char* tag) { bytes.insert(bytes.end(), tag, tag + 4); }

TEST_F(SoundFile, StereoFileIsHeaderThenLeftRightFrames) {
    // Longer than one write block, and not a multiple of it.
    constexpr std::uint32_t Frames = 40000;
    ChannelTable channels(2, ChannelBuffer(Frames));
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

    std::FILE* file = std::tmpfile();
    EXPECT_EQ(writeWavContents(file, channels, 2, Frames * 4), 0);
    const auto bytes = readAll(file);
    std::fclose(file);
    ASSERT_EQ(bytes.size(), expected.size());
    EXPECT_TRUE(bytes == expected);
}

TEST_F(SoundFile, MonoWritesChannelZeroUnchanged) {
    ChannelTable channels(1, ChannelBuffer{1, -2, 300, -32768});
    std::FILE* file = std::tmpfile();
    EXPECT_EQ(writeWavContents(file, channels, 1, 8), 0);
    const auto bytes = readAll(file);
    std::fclose(file);
    const std::vector<std::uint8_t> samples(bytes.begin() + 44, bytes.end());
    EXPECT_EQ(samples, (std::vector<std::uint8_t>{0x01, 0x00, 0xFE, 0xFF, 0x2C, 0x01, 0x00, 0x80}));
}

TEST_F(SoundFile, FullDeviceIsReportedAsFailure) {
    // 4 samples make a 52-byte file that stays in the stream's buffer until the flush.
    for (const std::uint64_t samples : {4000u, 4u}) {
        SCOPED_TRACE(samples);
        std::FILE* file = std::fopen("/dev/full", "wb");
        ASSERT_NE(file, nullptr);
        ChannelTable channels(1, ChannelBuffer(samples));
        const bool written = writeWavContents(file, channels, 1, samples * 2) == 0 && std::fflush(file) == 0;
        EXPECT_FALSE(written);
        std::fclose(file);
    }
}

class SoundFileInPlace : public FreshSettingsInScratchDirectory {};

TEST_F(SoundFileInPlace, ReportFollowsTheRename) {
    const std::string name = (dir / "m.wav").string();
    ReplacementFile file;
    ASSERT_EQ(openReplacement(name.c_str(), file), 0);
    ChannelTable channels(1, ChannelBuffer{1, -2});
    const std::string report = printed([&] { EXPECT_EQ(writeSoundFile(file, channels, 1, 4, "m.wav"), 0); });
    EXPECT_EQ(report, "\n    WAV file written successfully:\n\n    m.wav\n\n\n");
    EXPECT_EQ(std::filesystem::file_size(name), 48u);
    EXPECT_EQ(file.temporaryName[0], '\0');
}

TEST_F(SoundFileInPlace, FailedRenameIsReportedAndLeavesNoFile) {
    const std::string name = (dir / "m.wav").string();
    ReplacementFile file;
    ASSERT_EQ(openReplacement(name.c_str(), file), 0);
    std::filesystem::create_directory(name);
    ChannelTable channels(1, ChannelBuffer{1, -2});
    const std::string report = printed([&] { EXPECT_EQ(writeSoundFile(file, channels, 1, 4, "m.wav"), -1); });
    EXPECT_EQ(report, "Error while writing WAV file.\n\n\n");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir), {}), 1) << "only the directory";
}

// Rendered straight into a file that fails: every note's line still shows, then the failure,
// and nothing is left beside the name.
TEST_F(SoundFileInPlace, FailingWritesWhileRenderingAreReported) {
    struct Case {
        const char* name;
        const char* notes;
    };
    const Case cases[] = {
        {"mono, longer than the stream's buffer", "0 60 30000\n1000 64 100\n"},
        {"stereo, failing only at the flush", "0 60 1\n0 -64 1\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        resetSettings();
        static NoteList list;
        ASSERT_EQ(readNoteText(c.notes, list), 0);
        const std::uint64_t samples = list.endTime * 4;
        ChannelTable channels;
        ASSERT_EQ(reserveChannels(channels, TotalChannels, samples), 0);
        const std::string name = (dir / "m.wav").string();
        ReplacementFile file;
        ASSERT_EQ(openReplacement(name.c_str(), file), 0);
        std::fclose(file.stream);
        file.stream = std::fopen("/dev/full", "wb");
        ASSERT_NE(file.stream, nullptr);
        seedNoiseDraws(1);
        const std::string out = printed([&] {
            const std::uint64_t dataBytes = samples * static_cast<std::uint64_t>(TotalChannels) * 2;
            EXPECT_EQ(renderSoundFile(file, list, channels, TotalChannels, dataBytes, "m.wav"), -1);
        });
        ChannelTable other(static_cast<std::size_t>(TotalChannels), ChannelBuffer(samples));
        const std::string lines = printed([&] { renderNotes(list, other); });
        EXPECT_EQ(out, lines + "Error while writing WAV file.\n\n\n");
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir), {}), 0);
    }
}

}  // namespace

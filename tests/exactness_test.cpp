// The fast paths give the bytes of the direct formulas: noise draws, floor, tones, whole files.
#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "replacement_file.h"

#include "test_support.h"

namespace {

TEST(NoiseDraws, SameAsRandAfterSrand) {
    for (unsigned seed : {0u, 1u, 42u, 1766381234u, 4294967295u}) {
        SCOPED_TRACE(seed);
        seedNoiseDraws(seed);
        std::srand(seed);
        std::vector<int> draws(1000);
        for (int block = 0; block < 1000; ++block) {
            drawNoise(draws.data(), draws.size());
            for (int r : draws) ASSERT_EQ(r, std::rand()) << "block " << block;
        }
    }
}

TEST(NoiseDraws, OwnGeneratorAgreesWithRandOverAHundredMillionDraws) {
#ifndef __GLIBC__
    GTEST_SKIP() << "the generator is a copy of glibc's";
#endif
    // 0 seeds like 1; from 2^31 on the seed is a negative word.
    for (unsigned seed : {0u, 42u, 1766381234u, 2147483648u, 4294967295u}) {
        SCOPED_TRACE(seed);
        FeedbackGenerator generator = seededFeedbackGenerator(seed);
        std::srand(seed);
        std::vector<int> draws(1 << 16);
        std::vector<int> expected(draws.size());
        for (std::uint64_t drawn = 0; drawn < 100'000'000; drawn += draws.size()) {
            drawFeedback(generator, draws.data(), draws.size());
            for (int& r : expected) r = std::rand();
            ASSERT_TRUE(draws == expected) << "within draws " << drawn << " to " << drawn + draws.size();
        }
    }
}

// The direct formula with rand(), sample by sample, against the table-driven fill.
void expectFloorMatchesDirectFormula(std::uint64_t first, std::uint64_t count) {
    constexpr std::uint64_t Chunk = 1 << 20;
    std::vector<std::int16_t> fast(Chunk);
    seedNoiseDraws(20261222);
    std::srand(20261222);
    for (std::uint64_t start = first; start < first + count; start += Chunk) {
        const std::uint64_t n = std::min(Chunk, first + count - start);
        fillFloorSamples(fast.data(), start, n);
        for (std::uint64_t k = 0; k < n; ++k) {
            ASSERT_EQ(fast[k], backgroundFloorSample(start + k, std::rand())) << "sample " << start + k;
        }
    }
}

TEST(FloorExactness, FirstHundredMillionSamples) { expectFloorMatchesDirectFormula(0, 100'000'000); }

TEST(FloorExactness, TenMillionSamplesEndingAtTheLongestMonoPiece) {
    const std::uint64_t last = 2147483627;
    expectFloorMatchesDirectFormula(last + 1 - 10'000'000, 10'000'000);
}

TEST(FloorExactness, ShortRunsFromEveryPhase) {
    for (std::uint64_t first : {0ull, 1ull, 124ull, 125ull, 126ull, 249ull, 250ull, 251ull, 999'999'875ull}) {
        for (std::uint64_t count : {0ull, 1ull, 2ull, 126ull, 600ull}) {
            SCOPED_TRACE(testing::Message() << first << "+" << count);
            expectFloorMatchesDirectFormula(first, count);
        }
    }
}

// Every note by the direct formula, no shared values, each with its console line; the sums
// are kept in 64 bits and saturated once, at the end.
void addNotesDirectly(const NoteList& list, ChannelTable& channels) {
    std::vector<std::vector<std::int64_t>> sums;
    for (const ChannelBuffer& buffer : channels) sums.emplace_back(buffer.begin(), buffer.end());
    for (int i = 0; i < list.count; ++i) {
        const NoteEvent& note = list.notes[static_cast<std::size_t>(i)];
        const double cents = isMidiNoteNumber(note.note) ? tune(truncateToInt32(note.note)) : static_cast<double>(note.note);
        PrintNoteColumns(note, cents);
        std::vector<std::int16_t> tone(note.duration * 4ull);  // one note alone stays within 16 bits
        generateSineWave(tone.data(), note.duration * 4, f(cents), NoteAmplitude);
        std::vector<std::int64_t>& channel = sums[static_cast<std::size_t>(note.channel)];
        for (std::size_t k = 0; k < tone.size(); ++k) channel[note.onset * 4ull + k] += tone[k];
    }
    for (std::size_t c = 0; c < channels.size(); ++c) {
        std::transform(sums[c].begin(), sums[c].end(), channels[c].begin(),
                       [](std::int64_t sum) { return static_cast<std::int16_t>(std::clamp<std::int64_t>(sum, -32768, 32767)); });
    }
}

// A straightforward renderer: direct floor with rand(), direct tones, nothing shared.
ChannelTable renderDirectly(const NoteList& list, unsigned seed) {
    ChannelTable channels(static_cast<std::size_t>(TotalChannels), ChannelBuffer(list.endTime * 4));
    std::srand(seed);
    for (ChannelBuffer& buffer : channels) {
        for (std::uint64_t i = 0; i < buffer.size(); ++i) buffer[i] = backgroundFloorSample(i, std::rand());
    }
    addNotesDirectly(list, channels);
    return channels;
}

class WholePiece : public FreshSettings {};

TEST_F(WholePiece, RenderedLikeTheDirectFormulas) {
    std::string text;
    for (int i = 0; i < 300; ++i) {
        const int note = 48 + (i * 7) % 30;
        text += std::to_string(i * 97) + " " + (i % 3 == 0 ? "-" : "") + std::to_string(note) + " " +
                std::to_string(50 + (i * 131) % 2000) + "\n";
    }
    text += "100 6950 3000\n200 -7000.5 40\n";
    static NoteList list;
    selectTuning(11, 4);
    HighSharp = 1.5f;
    ASSERT_EQ(readNoteText(text, list), 0);
    ChannelTable fast;
    std::time_t before = 0;
    std::time_t after = 0;
    do {
        before = std::time(nullptr);
        ASSERT_EQ(allocateChannels(fast, TotalChannels, list.endTime * 4), 0);
        fillBackgroundFloor(fast, TotalChannels, list.endTime * 4);
        after = std::time(nullptr);
    } while (before != after);
    const std::string fastLines = printed([&] { renderNotes(list, fast); });
    ChannelTable direct;
    const std::string directLines = printed([&] { direct = renderDirectly(list, static_cast<unsigned>(before)); });
    EXPECT_EQ(fastLines, directLines);
    ASSERT_EQ(fast.size(), 2u);
    EXPECT_TRUE(fast == direct);
}

TEST_F(WholePiece, ValuesPastTheSharingCapAreComputedDirectly) {
    // Each pitch needs five eighths of the cap: the first one's values are shared, the second's
    // no longer fit and are computed directly; a third, short note shares again.
    const std::string duration = std::to_string(MaxSharedToneValues * 5 / 8 / 4);
    std::string text;
    for (const char* pitch : {"69", "72"}) text.append("0 ").append(pitch).append(" ").append(duration).append("\n");
    text.append("1000 64 500\n");
    static NoteList list;
    ASSERT_EQ(readNoteText(text, list), 0);
    ChannelTable fast(1, ChannelBuffer(list.endTime * 4));
    ChannelTable direct = fast;
    const std::string fastLines = printed([&] { renderNotes(list, fast); });
    const std::string directLines = printed([&] { addNotesDirectly(list, direct); });
    EXPECT_EQ(fastLines, directLines);
    EXPECT_TRUE(fast == direct);
}

// The bytes of a WAV file holding the channels, frames interleaved.
std::string wavFileBytes(const ChannelTable& channels) {
    const std::uint64_t frames = channels[0].size();
    const auto header = buildWavHeader(4000, static_cast<std::int32_t>(channels.size()), 16,
                                       static_cast<std::uint32_t>(frames * channels.size() * 2));
    std::string bytes(header.begin(), header.end());
    for (std::uint64_t i = 0; i < frames; ++i) {
        for (const ChannelBuffer& buffer : channels) {
            const auto sample = static_cast<std::uint16_t>(buffer[i]);
            bytes += static_cast<char>(sample & 0xFF);
            bytes += static_cast<char>(sample >> 8);
        }
    }
    return bytes;
}

// Every case with the draws from each source; only glibc has the program's own.
template <typename Case, std::size_t N>
std::vector<std::pair<Case, NoiseSource>> casesBySource(const Case (&cases)[N]) {
    std::vector<std::pair<Case, NoiseSource>> bySource;
    for (const Case& c : cases) {
#ifdef __GLIBC__
        bySource.push_back({c, NoiseSource::Own});
#endif
        bySource.push_back({c, NoiseSource::Platform});
    }
    return bySource;
}

class WrittenAsRendered : public FreshSettingsInScratchDirectory {};

// The driver's path: frames rendered block by block straight into the file. With the program's
// own generator each channel draws from its own stream; with the C library's the left channel is
// held whole first. The file and the console must be those of the direct renderer either way.
TEST_F(WrittenAsRendered, FileAndLinesAreThoseOfTheDirectFormulas) {
    std::string manyNotes;
    for (int i = 0; i < 300; ++i) {
        manyNotes += std::to_string(i * 97) + " " + (i % 3 == 0 ? "-" : "") + std::to_string(40 + (i * 7) % 80) + " " +
                     std::to_string(1 + (i * 131) % 2000) + "\n";
    }
    std::string dense;  // 1024 notes, most samples past the 16-bit range
    for (int i = 0; i < MaxNotes; ++i) dense += std::to_string(i * 5) + " " + std::to_string(i % 127 + 1) + " 6000\n";
    struct Case {
        const char* name;
        std::string notes;
    };
    const Case cases[] = {
        {"one millisecond", "0 69 1\n"},
        {"mono, a silent stretch of several blocks between notes", "0 60 100\n9000 64 1500\n"},
        {"stereo, each channel silent where the other sounds", "0 60 3000\n3000 -64 3000\n"},
        {"stereo, four notes clipping on the right, short ones on the left",
         "0 -69 1000\n0 -69 1000\n0 -69 1000\n0 -69 1000\n10 69 6\n10 69 6\n10 69 6\n"},
        {"300 notes in both channels, short and long", manyNotes},
        {"1024 overlapping notes in one channel", dense},
    };
    unsigned seed = 20261224;
    for (const auto& [c, source] : casesBySource(cases)) {
        SCOPED_TRACE(testing::Message() << c.name << (source == NoiseSource::Own ? ", own" : ", C library's") << " draws");
        resetSettings();
        static NoteList list;
        ASSERT_EQ(readNoteText(c.notes, list), 0);
        const std::uint64_t samples = list.endTime * 4;
        const std::uint64_t dataBytes = samples * static_cast<std::uint64_t>(TotalChannels) * 2;
        const std::string name = (dir / "piece.wav").string();
        ChannelTable channels;
        ASSERT_EQ(reserveChannels(channels, TotalChannels, samples), 0);
        ReplacementFile file;
        ASSERT_EQ(openReplacement(name.c_str(), file), 0);
        seedNoiseDraws(++seed, source);
        const std::string lines = printed([&] {
            EXPECT_EQ(renderSoundFile(file, list, channels, TotalChannels, dataBytes, "piece.wav"), 0);
        });
        ChannelTable direct;
        const std::string directLines = printed([&] { direct = renderDirectly(list, seed); });
        EXPECT_EQ(lines, directLines + "\n    WAV file written successfully:\n\n    piece.wav\n\n\n");
        std::ifstream written(name, std::ios::binary);
        const std::string bytes{std::istreambuf_iterator<char>(written), {}};
        EXPECT_TRUE(bytes == wavFileBytes(direct)) << bytes.size() << " bytes";
    }
}

}  // namespace

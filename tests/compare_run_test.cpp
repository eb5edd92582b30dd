// Whole runs of --compare, --gain=peak and --intervals: the files against separate runs, the
// joined file's parts, the level reached and the figures of the intervals.
#include <cmath>
#include <cstdio>
#include <regex>

#include "reference_renderer.h"
#include "run_support.h"

namespace {

using Files = std::vector<std::string>;

const std::string Chorale = readFileBytes(std::filesystem::path(VELKARESONYTH_SOURCE_DIR) / "examples/chorale.txt");
const std::string Beats = readFileBytes(std::filesystem::path(VELKARESONYTH_SOURCE_DIR) / "examples/beats.txt");
const std::string SixVoices = "0 60 2000\n0 64 2000\n0 67 2000\n0 72 2000\n0 76 2000\n0 79 2000\n";

// The 16-bit samples after a WAV file's 44-byte header, frames interleaved.
std::vector<std::int16_t> samplesOf(const std::string& wav) {
    std::vector<std::int16_t> samples;
    for (std::size_t at = 44; at + 1 < wav.size(); at += 2) samples.push_back(sampleAt(wav, at));
    return samples;
}

int loudestOf(const std::vector<std::int16_t>& samples) {
    int loudest = 0;
    for (const std::int16_t s : samples) loudest = std::max(loudest, std::abs(static_cast<int>(s)));
    return loudest;
}

std::uint32_t le32(const std::string& bytes, std::size_t at) {
    std::uint32_t value = 0;
    for (int i = 3; i >= 0; --i) value = value << 8 | static_cast<unsigned char>(bytes.at(at + static_cast<std::size_t>(i)));
    return value;
}

std::string fixed(double value, const char* format) {
    char text[64];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

class CompareRuns : public ProgramRun {
protected:
    std::string wav(const std::string& name) const { return readFileBytes(dir / name); }
};

const Files ChoraleTakes = {"chorale_Equal-Temperament.wav", "chorale_Just-Intonation.wav", "chorale_PietroAaron(1523).wav",
                            "chorale_WerckmeisterIII(1691).wav"};

TEST_F(CompareRuns, EachTemperamentInTheFileASeparateRunWrites) {
    writeFile("chorale.txt", Chorale);
    std::vector<std::string> separate;
    for (const char* word : {"", "J", "M", "W"}) {
        std::vector<std::string> words{"--seed=5", "--gain=auto", "-q"};
        if (*word != '\0') words.emplace_back(word);
        words.emplace_back("chorale.txt");
        ASSERT_EQ(run(words).status, 0);
        separate.push_back(wav(ChoraleTakes[separate.size()]));
    }
    for (const std::string& name : ChoraleTakes) std::filesystem::remove(dir / name);
    const RunResult r = run({"--seed=5", "--gain=auto", "--compare=ET,J,M,W", "chorale.txt"});
    ASSERT_EQ(r.status, 0) << r.err;
    for (std::size_t i = 0; i < ChoraleTakes.size(); ++i) {
        SCOPED_TRACE(ChoraleTakes[i]);
        EXPECT_TRUE(wav(ChoraleTakes[i]) == separate[i]);
        EXPECT_NE(r.out.find("WAV file written successfully:\n\n    " + ChoraleTakes[i] + "\n"), std::string::npos);
    }
    EXPECT_NE(r.out.find(" Duration    9000 ms    Equal-Temperament, Just-Intonation, PietroAaron(1523), "
                         "WerckmeisterIII(1691)\n"),
              std::string::npos) << r.out;
    std::size_t tables = 0;
    for (std::size_t at = 0; (at = r.out.find("MIDI       cents", at)) != std::string::npos; ++at) ++tables;
    EXPECT_EQ(tables, 1u) << "the note table once";
    EXPECT_EQ(r.out.find("Verdict on PietroAaron(1523)") != std::string::npos, true);
    // The gain is the same for every take: said once.
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
}

TEST_F(CompareRuns, JoinedFileHoldsEveryTakeASecondOfFloorApart) {
    writeFile("chorale.txt", Chorale);
    std::vector<std::vector<std::int16_t>> separate;
    for (const char* word : {"", "M"}) {
        std::vector<std::string> words{"--seed=9", "--gain=auto", "-q", "-o", "one.wav"};
        if (*word != '\0') words.emplace_back(word);
        words.emplace_back("chorale.txt");
        ASSERT_EQ(run(words).status, 0);
        separate.push_back(samplesOf(wav("one.wav")));
    }
    const RunResult r = run({"--seed=9", "--gain=auto", "--compare=ET,M,ET", "-o", "ab.wav", "chorale.txt"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(filesHere(), (Files{"ab.wav", "chorale.txt", "one.wav"}));
    std::smatch found;
    std::vector<double> seconds;
    for (std::string out = r.out; std::regex_search(out, found, std::regex(" +([0-9.]+) s  ([^\n]+)\n"));
         out = found.suffix()) {
        seconds.push_back(std::stod(found[1]));
    }
    ASSERT_EQ(seconds, (std::vector<double>{0.0, 10.0, 20.0})) << r.out;
    EXPECT_NE(r.out.find("10.000 s  PietroAaron(1523)\n"), std::string::npos);
    // Stereo at 4000 Hz: 9 s of each take, 1 s of floor between.
    const std::string bytes = wav("ab.wav");
    const std::vector<std::int16_t> joined = samplesOf(bytes);
    const std::size_t take = 9 * 4000 * 2;
    const std::size_t gap = 4000 * 2;
    ASSERT_EQ(joined.size(), 3 * take + 2 * gap);
    EXPECT_EQ(le32(bytes, 40), joined.size() * 2) << "the header's data size";
    EXPECT_EQ(le32(bytes, 4), joined.size() * 2 + 36);
    const std::size_t starts[] = {0, take + gap, 2 * (take + gap)};
    const std::vector<std::int16_t>* parts[] = {&separate[0], &separate[1], &separate[0]};
    for (std::size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_TRUE(std::equal(parts[i]->begin(), parts[i]->end(), joined.begin() + static_cast<std::ptrdiff_t>(starts[i])));
    }
    // Between them the floor of a silent second, as the formulas give it with the same seed.
    const auto silence = referenceChannels({}, 2, 4000, 9);
    for (std::size_t between : {take, 2 * take + gap}) {
        for (std::size_t k = 0; k < 4000; ++k) {
            ASSERT_EQ(joined[between + 2 * k], silence[0][k]) << k;
            ASSERT_EQ(joined[between + 2 * k + 1], silence[1][k]) << k;
        }
    }
}

// -1 dBFS is 29203.6 of 32767: the loudest sample is the largest one not above it.
TEST_F(CompareRuns, PeakGainBringsTheLoudestSampleToItsLevel) {
    writeFile("chord.txt", SixVoices);
    const double level = 32767.0 * std::pow(10.0, -1.0 / 20.0);
    struct Case {
        std::vector<std::string> words;
        double decibels;
    };
    const Case cases[] = {
        {{}, -1.0},
        {{"--gain=peak:-6"}, -6.0},
        {{"--tone=organ", "--rate=44100"}, -1.0},
        {{"--tone=harpsichord", "--rate=22050", "W"}, -1.0},
        {{"--gain=peak:-0"}, 0.0},
    };
    for (const Case& c : cases) {
        std::vector<std::string> words{"--seed=2", "--gain=peak", "-q", "-o", "peak.wav"};
        words.insert(words.end(), c.words.begin(), c.words.end());
        words.emplace_back("chord.txt");
        const RunResult r = run(words);
        SCOPED_TRACE(r.err);
        ASSERT_EQ(r.status, 0);
        const double wanted = 32767.0 * std::pow(10.0, c.decibels / 20.0);
        const int loudest = loudestOf(samplesOf(wav("peak.wav")));
        EXPECT_LE(loudest, wanted);
        EXPECT_GT(loudest, wanted - 1.0);
        EXPECT_NE(r.err.find("the loudest sample " + std::to_string(loudest) + ", " + fixed(20.0 * std::log10(loudest / 32767.0), "%.2f") + " dBFS"),
                  std::string::npos);
    }
    EXPECT_EQ(std::floor(level), 29203.0);
}

// Under --compare the loudest take sets the gain: its file is the one --gain=peak gives it alone,
// and the others lie below the level.
TEST_F(CompareRuns, PeakGainKeepsTheLoudestTakeAtTheLevel) {
    writeFile("chorale.txt", Chorale);
    // Werckmeister's is the loudest here, neither first nor last.
    const RunResult r = run({"--seed=4", "--gain=peak", "--tone=organ", "--rate=22050", "-q", "--compare=M,W,ET", "chorale.txt"});
    ASSERT_EQ(r.status, 0) << r.err;
    const Files names = {"chorale_PietroAaron(1523)_organ_22050.wav", "chorale_WerckmeisterIII(1691)_organ_22050.wav",
                         "chorale_Equal-Temperament_organ_22050.wav"};
    const char* words[] = {"M", "W", ""};
    std::size_t atLevel = 0;
    for (std::size_t i = 0; i < names.size(); ++i) {
        const int loudest = loudestOf(samplesOf(wav(names[i])));
        EXPECT_LE(loudest, 29203) << names[i];
        if (loudest == 29203) atLevel = i;
    }
    std::vector<std::string> alone{"--seed=4", "--gain=peak", "--tone=organ", "--rate=22050", "-q", "-o", "alone.wav"};
    if (*words[atLevel] != '\0') alone.emplace_back(words[atLevel]);
    alone.emplace_back("chorale.txt");
    ASSERT_EQ(run(alone).status, 0);
    EXPECT_TRUE(wav("alone.wav") == wav(names[atLevel])) << names[atLevel];
    EXPECT_EQ(atLevel, 1u);
    EXPECT_LT(loudestOf(samplesOf(wav(names[0]))), 29203);
    EXPECT_LT(loudestOf(samplesOf(wav(names[2]))), 29203);
}

double cents(double ratio) { return 1200.0 * std::log2(ratio); }
double equalHz(int note) { return 440.0 * std::pow(2.0, (note - 69) / 12.0); }

TEST_F(CompareRuns, IntervalsOfTheBeatsExample) {
    writeFile("beats.txt", Beats);
    const RunResult r = run({"--seed=1", "--tone=organ", "--rate=44100", "--intervals", "--compare=ET,J", "beats.txt"});
    ASSERT_EQ(r.status, 0) << r.err;
    const double C4 = equalHz(60), E4 = equalHz(64), G4 = equalHz(67);
    const std::string third = "C4-E4       " + fixed(400.0, "%.2f") + " c  5/4     " + fixed(400.0 - cents(1.25), "%+.2f") +
                              " c  beats " + fixed(std::fabs(5 * C4 - 4 * E4), "%.2f") + " Hz  (p 5, q 4, ";
    const std::string fifth = "C4-G4       " + fixed(700.0, "%.2f") + " c  3/2      " + fixed(700.0 - cents(1.5), "%+.2f") +
                              " c  beats " + fixed(std::fabs(3 * C4 - 2 * G4), "%.2f") + " Hz  (p 3, q 2, ";
    const std::string just = "C4-E4       " + fixed(cents(1.25), "%.2f") + " c  5/4       0.00 c  no beat  (p 5, q 4)\n";
    EXPECT_EQ(third, "C4-E4       400.00 c  5/4     +13.69 c  beats 10.38 Hz  (p 5, q 4, ");
    EXPECT_EQ(fifth, "C4-G4       700.00 c  3/2      -1.96 c  beats 0.89 Hz  (p 3, q 2, ");
    const std::size_t justTable = r.out.find("Intervals in Just-Intonation");
    ASSERT_NE(justTable, std::string::npos);
    const std::string equalPart = r.out.substr(0, justTable);
    EXPECT_NE(equalPart.find("     0 -     2000 ms   C4 (6000.00)  E4 (6400.00)  G4 (6700.00)\n"), std::string::npos) << r.out;
    EXPECT_NE(equalPart.find("  2000 -     4000 ms   C4 (6000.00)  E4 (6400.00)\n     " + third), std::string::npos);
    EXPECT_NE(equalPart.find("  4000 -     6000 ms   C4 (6000.00)  G4 (6700.00)\n     " + fifth), std::string::npos);
    EXPECT_NE(r.out.find("  2000 -     4000 ms   C4 (6015.64)  E4 (6401.95)\n     " + just, justTable), std::string::npos)
        << r.out;
    EXPECT_LT(r.out.find("MIDI       cents"), r.out.find("Intervals in")) << "after the note table";
    EXPECT_LT(r.out.find("Verdict on Just-Intonation"), r.out.find("WAV file written"));
    const RunResult quiet = run({"-q", "--intervals", "--compare=ET,J", "beats.txt"});
    EXPECT_EQ(quiet.out, "");
}

TEST_F(CompareRuns, IntervalsFileFailsTheRunWithItsReason) {
    writeFile("beats.txt", Beats);
    const RunResult r = run({"--seed=1", "--intervals=nowhere/beats.csv", "beats.txt"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.out.find("WAV file written successfully"), std::string::npos) << "the sound was written before";
    EXPECT_TRUE(r.out.ends_with("Could not write the intervals.\n")) << r.out;
    EXPECT_EQ(r.err, "velkaresonyth: cannot write the intervals to \"nowhere/beats.csv\": No such file or directory\n");
    EXPECT_EQ(r.out.find("Intervals in"), std::string::npos) << "the table goes to the file";
    EXPECT_NE(r.out.find("Verdict on Equal-Temperament"), std::string::npos);
}

TEST_F(CompareRuns, StrictComparisonWritesNoTakeWhenOneClips) {
    writeFile("chord.txt", SixVoices);
    const RunResult r = run({"--strict", "--seed=1", "--compare=ET,J", "chord.txt"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("Equal-Temperament: samples clipped"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("Just-Intonation: samples clipped"), std::string::npos) << r.err;
    EXPECT_EQ(filesHere(), Files{"chord.txt"}) << "no file, no temporary";
}

TEST_F(CompareRuns, NamesCarryTheToneAndTheRateWhenEitherIsGiven) {
    writeFile("chorale.txt", Chorale);
    struct Case {
        std::vector<std::string> words;
        const char* name;
    };
    const Case cases[] = {
        {{"--tone=organ", "--rate=44100", "W"}, "chorale_WerckmeisterIII(1691)_organ_44100.wav"},
        {{"--rate=8000"}, "chorale_Equal-Temperament_sine_8000.wav"},
        {{"--tone=harpsichord", "W1", "2.5"}, "chorale_Vallotti(1781)HS2_harpsichord_4000.wav"},
        {{"--tone=organ", "-o", "given.wav"}, "given.wav"},
        {{"J"}, "chorale_Just-Intonation.wav"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> words{"--seed=1", "-q"};
        words.insert(words.end(), c.words.begin(), c.words.end());
        words.emplace_back("chorale.txt");
        ASSERT_EQ(run(words).status, 0);
        EXPECT_TRUE(std::filesystem::exists(dir / c.name));
        std::filesystem::remove(dir / c.name);
    }
}

}  // namespace

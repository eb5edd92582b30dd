// Whole runs of --compare, --gain=peak and --intervals: the files against separate runs, the
// joined file's parts, the level reached and the figures of the intervals.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <map>
#include <regex>
#include <sstream>

#include "reference_renderer.h"
#include "run_support.h"

namespace {

using Files = std::vector<std::string>;

// Read from the source tree while the program's globals are set up, before any test runs; the
// tests write their own copies into the run's directory.
const std::string Chorale = readFileBytes(std::filesystem::path(VELKARESONYTH_SOURCE_DIR) / "examples/chorale.txt");
const std::string Beats = readFileBytes(std::filesystem::path(VELKARESONYTH_SOURCE_DIR) / "examples/beats.txt");
// Each line is onset, note and duration. The six notes start together, and at the default gain
// their sum clips, which the --strict test below relies on.
const std::string SixVoices = "0 60 2000\n0 64 2000\n0 67 2000\n0 72 2000\n0 76 2000\n0 79 2000\n";

// The 16-bit samples after a WAV file's 44-byte header, frames interleaved.
std::vector<std::int16_t> samplesOf(const std::string& wav) {
    std::vector<std::int16_t> samples;
    // Adding to the index instead of subtracting from the size keeps a file shorter than 44 bytes
    // from wrapping the bound: it gives no samples. An odd last byte is left out.
    for (std::size_t at = 44; at + 1 < wav.size(); at += 2) samples.push_back(sampleAt(wav, at));
    return samples;
}

// The sample is widened to int before abs, since 32768, the magnitude of -32768, does not fit in
// 16 bits. No samples give 0.
int loudestOf(const std::vector<std::int16_t>& samples) {
    int loudest = 0;
    for (const std::int16_t s : samples) loudest = std::max(loudest, std::abs(static_cast<int>(s)));
    return loudest;
}

std::uint32_t le32(const std::string& bytes, std::size_t at) {
    std::uint32_t value = 0;
    // Goes from the highest byte down, so that each shift makes room for the next lower one. The
    // cast to unsigned char keeps bytes above 127 from being sign-extended, and at() throws when
    // the field runs past the end.
    for (int i = 3; i >= 0; --i) value = value << 8 | static_cast<unsigned char>(bytes.at(at + static_cast<std::size_t>(i)));
    return value;
}

// The format must take exactly one double; the text is cut at 63 characters.
std::string fixed(double value, const char* format) {
    char text[64];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

class CompareRuns : public ProgramRun {
protected:
    std::string wav(const std::string& name) const { return readFileBytes(dir / name); }
};

// In the order of --compare=ET,J,M,W and of the words "", J, M, W in the loops below, so one index
// serves the names and the separate runs.
const Files ChoraleTakes = {"chorale_Equal-Temperament.wav", "chorale_Just-Intonation.wav", "chorale_PietroAaron(1523).wav",
                            "chorale_WerckmeisterIII(1691).wav"};

TEST_F(CompareRuns, EachTemperamentInTheFileASeparateRunWrites) {
    writeFile("chorale.txt", Chorale);
    std::vector<std::string> separate;
    // The empty string stands for equal temperament, which has no code word. It is not passed on,
    // because the program reads an empty word as the number 0, an octave stretch.
    for (const char* word : {"", "J", "M", "W"}) {
        std::vector<std::string> words{"--seed=5", "--gain=auto", "-q"};
        if (*word != '\0') words.emplace_back(word);
        words.emplace_back("chorale.txt");
        ASSERT_EQ(run(words).status, 0);
        // The size before the push is the index of the file just written: 0 on the first pass, the
        // equal temperament's.
        separate.push_back(wav(ChoraleTakes[separate.size()]));
    }
    // With the separate files gone, the ones read back below can only come from the --compare run.
    for (const std::string& name : ChoraleTakes) std::filesystem::remove(dir / name);
    const RunResult r = run({"--seed=5", "--gain=auto", "--compare=ET,J,M,W", "chorale.txt"});
    ASSERT_EQ(r.status, 0) << r.err;
    for (std::size_t i = 0; i < ChoraleTakes.size(); ++i) {
        SCOPED_TRACE(ChoraleTakes[i]);
        // Compared inside EXPECT_TRUE, since EXPECT_EQ would print the bytes of both files on a
        // failure.
        EXPECT_TRUE(wav(ChoraleTakes[i]) == separate[i]);
        EXPECT_NE(r.out.find("WAV file written successfully:\n\n    " + ChoraleTakes[i] + "\n"), std::string::npos);
    }
    EXPECT_NE(r.out.find(" Duration    9000 ms    Equal-Temperament, Just-Intonation, PietroAaron(1523), "
                         "WerckmeisterIII(1691)\n"),
              std::string::npos) << r.out;
    std::size_t tables = 0;
    // The search goes on one character after each match, so every heading of the note table is
    // counted once.
    for (std::size_t at = 0; (at = r.out.find("MIDI       cents", at)) != std::string::npos; ++at) ++tables;
    EXPECT_EQ(tables, 1u) << "the note table once";
    EXPECT_EQ(r.out.find("Verdict on PietroAaron(1523)") != std::string::npos, true);
    // The gain is the same for every take: said once.
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
}

TEST_F(CompareRuns, JoinedFileHoldsEveryTakeASecondOfFloorApart) {
    writeFile("chorale.txt", Chorale);
    std::vector<std::vector<std::int16_t>> separate;
    for (const char* word : {"", "J", "M", "W"}) {
        // Each run overwrites one.wav, so its samples are taken before the next word is run.
        std::vector<std::string> words{"--seed=9", "--gain=auto", "-q", "-o", "one.wav"};
        if (*word != '\0') words.emplace_back(word);
        words.emplace_back("chorale.txt");
        ASSERT_EQ(run(words).status, 0);
        separate.push_back(samplesOf(wav("one.wav")));
    }
    const RunResult r = run({"--seed=9", "--gain=auto", "--compare=ET,J,M,W", "-o", "ab.wav", "chorale.txt"});
    ASSERT_EQ(r.status, 0) << r.err;
    // Only the joined file is new beside the note list and one.wav: --compare with -o leaves no
    // file for the single takes.
    EXPECT_EQ(filesHere(), (Files{"ab.wav", "chorale.txt", "one.wav"}));
    std::smatch found;
    std::vector<double> seconds;
    // The match holds iterators into out, so the figure is read in the body before out is replaced
    // by what follows the match.
    for (std::string out = r.out; std::regex_search(out, found, std::regex(" +([0-9.]+) s  ([^\n]+)\n"));
         out = found.suffix()) {
        seconds.push_back(std::stod(found[1]));
    }
    // A take lasts 9 s and the gap 1 s, so the starts lie 10 s apart.
    ASSERT_EQ(seconds, (std::vector<double>{0.0, 10.0, 20.0, 30.0})) << r.out;
    EXPECT_NE(r.out.find("20.000 s  PietroAaron(1523)\n"), std::string::npos);
    // Stereo at 4000 Hz: 9 s of each take, 1 s of floor between.
    const std::string bytes = wav("ab.wav");
    const std::vector<std::int16_t> joined = samplesOf(bytes);
    // Counted in samples, two to a frame: 72000 for a take and 8000 for a gap, so the whole is 4 *
    // 72000 + 3 * 8000 = 312000 samples or 624000 bytes.
    const std::size_t take = 9 * 4000 * 2;
    const std::size_t gap = 4000 * 2;
    ASSERT_EQ(joined.size(), 4 * take + 3 * gap);
    EXPECT_EQ(le32(bytes, 40), joined.size() * 2) << "the header's data size";
    EXPECT_EQ(le32(bytes, 4), joined.size() * 2 + 36);
    for (std::size_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        // Doubling after the cut to whole frames keeps the start on a left sample: 10 s is frame
        // 40000, sample 80000, which is one take and one gap.
        const auto start = static_cast<std::ptrdiff_t>(static_cast<std::size_t>(seconds[i] * 4000) * 2);
        EXPECT_TRUE(std::equal(separate[i].begin(), separate[i].end(), joined.begin() + start));
    }
    // Between them the floor of a silent second, as the formulas give it with the same seed.
    const auto silence = referenceChannels({}, 2, 4000, 9);
    for (std::size_t i = 1; i < 4; ++i) {
        // The gap before take i follows i takes and i - 1 gaps: sample 72000 for the first, 2 *
        // 72000 + 8000 = 152000 for the second.
        const std::size_t between = i * take + (i - 1) * gap;
        for (std::size_t k = 0; k < 4000; ++k) {
            // ASSERT ends the test at the first sample that differs, where EXPECT could report
            // thousands.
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
    // These words come after the --gain=peak that each run begins with, so a case with its own
    // level also shows that the later gain word wins. At -60 dB the level is 32.767, and the
    // loudest sample has to be 32.
    const Case cases[] = {
        {{}, -1.0},
        {{"--gain=peak:-6"}, -6.0},
        {{"--tone=organ", "--rate=44100"}, -1.0},
        {{"--tone=harpsichord", "--rate=22050", "W"}, -1.0},
        {{"--gain=peak:-0"}, 0.0},
        {{"--gain=peak:-60"}, -60.0},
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
        // Together the two bounds leave a single whole number, the largest not above the wanted
        // level.
        EXPECT_LE(loudest, wanted);
        EXPECT_GT(loudest, wanted - 1.0);
        // The reported decibels are worked out from the whole sample reached, not from the level
        // asked for.
        EXPECT_NE(r.err.find("the loudest sample " + std::to_string(loudest) + ", " + fixed(20.0 * std::log10(loudest / 32767.0), "%.2f") + " dBFS"),
                  std::string::npos);
    }
    // Ties the figure 29203, which the next test uses as it stands, to the formula.
    EXPECT_EQ(std::floor(level), 29203.0);
}

// Under --compare the loudest take sets the gain: its file is the one --gain=peak gives it alone,
// and the others lie below the level.
TEST_F(CompareRuns, PeakGainKeepsTheLoudestTakeAtTheLevel) {
    writeFile("chorale.txt", Chorale);
    // Pietro Aaron's is the loudest here, neither first nor last.
    const RunResult r = run({"--seed=4", "--gain=peak", "--tone=organ", "--rate=22050", "-q", "--compare=W,M,ET", "chorale.txt"});
    ASSERT_EQ(r.status, 0) << r.err;
    const Files names = {"chorale_WerckmeisterIII(1691)_organ_22050.wav", "chorale_PietroAaron(1523)_organ_22050.wav",
                         "chorale_Equal-Temperament_organ_22050.wav"};
    // Parallel to names; the empty string is again equal temperament, run without a word.
    const char* words[] = {"W", "M", ""};
    std::size_t atLevel = 0;
    for (std::size_t i = 0; i < names.size(); ++i) {
        const int loudest = loudestOf(samplesOf(wav(names[i])));
        EXPECT_LE(loudest, 29203) << names[i];
        // Stays 0 when no take reaches the level, which the check for index 1 below would then
        // catch.
        if (loudest == 29203) atLevel = i;
    }
    // The same seed, tone and rate as the comparison, so that the two files can be equal byte for
    // byte.
    std::vector<std::string> alone{"--seed=4", "--gain=peak", "--tone=organ", "--rate=22050", "-q", "-o", "alone.wav"};
    if (*words[atLevel] != '\0') alone.emplace_back(words[atLevel]);
    alone.emplace_back("chorale.txt");
    ASSERT_EQ(run(alone).status, 0);
    EXPECT_TRUE(wav("alone.wav") == wav(names[atLevel])) << names[atLevel];
    // Pietro Aaron's take stands in the middle of the list, so a gain set by the first or the last
    // take would fail here.
    EXPECT_EQ(atLevel, 1u);
    EXPECT_LT(loudestOf(samplesOf(wav(names[0]))), 29203);
    EXPECT_LT(loudestOf(samplesOf(wav(names[2]))), 29203);
}

double cents(double ratio) { return 1200.0 * std::log2(ratio); }
// MIDI note 69 is the A at 440 Hz, and each semitone is a twelfth of an octave: note 60 comes to
// about 261.63 Hz.
double equalHz(int note) { return 440.0 * std::pow(2.0, (note - 69) / 12.0); }

TEST_F(CompareRuns, IntervalsOfTheBeatsExample) {
    writeFile("beats.txt", Beats);
    const RunResult r = run({"--seed=1", "--tone=organ", "--rate=44100", "--intervals", "--compare=ET,J", "beats.txt"});
    ASSERT_EQ(r.status, 0) << r.err;
    const double C4 = equalHz(60), E4 = equalHz(64), G4 = equalHz(67);
    // Partial 5 of C4 and partial 4 of E4 would coincide in a pure third. At equal temperament
    // they lie near 1308.13 and 1318.51 Hz, so they beat at 10.38 Hz. The expected text stops
    // after "q 4, " and leaves the rest of the line unchecked.
    const std::string third = "C4-E4       " + fixed(400.0, "%.2f") + " c  5/4     " + fixed(400.0 - cents(1.25), "%+.2f") +
                              " c  beats " + fixed(std::fabs(5 * C4 - 4 * E4), "%.2f") + " Hz  (p 5, q 4, ";
    const std::string fifth = "C4-G4       " + fixed(700.0, "%.2f") + " c  3/2      " + fixed(700.0 - cents(1.5), "%+.2f") +
                              " c  beats " + fixed(std::fabs(3 * C4 - 2 * G4), "%.2f") + " Hz  (p 3, q 2, ";
    // In just intonation the third is 5/4 itself, so the deviation is 0.00 and the line ends after
    // p and q without a beat rate.
    const std::string just = "C4-E4       " + fixed(cents(1.25), "%.2f") + " c  5/4       0.00 c  no beat  (p 5, q 4)\n";
    // The written-out lines check the computed ones, so that a mistake in the formulas above
    // cannot pass unseen.
    EXPECT_EQ(third, "C4-E4       400.00 c  5/4     +13.69 c  beats 10.38 Hz  (p 5, q 4, ");
    EXPECT_EQ(fifth, "C4-G4       700.00 c  3/2      -1.96 c  beats 0.89 Hz  (p 3, q 2, ");
    const std::size_t justTable = r.out.find("Intervals in Just-Intonation");
    ASSERT_NE(justTable, std::string::npos);
    // Cut off where the Just-Intonation table begins, so that a line found in this part belongs to
    // the equal temperament.
    const std::string equalPart = r.out.substr(0, justTable);
    EXPECT_NE(equalPart.find("     0 -     2000 ms   C4 (6000.00)  E4 (6400.00)  G4 (6700.00)\n"), std::string::npos) << r.out;
    EXPECT_NE(equalPart.find("  2000 -     4000 ms   C4 (6000.00)  E4 (6400.00)\n     " + third), std::string::npos);
    EXPECT_NE(equalPart.find("  4000 -     6000 ms   C4 (6000.00)  G4 (6700.00)\n     " + fifth), std::string::npos);
    // The offsets are shifted to put A at 0. In the J row A stands at -15.641, so C rises by
    // 15.641 cents to 6015.64, and E, at -13.686, ends 1.955 above its equal pitch. The search
    // starts at the Just-Intonation heading.
    EXPECT_NE(r.out.find("  2000 -     4000 ms   C4 (6015.64)  E4 (6401.95)\n     " + just, justTable), std::string::npos)
        << r.out;
    EXPECT_LT(r.out.find("MIDI       cents"), r.out.find("Intervals in")) << "after the note table";
    EXPECT_LT(r.out.find("Verdict on Just-Intonation"), r.out.find("WAV file written"));
    // With -q even the interval tables asked for are kept from the standard output.
    const RunResult quiet = run({"-q", "--intervals", "--compare=ET,J", "beats.txt"});
    EXPECT_EQ(quiet.out, "");
}

// ---- The verdict on the chorale, from the note list and each temperament's fifths ----------

constexpr double PureFifth = 701.955000865;
// The ratio 81/80 in cents.
constexpr double SyntonicComma = 21.506289597;
// What twelve pure fifths exceed seven octaves by: 12 * 701.955 - 8400 = 23.46.
constexpr double PythagoreanComma = 23.460010385;

// The cents above C of each pitch class, from the fifths by their lower note's pitch class; the
// circle is broken between G# and Eb.
std::array<double, 12> pitchesAboveC(const std::array<double, 12>& fifths) {
    std::array<double, 12> above{};
    double up = 0.0;
    // Eight fifths up from C reach G, D, A, E, B, F#, C# and G#. The variable low is the pitch
    // class each fifth starts from, and fmod folds the running sum back into one octave.
    for (int i = 1, low = 0; i <= 8; ++i, low = (low + 7) % 12) {
        up += fifths[static_cast<std::size_t>(low)];
        above[static_cast<std::size_t>(7 * i % 12)] = std::fmod(up, 1200.0);
    }
    double down = 0.0;
    // Three fifths down reach F (5), Bb (10) and Eb (3), which with C and the eight above make
    // twelve. The fifth on G#, entry 8, is never read.
    for (int i = 1; i <= 3; ++i) {
        const int low = (12 - 7 * i % 12) % 12;
        down -= fifths[static_cast<std::size_t>(low)];
        // Since fmod keeps the sign of a negative sum, two octaves are added first: three pure
        // fifths down are -2105.87, which becomes 294.13 for Eb.
        above[static_cast<std::size_t>(low)] = std::fmod(down + 2400.0, 1200.0);
    }
    return above;
}

struct ChordNote {
    std::uint32_t onset, duration;
    int note;
};

std::vector<ChordNote> notesOfText(const std::string& text) {
    std::vector<ChordNote> notes;
    std::istringstream in(text);
    // The text has the note before the duration, the struct after it, so the fields are put in
    // order here. A negative note number counts by its absolute value, and reading stops at the
    // first field that is not a number.
    for (ChordNote n{}; in >> n.onset >> n.note >> n.duration;) notes.push_back({n.onset, n.duration, std::abs(n.note)});
    return notes;
}

// The first four values index the sums and, in the verdict test, the row names, so their order
// must match there. OtherKind is 4, outside the array, and has to be skipped before indexing.
enum Kind { MajorThird, MinorThird, Fifth, Sixth, OtherKind };

// The three figures are totals multiplied by duration; dividing them by weight gives the averages
// that the verdict prints.
struct Sums {
    double weight = 0, deviation = 0, distance = 0, beat = 0;
};

// Each chord's pairs against the nearest of the small just ratios, and the beat of the lowest
// organ partials less than a quarter tone apart, weighted by the chord's length.
std::array<Sums, 4> chordVerdict(const std::vector<ChordNote>& notes, const std::array<double, 12>& above) {
    struct Just {
        double ratio;
        Kind kind;
    };
    // The octave closes the table so that an interval a little short of it, such as 1190 cents, is
    // matched to 2/1 and not to 15/8.
    const Just table[] = {{1, OtherKind},        {16.0 / 15, OtherKind}, {9.0 / 8, OtherKind}, {6.0 / 5, MinorThird},
                          {5.0 / 4, MajorThird}, {4.0 / 3, OtherKind},   {45.0 / 32, OtherKind}, {3.0 / 2, Fifth},
                          {8.0 / 5, Sixth},      {5.0 / 3, Sixth},       {9.0 / 5, OtherKind}, {15.0 / 8, OtherKind},
                          {2, OtherKind}};
    // Cents above MIDI note 0 with A held at its equal pitch: for note 69 the two A terms cancel
    // and 6000 + 900 = 6900 remains, whatever the temperament.
    const auto centsOf = [&above](int n) { return 100.0 * (n - n % 12) + above[static_cast<std::size_t>(n % 12)] - above[9] + 900.0; };
    std::map<std::uint32_t, std::vector<ChordNote>> chords;
    for (const ChordNote& note : notes) chords[note.onset].push_back(note);
    std::array<Sums, 4> sums{};
    for (auto& [onset, chord] : chords) {
        // Ordered by sounding pitch, so that the difference of a later note and an earlier one is
        // never negative.
        std::sort(chord.begin(), chord.end(), [&](const ChordNote& a, const ChordNote& b) { return centsOf(a.note) < centsOf(b.note); });
        for (std::size_t i = 0; i < chord.size(); ++i) {
            for (std::size_t j = i + 1; j < chord.size(); ++j) {
                const double c = centsOf(chord[j].note) - centsOf(chord[i].note);
                // Whole octaves are taken off before matching, so a major tenth of 1586.31 cents
                // leaves 386.31 and counts as a major third.
                const double octaves = std::floor(c / 1200.0);
                const Just* nearest = &table[0];
                for (const Just& just : table) {
                    if (std::fabs(c - 1200 * octaves - cents(just.ratio)) < std::fabs(c - 1200 * octaves - cents(nearest->ratio))) nearest = &just;
                }
                // Unisons, seconds, fourths, tritones, sevenths and octaves have no row in the
                // verdict; leaving here also keeps the index into sums within its four places.
                if (nearest->kind == OtherKind) continue;
                const double deviation = c - 1200 * octaves - cents(nearest->ratio);
                const double f1 = 440.0 * std::pow(2.0, (centsOf(chord[i].note) - 6900.0) / 1200.0);
                const double f2 = 440.0 * std::pow(2.0, (centsOf(chord[j].note) - 6900.0) / 1200.0);
                // Negative means that no pair of partials has been found yet, which is what keeps
                // the loop over p going.
                double beat = -1.0;
                for (int p = 1; p <= 8 && beat < 0; ++p) {
                    for (int q = 1; q <= 8; ++q) {
                        // The lowest p with a match wins, as the outer loop then ends. Partials 1
                        // to 8 of one note lie at least 231 cents apart (8/7), so at most one q
                        // comes within 50 cents of a given p. For a major third that is p 5, q 4.
                        if (std::fabs(cents(p * f1 / (q * f2))) < 50.0) beat = std::fabs(p * f1 - q * f2);
                    }
                }
                Sums& kind = sums[nearest->kind];
                // The lower note's duration serves for the pair, as the notes of one onset are
                // taken to last equally long.
                const double w = chord[i].duration;
                kind.weight += w;
                kind.deviation += w * deviation;
                kind.distance += w * std::fabs(deviation);
                kind.beat += w * beat;
            }
        }
    }
    return sums;
}

TEST_F(CompareRuns, VerdictOnTheChoraleFromTheTemperamentsConstructions) {
    writeFile("chorale.txt", Chorale);
    const RunResult r = run({"--seed=1", "--tone=organ", "--rate=44100", "--compare=ET,M,W", "chorale.txt"});
    ASSERT_EQ(r.status, 0) << r.err;
    std::array<double, 12> equal, meantone, werckmeister;
    equal.fill(700.0);
    // Each fifth is 701.955 - 5.377 = 696.578 cents. The value on G# is filled in too but has no
    // effect, because pitchesAboveC leaves that fifth out.
    meantone.fill(PureFifth - SyntonicComma / 4);
    werckmeister.fill(PureFifth);
    // The fifths C-G, G-D, D-A and B-F# give up a quarter comma each, 5.865 cents. Together that
    // is the whole Pythagorean comma, so the remaining eight can be pure.
    for (const int low : {0, 7, 2, 11}) werckmeister[static_cast<std::size_t>(low)] = PureFifth - PythagoreanComma / 4;
    const struct {
        const char* name;
        std::array<double, 12> fifths;
    } temperaments[] = {{"Equal-Temperament", equal}, {"PietroAaron(1523)", meantone}, {"WerckmeisterIII(1691)", werckmeister}};
    // In the order of Kind, whose values index the sums.
    const char* kinds[] = {"major thirds", "minor thirds", "fifths", "sixths"};
    for (const auto& t : temperaments) {
        SCOPED_TRACE(t.name);
        // The expected figures come from the note list and the fifths alone, not from the
        // program's own tables.
        const std::array<Sums, 4> sums = chordVerdict(notesOfText(Chorale), pitchesAboveC(t.fifths));
        const std::size_t verdict = r.out.find(std::string("Verdict on ") + t.name + "\n");
        ASSERT_NE(verdict, std::string::npos) << r.out;
        for (std::size_t k = 0; k < 4; ++k) {
            SCOPED_TRACE(kinds[k]);
            // Guards the divisions by weight below.
            ASSERT_GT(sums[k].weight, 0.0) << "every kind sounds in the chorale";
            std::smatch line;
            // Starts at this temperament's heading, so the first matching row is its own and not
            // that of an earlier verdict. It is a named string because the match keeps iterators
            // into it.
            const std::string rest = r.out.substr(verdict);
            ASSERT_TRUE(std::regex_search(rest, line, std::regex(std::string("\n   ") + kinds[k] +
                                                                  " +([-+]?[0-9.]+) c +([0-9.]+) c +([0-9.]+) Hz\n")));
            // The table's offsets keep three decimals of the constructions' cents.
            EXPECT_NEAR(std::stod(line[1]), sums[k].deviation / sums[k].weight, 0.01);
            EXPECT_NEAR(std::stod(line[2]), sums[k].distance / sums[k].weight, 0.01);
            EXPECT_NEAR(std::stod(line[3]), sums[k].beat / sums[k].weight, 0.01);
        }
    }
}

TEST_F(CompareRuns, IntervalsFileFailsTheRunWithItsReason) {
    writeFile("beats.txt", Beats);
    // The directory does not exist in the run's folder, so opening the file must fail.
    const RunResult r = run({"--seed=1", "--intervals=nowhere/beats.csv", "beats.txt"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.out.find("WAV file written successfully"), std::string::npos) << "the sound was written before";
    EXPECT_TRUE(r.out.ends_with("Could not write the intervals.\n")) << r.out;
    EXPECT_EQ(r.err, "velkaresonyth: cannot write the intervals to \"nowhere/beats.csv\": No such file or directory\n");
    EXPECT_EQ(r.out.find("Intervals in"), std::string::npos) << "the table goes to the file";
    EXPECT_NE(r.out.find("Verdict on Equal-Temperament"), std::string::npos);
    // Another spelling of the note list's path is still recognised as the same file; the check
    // below finds its contents untouched.
    const RunResult input = run({"--seed=1", "-q", "--intervals=./beats.txt", "beats.txt"});
    EXPECT_EQ(input.status, 1);
    EXPECT_EQ(input.err, "velkaresonyth: cannot write \"./beats.txt\": it is the note list \"beats.txt\"\n");
    EXPECT_EQ(readFileBytes(dir / "beats.txt"), Beats);
    const RunResult written = run({"--seed=1", "-q", "--intervals=beats.csv", "beats.txt"});
    EXPECT_EQ(written.status, 0);
    const std::string csv = readFileBytes(dir / "beats.csv");
    // The first chord has three notes and so three pairs; the two that follow have two notes and
    // one pair each.
    EXPECT_EQ(std::count(csv.begin(), csv.end(), '\n'), 1 + 5) << "the header and a row per pair";
}

// Every name --temperament takes: a name of the library and a Scala file each render under its own name.
TEST_F(CompareRuns, NamesOfTheLibraryAndScalaFilesAreCompared) {
    writeFile("chorale.txt", Chorale);
    const std::string scale = std::string(VELKARESONYTH_SOURCE_DIR) + "/docs/scl/Vallotti-1781.scl";
    // The three sources of a temperament are mixed in one list: a library name, the path of a
    // Scala file and a plain "equal". The lone "W" competes with the list and must only draw a
    // notice.
    const RunResult r = run({"--seed=1", "--compare=kirnberger3," + scale + ",equal", "W", "chorale.txt"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(filesHere(), (Files{"chorale.txt", "chorale_Equal-Temperament.wav", "chorale_Vallotti-1781.wav",
                                  "chorale_kirnberger3.wav"}));
    for (const char* name : {"kirnberger3", "Vallotti-1781", "Equal-Temperament"}) {
        EXPECT_NE(r.out.find(std::string("\n Verdict on ") + name + "\n"), std::string::npos) << name;
    }
    EXPECT_NE(r.err.find("\"W\" changes nothing: --compare chooses the temperaments"), std::string::npos) << r.err;
    // One name that cannot be loaded fails the whole run before anything is printed, although ET
    // comes first.
    const RunResult missing = run({"--compare=ET,missing.scl", "chorale.txt"});
    EXPECT_EQ(missing.status, 1);
    EXPECT_NE(missing.err.find("missing.scl"), std::string::npos) << missing.err;
    EXPECT_EQ(missing.out, "");
}

TEST_F(CompareRuns, StrictComparisonWritesNoTakeWhenOneClips) {
    writeFile("chord.txt", SixVoices);
    const RunResult r = run({"--strict", "--seed=1", "--compare=ET,J", "chord.txt"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("Equal-Temperament: samples clipped"), std::string::npos) << r.err;
    // Both takes are named, so the check does not stop at the first that clips.
    EXPECT_NE(r.err.find("Just-Intonation: samples clipped"), std::string::npos) << r.err;
    EXPECT_EQ(filesHere(), Files{"chord.txt"}) << "no file, no temporary";
}

// The voicing, where it is given, follows the tone and the rate, which it brings into the name too.
TEST_F(CompareRuns, NamesCarryTheToneTheRateAndTheVoicingWhenGiven) {
    writeFile("chorale.txt", Chorale);
    struct Case {
        std::vector<std::string> words;
        Files names;
    };
    // A stretch of 2.5 appears as HS2, since composeOutputName cuts it to a whole number and keeps
    // the last digit. Giving only the rate or only the voicing also brings in the tone, sine by
    // default, while a name given by -o is taken without additions.
    const Case cases[] = {
        {{"--tone=organ", "--rate=44100", "W"}, {"chorale_WerckmeisterIII(1691)_organ_44100.wav"}},
        {{"--rate=8000"}, {"chorale_Equal-Temperament_sine_8000.wav"}},
        {{"--tone=harpsichord", "W1", "2.5"}, {"chorale_Vallotti(1781)HS2_harpsichord_4000.wav"}},
        {{"--tone=organ", "-o", "given.wav"}, {"given.wav"}},
        {{"J"}, {"chorale_Just-Intonation.wav"}},
        {{"--voicing=equal-loudness", "--tone=organ", "--rate=44100", "W"},
         {"chorale_WerckmeisterIII(1691)_organ_44100_equal-loudness.wav"}},
        {{"--voicing=equal-loudness"}, {"chorale_Equal-Temperament_sine_4000_equal-loudness.wav"}},
        {{"--tone=organ", "--voicing=flat", "M"}, {"chorale_PietroAaron(1523)_organ_4000_flat.wav"}},
        {{"--voicing=equal-loudness", "-o", "given.wav"}, {"given.wav"}},
        {{"--compare=ET,W", "--voicing=equal-loudness", "--tone=harpsichord"},
         {"chorale_Equal-Temperament_harpsichord_4000_equal-loudness.wav",
          "chorale_WerckmeisterIII(1691)_harpsichord_4000_equal-loudness.wav"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.names.front());
        std::vector<std::string> words{"--seed=1", "-q"};
        words.insert(words.end(), c.words.begin(), c.words.end());
        words.emplace_back("chorale.txt");
        ASSERT_EQ(run(words).status, 0);
        Files expected = c.names;
        expected.push_back("chorale.txt");
        // The note list and the expected names are sorted together, to match the order in which
        // filesHere lists the directory.
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(filesHere(), expected);
        // Leaves only the note list behind, so that the next case's listing shows nothing but its
        // own files.
        for (const std::string& name : c.names) std::filesystem::remove(dir / name);
    }
}

}  // namespace

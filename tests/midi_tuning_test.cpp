// The companion's temperaments: the same pitches as the synthesiser's, the tuning files read back,
// the refusals of the new options.
#include <cmath>
#include <fstream>
#include <sstream>

#include "app/options.h"
#include "app/settings.h"
#include "companion/options.h"
#include "midi/file_tuning.h"
#include "midi/timeline.h"
#include "midi_bytes.h"
#include "run_support.h"
#include "scala/scala.h"

namespace {

const std::string Source = VELKARESONYTH_SOURCE_DIR;

class MidiTuning : public ProgramRun {
protected:
    RunResult midi(const std::vector<std::string>& words) const { return runProgram(VELKARESONYTH_MIDI_BINARY, words); }
    std::string read(const std::string& name) const {
        std::ifstream in(dir / name, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
};

// Lines that are not comments.
std::vector<std::string> valueLines(const std::string& text, char comment) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line[0] != comment) lines.push_back(line);
    }
    return lines;
}

std::string sixDecimals(double x) {
    std::array<char, 64> text{};
    std::snprintf(text.data(), text.size(), "%.6f", x);
    return text.data();
}

// The synthesiser's Hz for every MIDI note, through its own command line and pitch rules.
std::vector<double> synthesiserHz(const std::vector<std::string>& words) {
    std::vector<const char*> argv{"velkaresonyth"};
    for (const std::string& word : words) argv.push_back(word.c_str());
    argv.push_back("notes.txt");
    CommandLine line;
    OptionError error;
    std::string why;
    InputFiles read;
    EXPECT_EQ(readCommandLine(static_cast<int>(argv.size()), argv.data(), line, error), 0) << describeOptionError(error);
    EXPECT_EQ(settleTemperament(line, read, why), 0) << why;
    const PitchRules rules = pitchRulesOf(line.settings);
    std::vector<double> hz;
    for (int key = 0; key < 128; ++key) hz.push_back(f(centsOf(static_cast<float>(key), rules), rules.pitchStandard));
    return hz;
}

struct AgreementCase {
    std::vector<std::string> companionWords;
    std::vector<std::string> synthesiserWords;
};

// The frequency table holds the synthesiser's own frequency of each MIDI note, to its sixth decimal.
TEST_F(MidiTuning, TheFrequencyTableIsTheSynthesisersPitchOfEveryKey) {
    const std::string scl = Source + "/docs/scl/";
    const AgreementCase cases[] = {
        {{"--temperament=W"}, {"W"}},
        {{"--temperament=m2", "--key=Eb", "--pitch-standard=415"}, {"--temperament=m2", "Eb", "415"}},
        {{"--temperament=kirnberger3", "--key=f#"}, {"--temperament=kirnberger3", "f#"}},
        {{"--temperament=equal-19", "--key=A", "--pitch-standard=432.5"}, {"--temperament=equal-19", "A", "432.5"}},
        {{"--temperament=" + scl + "lehman.scl", "--key=D"}, {"--temperament=" + scl + "lehman.scl", "D"}},
        {{"--temperament=" + scl + "equal-31.scl", "--kbm=" + scl + "equal-31.kbm"},
         {"--scl=" + scl + "equal-31.scl", "--kbm=" + scl + "equal-31.kbm"}},
    };
    for (const AgreementCase& c : cases) {
        SCOPED_TRACE(c.companionWords.front());
        std::vector<std::string> words = c.companionWords;
        words.push_back("--export=table.txt");
        const RunResult run = midi(words);
        ASSERT_EQ(run.status, 0) << run.err;
        const std::vector<std::string> lines = valueLines(read("table.txt"), '#');
        ASSERT_EQ(lines.size(), 128u);
        const std::vector<double> hz = synthesiserHz(c.synthesiserWords);
        int compared = 0;
        for (std::size_t key = 0; key < 128; ++key) {
            if (hz[key] == 0.0) continue;  // unmapped: the table keeps the key's equal-tempered pitch
            EXPECT_EQ(lines[key], sixDecimals(hz[key])) << "key " << key;
            ++compared;
        }
        EXPECT_GT(compared, 100);
        // Thousandths of a hertz, whole, the same pitches.
        words.back() = "--export=table.freq";
        ASSERT_EQ(midi(words).status, 0);
        const std::vector<std::string> milli = valueLines(read("table.freq"), '#');
        ASSERT_EQ(milli.size(), 128u);
        EXPECT_EQ(milli[69], std::to_string(std::llround(std::stod(lines[69]) * 1000.0)));
    }
}

// Every key's cents as a .tun reader finds them: [Exact Tuning], from its BaseFreq.
std::vector<double> tunCents(const std::string& text) {
    std::vector<double> cents(128, NAN);
    double baseHz = 0.0;
    bool exact = false;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        if (line.starts_with("[")) exact = line == "[Exact Tuning]";
        if (!exact) continue;
        if (line.starts_with("BaseFreq=")) baseHz = std::stod(line.substr(9));
        int key = 0;
        double value = 0.0;
        if (std::sscanf(line.c_str(), "note %d= %lf", &key, &value) == 2 && key >= 0 && key < 128) cents[static_cast<std::size_t>(key)] = value;
    }
    // Cents from the base frequency, turned into cents with A4 at 440 Hz at 6900.
    const double shift = 1200.0 * std::log2(baseHz / 440.0) + 6900.0;
    for (double& c : cents) c += shift;
    return cents;
}

// Cents from MIDI note 0, A4 = 440 Hz at 6900, of each key as the synthesiser sounds it.
std::vector<double> synthesiserCents440(const std::vector<std::string>& words) {
    std::vector<double> cents;
    for (const double hz : synthesiserHz(words)) cents.push_back(hz == 0.0 ? NAN : 6900.0 + 1200.0 * std::log2(hz / 440.0));
    return cents;
}

struct ReadBackCase {
    std::vector<std::string> companionWords;
    std::vector<std::string> synthesiserWords;
};

// The .tun and .scl/.kbm files come back through their readers to the same cents within 0.001.
TEST_F(MidiTuning, TuningFilesReadBackToTheSameCents) {
    const ReadBackCase cases[] = {
        {{"--temperament=W", "--key=Eb"}, {"W", "Eb"}},
        {{"--temperament=meantone-1-3", "--pitch-standard=415"}, {"--temperament=meantone-1-3", "415"}},
        {{"--temperament=equal-31", "--key=G"}, {"--temperament=equal-31", "G"}},
    };
    for (const ReadBackCase& c : cases) {
        SCOPED_TRACE(c.companionWords.front());
        const std::vector<double> expected = synthesiserCents440(c.synthesiserWords);
        std::vector<std::string> words = c.companionWords;
        words.push_back("--export=t.tun");
        ASSERT_EQ(midi(words).status, 0);
        const std::vector<double> tun = tunCents(read("t.tun"));
        words.back() = "--export=t.scl";
        const RunResult scala = midi(words);
        ASSERT_EQ(scala.status, 0) << scala.err;
        EXPECT_NE(scala.err.find("\"t.scl\" and \"t.kbm\""), std::string::npos) << scala.err;
        Scale scale;
        KeyboardMap map;
        Retuning retuning;
        ScalaError error;
        ASSERT_EQ(readScale(read("t.scl"), scale, error), 0);
        ASSERT_EQ(readKeyboardMap(read("t.kbm"), map, error), 0);
        ASSERT_EQ(prepareRetuning(scale, map, retuning, error), 0);
        for (int key = 0; key < 128; ++key) {
            const double want = expected[static_cast<std::size_t>(key)];
            double fromScala = 0.0;
            ASSERT_TRUE(retuneKey(retuning, key, fromScala));
            EXPECT_NEAR(tun[static_cast<std::size_t>(key)], want, 0.001) << "key " << key;
            EXPECT_NEAR(fromScala, want, 0.001) << "key " << key;
        }
    }
}

// The bulk dump's bytes decoded here from the standard's layout: header, name, 128 frequencies,
// the checksum over everything between F0 and it.
TEST_F(MidiTuning, TheSyxIsAChecksummedBulkDumpOfTheSameCents) {
    ASSERT_EQ(midi({"--temperament=M", "--key=D", "--export=m.syx"}).status, 0);
    const std::string dump = read("m.syx");
    ASSERT_EQ(dump.size(), 6u + 16u + 3u * 128u + 2u);
    const auto byte = [&dump](std::size_t i) { return static_cast<unsigned char>(dump[i]); };
    EXPECT_EQ(dump.substr(0, 6), std::string("\xF0\x7E\x7F\x08\x01\x00", 6));
    EXPECT_EQ(dump.substr(6, 16), "Pietro Aaron    ");
    unsigned checksum = 0;
    for (std::size_t i = 1; i < dump.size() - 2; ++i) checksum ^= byte(i);
    EXPECT_EQ(byte(dump.size() - 2), checksum & 0x7F);
    EXPECT_EQ(byte(dump.size() - 1), 0xF7);
    const std::vector<double> expected = synthesiserCents440({"M", "D"});
    for (std::size_t key = 0; key < 128; ++key) {
        const std::size_t at = 22 + 3 * key;
        const double cents = 100.0 * byte(at) + 100.0 * (byte(at + 1) << 7 | byte(at + 2)) / 16384.0;
        EXPECT_NEAR(cents, expected[key], 0.01) << "key " << key;
    }
}

// Werckmeister III on C with A4 at 440 Hz at 6900, from its fifths: C-G, G-D, D-A and B-F# a quarter
// of the Pythagorean comma narrow, the rest pure.
std::vector<double> werckmeisterCents440() {
    const double pure = 1200.0 * std::log2(1.5);
    const double comma = 12 * pure - 7 * 1200.0;
    std::array<double, 12> aboveC{};
    for (int step = 0, low = 0; step < 11; ++step, low = (low + 7) % 12) {
        const bool tempered = low == 0 || low == 7 || low == 2 || low == 11;
        const double high = aboveC[static_cast<std::size_t>(low)] + pure - (tempered ? comma / 4 : 0.0);
        aboveC[static_cast<std::size_t>((low + 7) % 12)] = high >= 1200.0 ? high - 1200.0 : high;
    }
    std::vector<double> cents;
    for (int key = 0; key < 128; ++key) cents.push_back(6900.0 + 1200.0 * (key / 12 - 5) + aboveC[static_cast<std::size_t>(key % 12)] - aboveC[9]);
    return cents;
}

// Each key's cents as the MIDI reader takes them from the dump, carried as the one system exclusive
// event of a small MIDI file; NaN where it tunes none.
std::vector<double> centsReadFromDump(const std::string& dump) {
    std::vector<double> cents(128, NAN);
    EXPECT_FALSE(dump.empty());
    if (dump.empty()) return cents;
    const Bytes bytes = singleTrack(sysexMessage(0, Bytes(dump.begin() + 1, dump.end())));
    MidiFile file;
    MidiError error;
    EXPECT_EQ(readMidiFile(bytes, file, error), 0);
    FileTuning tuning = startFileTuning(file);
    TimelineWalk walk = startTimeline(file);
    int messages = 0;
    for (TimedEvent event{}; nextTimedEvent(walk, event);) {
        if (event.kind != MidiEventKind::TuningMessage) continue;
        applyTuningMessage(tuning, event.value);
        ++messages;
    }
    EXPECT_EQ(messages, 1);
    EXPECT_TRUE(tuning.warnings.empty());
    for (int key = 0; key < 128; ++key) {
        double read = 0.0;
        if (fileTunedCents(tuning, 0, static_cast<std::uint8_t>(key), read)) cents[static_cast<std::size_t>(key)] = read;
    }
    return cents;
}

struct DumpCase {
    const char* name;
    std::vector<std::string> companionWords;
    std::vector<double> expected;  // cents of each key, A4 at 440 Hz at 6900; NaN where none is given
};

// The .syx the companion exports comes back through the MIDI reader's own tuning messages to the
// temperament's cents within 0.01; keys left unmapped, or pitched outside what the dump's keys 0 to
// 127 can carry, are left as they are.
TEST_F(MidiTuning, TheSyxReadsBackThroughTheMidiReaderToTheSameCents) {
    const std::string scl = Source + "/docs/scl/";
    // Keys 21 to 108 alone, C# of every octave left out.
    writeFile("gapped.kbm", "! gapped.kbm\n12\n21\n108\n60\n69\n440.0\n12\n0\nx\n2\n3\n4\n5\n6\n7\n8\n9\n10\n11\n");
    const DumpCase cases[] = {
        {"row W, from its fifths", {"--temperament=W"}, werckmeisterCents440()},
        {"a library temperament in Eb at 415 Hz", {"--temperament=kirnberger3", "--key=Eb", "--pitch-standard=415"},
         synthesiserCents440({"--temperament=kirnberger3", "Eb", "415"})},
        {"a .scl with a .kbm", {"--temperament=" + scl + "lehman.scl", "--kbm=gapped.kbm"},
         synthesiserCents440({"--scl=" + scl + "lehman.scl", "--kbm=" + (dir / "gapped.kbm").string()})},
    };
    for (const DumpCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> words = c.companionWords;
        words.push_back("--export=t.syx");
        const RunResult run = midi(words);
        ASSERT_EQ(run.status, 0) << run.err;
        const std::vector<double> got = centsReadFromDump(read("t.syx"));
        int tuned = 0;
        for (std::size_t key = 0; key < 128; ++key) {
            const double want = c.expected[key];
            // Beyond the tolerance outside keys 0 to 127's range, as a pitch 0 cents is read back from Hz.
            if (std::isnan(want) || want < -0.01 || want >= 12800.0 + 0.01) {
                EXPECT_TRUE(std::isnan(got[key])) << "key " << key << " tuned to " << got[key];
                continue;
            }
            EXPECT_NEAR(got[key], want, 0.01) << "key " << key;
            ++tuned;
        }
        EXPECT_GT(tuned, 70);
    }
}

struct RefusalCase {
    std::vector<std::string> words;
    std::string line;
};

TEST_F(MidiTuning, RefusesWhatTheTemperamentsOptionsCannotUse) {
    const std::string p = "velkaresonyth-midi: ";
    const RefusalCase cases[] = {
        {{"--temperament=X9", "s.mid"},
         "--temperament \"X9\": not a temperament code, a name of the library nor a .scl file (velkaresonyth-midi --temperament list "
         "lists them)"},
        {{"--key=H", "--temperament=W", "s.mid"}, "--key \"H\": not a key, a letter A to G alone or followed by b or #"},
        {{"--temperament=W", "--pitch-standard=900", "s.mid"}, "--pitch-standard \"900\": not a pitch standard of 220 to 880 Hz"},
        {{"--key=Eb", "s.mid"}, "--key needs --temperament"},
        {{"--export=w.tun"}, "--export needs --temperament"},
        {{"--temperament=W", "--export=w.wav"}, "--export \"w.wav\": not a file ending in .tun, .syx, .scl, .txt or .freq"},
        {{"--temperament=W", "--scl=a.scl", "s.mid"}, "--scl and --temperament both choose the temperament: give one of them"},
        {{"--temperament=W", "--kbm=a.kbm", "s.mid"}, "--kbm needs --scl, or --temperament with a .scl file"},
        {{"--temperament=W", "--retune=cents", "-o", "o.mid", "s.mid"}, "--retune \"cents\": not bends nor mts"},
        {{"--temperament=W", "--retune=bends", "s.mid"}, "--retune writes a MIDI file: give -o FILE"},
        {{"--temperament=W", "--retune=mts", "--tracks=1", "-o", "o.mid", "s.mid"},
         "--tracks is not taken with --retune, which keeps every note of the file as it is"},
    };
    for (const RefusalCase& c : cases) {
        SCOPED_TRACE(c.line);
        const RunResult run = midi(c.words);
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.err, p + c.line + "\n");
        EXPECT_EQ(run.out, "");
    }
    EXPECT_TRUE(filesHere().empty());
}

// A note list in cents as --scl writes it; A4 at the pitch standard sounds at its Hz with A4 at 440.
TEST_F(MidiTuning, ANoteListInTheTemperamentCountsItsCentsFromA4At440) {
    const std::string chorale = Source + "/examples/chorale.mid";
    const RunResult w = midi({"--temperament=W", "--pitch-standard=415", chorale});
    ASSERT_EQ(w.status, 0) << w.err;
    EXPECT_NE(w.err.find("A4 (key 69) sounds at 6798.729 cents, 415.000 Hz"), std::string::npos) << w.err;
    const RunResult plain = midi({chorale});
    std::istringstream tuned(w.out), keys(plain.out);
    std::uint32_t onset = 0, duration = 0, onset2 = 0, duration2 = 0;
    double cents = 0.0;
    int key = 0;
    int lines = 0;
    const std::vector<double> expected = synthesiserCents440({"W", "415"});
    while (tuned >> onset >> cents >> duration && keys >> onset2 >> key >> duration2) {
        EXPECT_EQ(onset, onset2);
        EXPECT_NEAR(cents, expected[static_cast<std::size_t>(key)], 0.0005) << "key " << key;
        ++lines;
    }
    EXPECT_EQ(lines, 32);
}

}  // namespace

// Hostile input and a failing environment, run as a user would: message, status, files left.
#include <fstream>

#include "run_support.h"

namespace fs = std::filesystem;

namespace {

using Files = std::vector<std::string>;

const std::string OpenFailure = Banner80 + Summary1s + "Could not open the file for writing.\n";
const std::string Written = "\n    WAV file written successfully:\n\n    notes_Equal-Temperament.wav\n\n\n";

// notes.txt reached through a path of exactly this many bytes: ".////…/notes.txt".
std::string pathOfLength(std::size_t bytes) {
    std::string path(bytes - 9, '/');
    path[0] = '.';
    return path.append("notes.txt");
}

std::string summaryLine(const std::string& duration) {
    return Banner80 + " Sampling    4000 Hz\n Duration " + duration + " ms    Equal-Temperament\n";
}

class Faults : public ProgramRun {
protected:
    std::string wavBytes() const { return readFileBytes(dir / "notes_Equal-Temperament.wav"); }
    void expectEnding(const std::string& out, const std::string& ending) const {
        ASSERT_GE(out.size(), ending.size()) << out;
        EXPECT_EQ(out.substr(out.size() - ending.size()), ending);
    }
};

struct EarlyCase {
    const char* name;
    std::string notesText;  // written as notes.txt
    std::vector<std::string> words;
    std::string out;
    Files filesAfter;
    std::size_t pathBytes = 0;  // the length of the path this case is about, when it is one
};

TEST_F(Faults, BadNoteListsEndWithOneMessage) {
    std::string garbage;
    for (int i = 0; i < 1024; ++i) garbage += static_cast<char>((i * 37 + 11) % 256);
    garbage[0] = '\x01';  // not a digit: the first field cannot convert
    const EarlyCase cases[] = {
        {"/dev/null", "", {"/dev/null"}, "Could not read the data.\n", {"notes.txt"}},
        {"binary garbage", garbage, {"notes.txt"}, "Could not read the data.\n", {"notes.txt"}},
        {"a path of 520 bytes", "0 60 1000\n", {pathOfLength(520)}, "Could not read the filename.\n", {"notes.txt"}, 520},
        {"a path of 4000 bytes", "0 60 1000\n", {pathOfLength(4000)}, "Could not read the filename.\n", {"notes.txt"},
         4000},
        {"a path of 519 bytes: its title is too long for a name", "0 60 1000\n", {pathOfLength(519)}, OpenFailure,
         {"notes.txt"}, 519},
    };
    for (const EarlyCase& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.pathBytes != 0) {
            ASSERT_EQ(c.words.back().size(), c.pathBytes) << "the length the case is about";
        }
        for (const std::string& name : filesHere()) fs::remove_all(dir / name);
        writeFile("notes.txt", c.notesText);
        const RunResult r = run(c.words);
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.out, c.out);
        EXPECT_EQ(filesHere(), c.filesAfter);
    }
}

TEST_F(Faults, TitlesOf199And200Bytes) {
    const std::string title200(200, 't');
    writeFile(title200 + ".txt", "0 60 1000\n");
    const RunResult refused = run({title200 + ".txt"});
    EXPECT_EQ(refused.status, 1);
    EXPECT_EQ(refused.out, OpenFailure);
    EXPECT_EQ(filesHere(), Files{title200 + ".txt"});

    const std::string title199(199, 't');
    fs::rename(dir / (title200 + ".txt"), dir / (title199 + ".txt"));
    const RunResult written = run({title199 + ".txt"});
    EXPECT_EQ(written.status, 0);
    EXPECT_EQ(filesHere(), (Files{title199 + ".txt", title199 + "_Equal-Temperament.wav"}));
}

TEST_F(Faults, OutputOntoAFullDevice) {
    struct Case {
        const char* notes;
        const char* lastLine;
    };
    // A 1 ms note gives a 52-byte file that fits the stream's buffer: only the close can fail.
    const Case cases[] = {
        {"0 60 1000\n", "        0    1000 ms    Note 60   (6000.00)    261.63 Hz  (λ ≈  15)\n"},
        {"0 60 1\n", "        0       1 ms    Note 60   (6000.00)    261.63 Hz  (λ ≈  15)\n"},
    };
    fs::create_symlink("/dev/full", dir / "notes_Equal-Temperament.wav");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.notes);
        writeFile("notes.txt", c.notes);
        const RunResult r = run({"notes.txt"});
        EXPECT_EQ(r.status, 1);
        expectEnding(r.out, std::string(c.lastLine) + "Error while writing WAV file.\n\n\n");
        EXPECT_EQ(filesHere(), (Files{"notes.txt", "notes_Equal-Temperament.wav"}));
    }
}

TEST_F(Faults, OutputNameThatIsADirectory) {
    writeFile("notes.txt", "0 60 1000\n");
    fs::create_directory(dir / "notes_Equal-Temperament.wav");
    const RunResult r = run({"notes.txt"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, OpenFailure);
    EXPECT_TRUE(fs::is_empty(dir / "notes_Equal-Temperament.wav"));
}

TEST_F(Faults, BadFieldAfterTheFirstNoteOfAFiftyMegabyteFile) {
    {
        std::ofstream notes(dir / "notes.txt", std::ios::binary);
        notes << "0 60 1000\n0 60 x";
        const std::string block(1 << 20, '7');
        for (int i = 0; i < 50; ++i) notes << block;
    }
    const RunResult r = run({"notes.txt"});
    EXPECT_EQ(r.status, 0);
    expectEnding(r.out, Written);
    EXPECT_EQ(wavBytes().size(), 44u + 8000u);
}

struct RefusedTimeCase {
    const char* secondNote;
    std::vector<std::string> words;
};

// The refused note is on the right channel: it must leave no trace, not even a stereo file.
TEST_F(Faults, TimesOutsideThirtyTwoBitsAreRefused) {
    const RefusedTimeCase cases[] = {
        {"4294967295 -60 0", {}},   {"0 -60 4294967295", {}}, {"4294967296 -60 1", {}},
        {"0 -60 4294967296", {}},   {"-1 -60 100", {}},       {"0 -60 -1", {}},
        {"1000000000000000000000000000000 -60 1", {}},     {"0 -60 1000000000000000000000000000000", {}},
        {"477218588 -60 1", {"9/1"}},
    };
    for (const RefusedTimeCase& c : cases) {
        SCOPED_TRACE(c.secondNote);
        writeFile("notes.txt", std::string("0 60 1000\n") + c.secondNote + "\n500 -62 100\n");
        std::vector<std::string> words = c.words;
        words.push_back("notes.txt");
        const RunResult r = run(words);
        EXPECT_EQ(r.status, 0);
        expectEnding(r.out, Written);
        const std::string wav = wavBytes();
        const std::size_t milliseconds = c.words.empty() ? 1000 : 9000;
        ASSERT_EQ(wav.size(), 44 + milliseconds * 8);
        EXPECT_EQ(wav[22], 1) << "mono";
        fs::remove(dir / "notes_Equal-Temperament.wav");
    }
}

TEST_F(Faults, TempoNineOnANoteJustInsideThirtyTwoBits) {
    // 477217984 ms is exact in single precision; nine times it rounds to 4294961920 and fits 32 bits.
    writeFile("notes.txt", "0 60 100\n477217984 60 1\n");
    const RunResult r = run({"9/1", "notes.txt"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, Banner80 + " Sampling    4000 Hz\n Duration 4294961929 ms    Equal-Temperament\n"
                                " Tempo 9.000x slower\n\nThe piece is too long for a WAV file.\n");
    EXPECT_EQ(filesHere(), Files{"notes.txt"});
}

TEST_F(Faults, NoteValuesThatAreNotFinite) {
    struct Case {
        const char* value;
        const char* line;
        int channels;
    };
    const Case cases[] = {
        {"nan", "        0    1000 ms   (Note  0)   nan      nan Hz  (λ ≈   0)\n", 1},
        {"inf", "        0    1000 ms   (Note2147483647)   inf      inf Hz  (λ ≈   0)\n", 1},
        {"-inf", "        0    1000 ms   (Note2147483647)   inf      inf Hz  (λ ≈   0)\n", 2},
        {"1e38", "        0    1000 ms   (Note2147483647)   99999996802856924650656260769173209088.00      inf Hz  "
                 "(λ ≈   0)\n", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        writeFile("notes.txt", std::string("0 ") + c.value + " 1000\n");
        const RunResult r = run({"notes.txt"});
        EXPECT_EQ(r.status, 0);
        EXPECT_NE(r.out.find(c.line), std::string::npos) << r.out;
        const std::string wav = wavBytes();
        ASSERT_EQ(wav.size(), 44u + 8000u * c.channels);
        for (std::size_t at = 44; at < wav.size(); at += 2) {
            ASSERT_LE(std::abs(sampleAt(wav, at)), 3) << "only the floor sounds, at byte " << at;
        }
    }
}

struct LimitCase {
    const char* notes;
    const char* duration;
};

TEST_F(Faults, PiecesJustOverTheWavLimitStopBeforeAnyAllocation) {
    // One millisecond over the limit; single precision holds these times exactly.
    const LimitCase cases[] = {{"0 60 536870880\n536870880 60 28\n", "536870908"},
                               {"0 -60 268435440\n268435440 60 14\n", "268435454"}};
    for (const LimitCase& c : cases) {
        SCOPED_TRACE(c.notes);
        writeFile("notes.txt", c.notes);
        // Under a small address-space limit: the check must come before any allocation.
        const RunResult r = run({"notes.txt"}, sanitizedBuild() ? "" : "ulimit -v 100000");
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.out, summaryLine(c.duration) + "The piece is too long for a WAV file.\n");
        EXPECT_EQ(filesHere(), Files{"notes.txt"});
    }
}

TEST_F(Faults, RefusedAllocationRemovesTheEmptyFile) {
    if (sanitizedBuild()) GTEST_SKIP() << "the sanitizers reserve more address space than the limit allows";
    // The longest pieces that fit a WAV file, just under the limit: 4 GiB of samples.
    const LimitCase cases[] = {{"0 60 536870880\n536870880 60 27\n", "536870907"},
                               {"0 -60 268435440\n268435440 60 13\n", "268435453"},
                               {"0 60 40000000\n", "40000000"}};
    for (const LimitCase& c : cases) {
        SCOPED_TRACE(c.notes);
        writeFile("notes.txt", c.notes);
        const RunResult r = run({"notes.txt"}, "ulimit -v 300000");
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.out, summaryLine(c.duration) + "Not enough memory for the samples of this piece.\n");
        EXPECT_EQ(filesHere(), Files{"notes.txt"});
    }
}

TEST_F(Faults, NoteValueTooLongToHoldEndsTheReading) {
    if (sanitizedBuild()) GTEST_SKIP() << "the sanitizers reserve more address space than the limit allows";
    {
        std::ofstream notes(dir / "notes.txt", std::ios::binary);
        notes << "0 60 1000\n0 -";
        const std::string block(1 << 20, '7');
        for (int i = 0; i < 80; ++i) notes << block;
        notes << " 100\n";
    }
    const RunResult r = run({"notes.txt"}, "ulimit -v 60000");
    EXPECT_EQ(r.status, 0);
    expectEnding(r.out, Written);
    EXPECT_EQ(wavBytes().size(), 44u + 8000u) << "one mono second: the long note is not read";
}

TEST_F(Faults, NoMemoryLeftForSharedSinesStillRenders) {
    if (sanitizedBuild()) GTEST_SKIP() << "the sanitizers reserve more address space than the limit allows";
    // 16 MB of samples fit under the limit; the 64 MB of this note's shared sines do not.
    writeFile("notes.txt", "0 69 2000000\n");
    const RunResult r = run({"notes.txt"}, "ulimit -v 60000");
    EXPECT_EQ(r.status, 0);
    expectEnding(r.out, "440.00 Hz  (λ ≈   9)\n" + Written);
    EXPECT_EQ(wavBytes().size(), 44u + 16000000u);
}

TEST_F(Faults, ClosedOrBrokenStandardOutputStillWritesTheFile) {
    std::string notes;
    for (int i = 0; i < 1024; ++i) notes += std::to_string(i) + " " + std::to_string(40 + i % 50) + " 1\n";
    writeFile("notes.txt", notes);
    struct Case {
        const char* name;
        const char* command;
    };
    const Case cases[] = {
        {"closed", "\"$BIN\" notes.txt >&-; echo \"status $?\" >&2"},
        {"broken pipe", "\"$BIN\" notes.txt | head -c 1 >/dev/null; echo \"status ${PIPESTATUS[0]}\" >&2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const RunResult r = runShell(c.command);
        EXPECT_EQ(r.err, "status 0\n");
        const std::string wav = wavBytes();
        ASSERT_EQ(wav.size(), 44u + 1024u * 8u);
        EXPECT_EQ(wav.substr(0, 4), "RIFF");
        fs::remove(dir / "notes_Equal-Temperament.wav");
    }
}

}  // namespace

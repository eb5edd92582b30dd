// The built program end to end: failure messages, exit statuses and the files a run leaves.
#include <cstdlib>
#include <fstream>

#include "run_support.h"

namespace fs = std::filesystem;

namespace {

const std::string Notice =
    "\nUsage:\n\n velkaresonyth <...> <filename.txt>\t\t\t(default)\n \t\t<PitchStandard>        220 to 880\t   440 \n"
    "\t\t<ReferencePitch>        Ab to G#\t    C\n\t\t<HighSharp>\t      -6.0 to +6.0\t   0.0\n"
    "\t\t<Tempo>\t               1/8 to 8/1\t   1/1\n\n"
    "\t\t<MusicalTuning>         J P M W\t\t   Equal-Temperament\n\n"
    "\t\tJust Intonation            J\n"
    "\t\tPythagorean Tuning         P\n"
    "\t\tBoulliau (1373)            P1\n"
    "\t\tGrammateus (1518)          P2\n"
    "\t\tPietro Aaron (1523)        M\n"
    "\t\tChristiaan Huygens (1661)  M1\n"
    "\t\tGottfried Keller (1707)    M2\n"
    "\t\tWerckmeister III (1691)    W\n"
    "\t\tVallotti (1791)            W1\n"
    "\t\tVallotti-Young (1799)      W2\n"
    "\t\tKirnberger III (1808)      W3\n"
    "\n\n\n";

using Files = std::vector<std::string>;

class Run : public ProgramRun {};

TEST_F(Run, WithoutWordsShowsTheUsageNotice) {
    // Found through PATH, so that word 0 is the plain program name.
    const RunResult r = runShell("PATH=\"$(dirname \"$BIN\"):$PATH\" velkaresonyth");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, Banner80 + Notice);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(filesHere(), Files{});
}

struct FailureCase {
    const char* name;
    std::vector<std::string> words;
    const char* noteFile;  // written with noteText before the run, when given
    std::string noteText;
    std::string out;
    std::string err;  // the reason, and a line for each word not taken as written
    Files filesAfter;
};

// Each failure message on standard output is followed by its reason on standard error.
TEST_F(Run, FailuresEndWithOneMessage) {
    const FailureCase cases[] = {
        {"missing note list", {"missing.txt"}, nullptr, "", "Could not open the file for reading: (missing.txt).\n",
         "velkaresonyth: cannot open \"missing.txt\" for reading: No such file or directory\n", {}},
        {"the last word is the path", {"notes.txt", "440"}, "notes.txt", "0 60 500\n",
         "Could not open the file for reading: (440).\n",
         "velkaresonyth: cannot open \"440\" for reading: No such file or directory\n"
         "velkaresonyth: \"notes.txt\" sets nothing; a word is a number, a key, a tempo or a temperament code "
         "(velkaresonyth --help lists them)\n",
         {"notes.txt"}},
        {"empty note list", {"notes.txt"}, "notes.txt", "", "Could not read the data.\n",
         "velkaresonyth: the note list holds no notes: it is empty or only white space\n", {"notes.txt"}},
        {"no sounding length", {"notes.txt"}, "notes.txt", "0 60 0\n", "Could not read the data.\n",
         "velkaresonyth: the 1 note read has no sounding length: every one ends at 0 ms (after the tempo)\n",
         {"notes.txt"}},
        {"a note list that is a directory", {"."}, nullptr, "", "Could not read the data.\n",
         "velkaresonyth: reading the note list stopped after 0 notes: Is a directory\n", {}},
        {"empty title", {".txt"}, ".txt", "0 60 1000\n", Banner80 + Summary1s + "Could not open the file for writing.\n",
         "velkaresonyth: the path \".txt\" leaves an empty title before its last \".\", so the WAV file has no name\n",
         {".txt"}},
    };
    for (const FailureCase& c : cases) {
        SCOPED_TRACE(c.name);
        for (const std::string& name : filesHere()) fs::remove_all(dir / name);
        if (c.noteFile != nullptr) writeFile(c.noteFile, c.noteText);
        const RunResult r = run(c.words);
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.out, c.out);
        EXPECT_EQ(r.err, c.err);
        EXPECT_EQ(filesHere(), c.filesAfter);
    }
}

TEST_F(Run, WorkingDirectoryThatIsGone) {
    writeFile("notes.txt", "0 60 1000\n");
    const RunResult r = run({(dir / "notes.txt").string()}, "mkdir gone && cd gone && rmdir ../gone");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "Unable to get current working directory: No such file or directory\n");
    EXPECT_EQ(filesHere(), Files{"notes.txt"});
}

TEST_F(Run, StereoPieceWithTempo) {
    writeFile("notes.txt", "0 60 500\n500 -64 500\n1000 6900 250\n");
    const RunResult r = run({"3/2", "notes.txt"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out.substr(0, Banner80.size()), Banner80);
    const std::string wav = readFileBytes(dir / "notes_Equal-Temperament.wav");
    ASSERT_EQ(wav.size(), 44u + 30000u);
    EXPECT_EQ(wav[22], 2);
    const std::string afterBanner = r.out.substr(Banner80.size());
    EXPECT_EQ(afterBanner,
              " Sampling    4000 Hz\n Duration    1875 ms    Equal-Temperament\n Tempo 1.500x slower\n\n"
              "\n\t\t\tMIDI       cents       frequency   samples\n"
              "        0     750 ms    Note 60   (6000.00)    261.63 Hz  (λ ≈  15)\n"
              "      750     750 ms    Note 64   (6400.00)    329.63 Hz  (λ ≈  12)\n"
              "     1500     375 ms   (Note 69)   6900.00     440.00 Hz  (λ ≈   9)\n"
              "\n    WAV file written successfully:\n\n    notes_Equal-Temperament.wav\n\n\n");
}

TEST_F(Run, LeftChannelOfARightOnlyPieceIsTheFloor) {
    writeFile("notes.txt", "0 -69 1000\n");
    ASSERT_EQ(run({"notes.txt"}).status, 0);
    const std::string wav = readFileBytes(dir / "notes_Equal-Temperament.wav");
    ASSERT_EQ(wav.size(), 44u + 16000u);
    int loudestLeft = 0;
    int loudestRight = 0;
    for (std::size_t frame = 0; frame < 4000; ++frame) {
        loudestLeft = std::max(loudestLeft, std::abs(sampleAt(wav, 44 + frame * 4)));
        loudestRight = std::max(loudestRight, std::abs(sampleAt(wav, 44 + frame * 4 + 2)));
    }
    EXPECT_LE(loudestLeft, 3);
    EXPECT_GT(loudestRight, 9000);
}

// On a terminal the banner takes the reported width; a width of 0 counts as no answer.
TEST_F(Run, BannerFollowsTheTerminalWidth) {
    if (std::system("command -v script >/dev/null 2>&1") != 0) GTEST_SKIP() << "script is not installed";
    struct Case {
        int columns;
        int gap;  // blanks before the subtitle
        std::string creditLine;
    };
    const Case cases[] = {
        {62, 15, "A₄ 440.00 Hz Twelve tunings, one tone\r\n"},
        {0, 33, "A₄ 440.00 Hz" + std::string(19, ' ') + "Twelve tunings, one tone\r\n"},
    };
    writeFile("notes.txt", "0 69 10\n");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.columns);
        const RunResult r = runShell("script -qec 'stty cols " + std::to_string(c.columns) +
                                     " rows 24; \"$BIN\" notes.txt' /dev/null");
        EXPECT_EQ(r.status, 0);
        EXPECT_NE(r.out.find("┌" + BannerRule + "┐" + std::string(c.gap, ' ') + "Music Synthesis Interface\r\n"),
                  std::string::npos) << r.out;
        EXPECT_NE(r.out.find(c.creditLine), std::string::npos) << r.out;
        EXPECT_NE(r.out.find("WAV file written successfully:"), std::string::npos) << r.out;
        EXPECT_EQ(filesHere(), (Files{"notes.txt", "notes_Equal-Temperament.wav"}));
        fs::remove(dir / "notes_Equal-Temperament.wav");
    }
}

}  // namespace

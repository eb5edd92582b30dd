// The temperament options in whole runs: --temperament by code or name, the list, Scala scales
// with and without keyboard mappings, their faults, and what they leave as it was.
#include <cmath>
#include <map>
#include <regex>

#include "run_support.h"

namespace fs = std::filesystem;

namespace {

using Files = std::vector<std::string>;

// The root of the source tree, fixed when the tests are compiled. Examples and Scala files are
// read from under it, so the tree must still be there when the tests run.
const std::string Source = VELKARESONYTH_SOURCE_DIR;

// The printed cents of each note line, in order, with its MIDI note number.
struct PrintedNote {
    int key;
    // NaN for a key the mapping leaves unmapped, so test it with std::isnan: a comparison with ==
    // would fail even against NaN.
    double cents;
    double hz;
};

// Lines that don't fit the pattern are skipped without an error, so callers check the number of
// notes before they index the result.
std::vector<PrintedNote> printedNotes(const std::string& out) {
    std::vector<PrintedNote> notes;
    // The letters n and a in the number classes let a printed "nan" match as well as figures;
    // std::stod below turns that word into a NaN. Without them a silent note would drop out and
    // shift the notes after it.
    const std::regex line(R"( Note *(\d+) +\(([-0-9.na]+)\) +([-0-9.na]+) Hz)");
    // The iterator keeps pointing into `out` and at `line`, so both have to outlive the loop; a
    // temporary regex here would dangle.
    for (auto it = std::sregex_iterator(out.begin(), out.end(), line); it != std::sregex_iterator(); ++it) {
        notes.push_back({std::stoi((*it)[1]), std::stod((*it)[2]), std::stod((*it)[3])});
    }
    return notes;
}

// The report's lines that carry the notes: what the notes sound at, nothing of the files.
std::string noteLines(const std::string& out) {
    // Leaving out the other lines lets two runs be compared although their file names and
    // temperament names differ.
    std::string lines;
    for (const std::string& line : linesOf(out)) {
        if (line.find(" Note") != std::string::npos) lines += line + "\n";
    }
    return lines;
}

std::string everyKey() {
    std::string notes;
    for (int key = 0; key < 128; ++key) notes += std::to_string(key * 20) + " " + std::to_string(key) + " 10\n";
    return notes;
}

class TemperamentRuns : public ProgramRun {
protected:
    // The copy keeps its name, as output names derive from it. copy_file without options throws
    // when the source is missing or the target exists, so a test copies each file once.
    void copyExample(const std::string& name) const { fs::copy_file(Source + "/examples/" + name, dir / name); }
    void copyScala(const std::string& name) const { fs::copy_file(Source + "/docs/scl/" + name, dir / name); }
};

TEST_F(TemperamentRuns, KirnbergerIIIAsPublishedHasItsSchismaOnFSharpCSharp) {
    copyExample("thirds.txt");
    // Both runs use the same seed and notes, so the temperament is what separates them.
    const RunResult published = run({"--seed=1", "--temperament=kirnberger3", "thirds.txt"});
    const RunResult row = run({"--seed=1", "W3", "thirds.txt"});
    ASSERT_EQ(published.status, 0) << published.err;
    EXPECT_NE(published.out.find(" Duration   26500 ms    kirnberger3\n"), std::string::npos) << published.out;
    EXPECT_NE(published.out.find("    thirds_kirnberger3.wav\n"), std::string::npos);
    // The names are expected in byte order: '.' sorts before '_', and a capital K before a small
    // k. Two wave files also show that the library's name and the row's word don't overwrite each
    // other's output.
    EXPECT_EQ(filesHere(), (Files{"thirds.txt", "thirds_KirnbergerIII(1808).wav", "thirds_kirnberger3.wav"}));
    const std::vector<PrintedNote> notes = printedNotes(published.out);
    const std::vector<PrintedNote> rows = printedNotes(row.out);
    // Fatal, because the indexing below would run past the end of a shorter list.
    ASSERT_EQ(notes.size(), 12u);
    ASSERT_EQ(rows.size(), notes.size());
    // The pure third is 386.314 cents. Two printed values, each up to 0.005 off by rounding, can
    // differ from it by 0.01, hence the tolerance of 0.011.
    EXPECT_NEAR(notes[1].cents - notes[0].cents, 1200.0 * std::log2(5.0 / 4.0), 0.011) << "C-E pure";
    for (std::size_t i = 0; i < notes.size(); ++i) {
        // The keys have to agree before the cents are compared, since the key decides whether a
        // difference is expected: 1.954 cents on F#, zero elsewhere.
        EXPECT_EQ(notes[i].key, rows[i].key);
        // F# lies a schisma higher than the row's, whose schisma fifth is B-F#; the rest agree.
        const double schisma = notes[i].key % 12 == 6 ? 1200.0 * std::log2(32805.0 / 32768.0) : 0.0;
        EXPECT_NEAR(notes[i].cents - rows[i].cents, schisma, 0.011) << "note " << i;
    }
}

TEST_F(TemperamentRuns, AScalaFileOfARowSoundsAsItsWord) {
    copyExample("chromatic.txt");
    copyScala("WerckmeisterIII-1691.scl");
    // Three settings: no further words, another key, and another pitch standard with a stretch.
    // The file must follow each of them just as the row's word does.
    for (const std::vector<std::string>& words : {std::vector<std::string>{}, {"Eb"}, {"415", "1.5"}}) {
        // The scale file takes the place of the word W, which is added to the other list below;
        // the remaining words are the same in both.
        std::vector<std::string> byWord = {"--seed=3"}, byFile = {"--seed=3", "--scl=WerckmeisterIII-1691.scl"};
        byWord.insert(byWord.end(), words.begin(), words.end());
        byFile.insert(byFile.end(), words.begin(), words.end());
        byWord.insert(byWord.end(), {"W", "chromatic.txt"});
        byFile.push_back("chromatic.txt");
        const RunResult word = run(byWord);
        const RunResult file = run(byFile);
        ASSERT_EQ(file.status, 0) << file.err;
        // Equal error output means the file brings no warning that the word doesn't.
        EXPECT_EQ(file.err, word.err);
        EXPECT_EQ(noteLines(file.out), noteLines(word.out)) << "words: " << testing::PrintToString(words);
        EXPECT_EQ(printedNotes(file.out).size(), 13u);
    }
    // The loop removes nothing, so the files of its three passes are still here. The name ending
    // in HS1 comes from the pass with 415 and 1.5.
    EXPECT_TRUE(fs::exists(dir / "chromatic_WerckmeisterIII-1691HS1.wav"));
    EXPECT_TRUE(fs::exists(dir / "chromatic_WerckmeisterIII-1691.wav"));
}

// A 53-step scale written here, with a mapping of its own: a reference key and frequency of its
// own, keys outside its range equal-tempered, one key unmapped.
TEST_F(TemperamentRuns, EveryKeyOfAFiftyThreeStepScaleWithItsMapping) {
    // Scala's layout: a comment line after '!', a description, the number of pitches, then that
    // many pitch lines. Degree 0 is implied and never listed, so 52 steps and the closing 2/1 make
    // 53.
    std::string scale = "! test53.scl\n53 equal steps\n 53\n";
    char step[32];
    for (int k = 1; k < 53; ++k) {
        // The decimal point matters: Scala reads a pitch with a point as cents and one without as
        // a ratio. The longest line, " 1177.358491" with its break, fits well within 32
        // characters.
        std::snprintf(step, sizeof step, " %.9f\n", 1200.0 * k / 53);
        scale += step;
    }
    scale += " 2/1\n";
    writeFile("test53.scl", scale);
    // Scale degrees by distance from key 62, the mapping's middle key: key 62 takes degree 0, key
    // 63 degree 5. The -1 is this test's own mark and is written to the file as x.
    const int mapping[12] = {0, 5, 9, 13, 18, 22, 27, 31, 36, 40, 44, -1};  // B unmapped
    // In the order of a keyboard mapping: its size 12, first key 36, last key 96, middle key 62,
    // reference key 62, its frequency 300.5, and degree 53 as the octave after which the pattern
    // repeats.
    std::string map = "12\n36\n96\n62\n62\n300.5\n53\n";
    for (const int degree : mapping) map += degree < 0 ? std::string("x\n") : std::to_string(degree) + "\n";
    writeFile("test.kbm", map);
    writeFile("keys.txt", everyKey());
    // Silent notes draw a warning but don't fail a run without --strict, so the status stays 0 and
    // the wave file is written.
    const RunResult r = run({"--seed=1", "-q", "415", "--scl=test53.scl", "--kbm=test.kbm", "keys.txt"});
    EXPECT_EQ(r.status, 0);
    EXPECT_TRUE(fs::exists(dir / "keys_test53.wav"));
    const RunResult shown = run({"--seed=1", "415", "--scl=test53.scl", "--kbm=test.kbm", "keys.txt"});
    const std::vector<PrintedNote> notes = printedNotes(shown.out);
    ASSERT_EQ(notes.size(), 128u);
    int unmapped = 0;
    for (int key = 0; key < 128; ++key) {
        SCOPED_TRACE(key);
        const PrintedNote& note = notes[static_cast<std::size_t>(key)];
        ASSERT_EQ(note.key, key);
        if (key < 36 || key > 96) {
            EXPECT_NEAR(note.cents, 100.0 * key, 0.005) << "equal-tempered outside the mapping's keys";
            continue;
        }
        const int offset = key - 62;
        // Rounding down keeps the index below within 0 to 11 for keys under 62. Key 36 has offset
        // -26, so octave -3 and index 10; truncation would give octave -2 and index -2.
        const int octaves = static_cast<int>(std::floor(offset / 12.0));
        const int degree = mapping[offset - 12 * octaves];
        if (degree < 0) {
            // An unmapped key is still listed in the report, with nan for its cents, which is why
            // 128 notes were found above.
            EXPECT_TRUE(std::isnan(note.cents));
            ++unmapped;
            continue;
        }
        // Key 62 sounds 300.5 Hz; the cents count from note 0 at A4 = 415, the pitch standard.
        const double cents = 6900.0 + 1200.0 * std::log2(300.5 / 415.0) + 1200.0 * (degree + 53 * octaves) / 53;
        // Worked for key 62: degree 0 in octave 0 leaves 6900 + 1200 log2(300.5 / 415), about
        // 6341.10 cents.
        EXPECT_NEAR(note.cents, cents, 0.005);
        // Checked apart from the cents, as the report prints both. Key 74 lies one octave up at
        // degree 0 and so sounds 601 Hz.
        EXPECT_NEAR(note.hz, 300.5 * std::pow(2.0, (degree + 53.0 * octaves) / 53.0), 0.005);
    }
    // Index 11 of the pattern falls on keys 37, 49, 61, 73 and 85 within 36 to 96.
    EXPECT_EQ(unmapped, 5);
    EXPECT_NE(shown.err.find("velkaresonyth: 5 notes lie on keys the keyboard mapping leaves unmapped and stay silent; "
                             "the first is on line 38, key 37\n"), std::string::npos) << shown.err;
    // The silent notes are reported once, as unmapped, and not a second time as faulty
    // frequencies.
    EXPECT_EQ(shown.err.find("no finite frequency"), std::string::npos) << shown.err;
    // With --strict the same warning makes the run fail.
    const RunResult strict = run({"--strict", "--scl=test53.scl", "--kbm=test.kbm", "keys.txt"});
    EXPECT_EQ(strict.status, 1);
    EXPECT_NE(strict.err.find("leaves unmapped"), std::string::npos);
}

// The library's 19-step scale and mapping, given as files, sound as its name.
TEST_F(TemperamentRuns, NineteenStepsByFileOrByName) {
    copyExample("chromatic.txt");
    copyScala("equal-19.scl");
    copyScala("equal-19.kbm");
    const RunResult byName = run({"--seed=2", "--temperament=equal-19", "chromatic.txt"});
    const RunResult byFile = run({"--seed=2", "--scl=equal-19.scl", "--kbm=equal-19.kbm", "chromatic.txt"});
    ASSERT_EQ(byName.status, 0) << byName.err;
    ASSERT_EQ(byFile.status, 0) << byFile.err;
    // Equality alone would also hold if both were wrong in the same way, so the cents are worked
    // out separately below.
    EXPECT_EQ(noteLines(byFile.out), noteLines(byName.out));
    // The step of the 19 that each of the thirteen chromatic notes takes. A whole tone such as C-D
    // spans three steps, E-F two, and C# lies one step above C.
    const int spelled[13] = {0, 1, 3, 5, 6, 8, 9, 11, 12, 14, 16, 17, 19};
    const std::vector<PrintedNote> notes = printedNotes(byName.out);
    ASSERT_EQ(notes.size(), 13u);
    for (std::size_t i = 0; i < 13; ++i) {
        // Counted from A, entry 9 at step 14, which stays at 6900. The first note is 14 steps
        // lower: 6900 - 14 * 1200 / 19 = 6015.79.
        EXPECT_NEAR(notes[i].cents, 6900.0 + 1200.0 * (spelled[i] - spelled[9]) / 19, 0.005) << "note " << i;
    }
}

TEST_F(TemperamentRuns, CodesByTheOptionAreTheirWordsByteForByte) {
    copyExample("cadence_c.txt");
    // Each pair holds the words with the option and the plain words that must give the same
    // result: the option with '=' and as two words, a code in small letters, equal against no
    // word, and a word the option overrides.
    const std::pair<std::vector<std::string>, std::vector<std::string>> same[] = {
        {{"--temperament=W1", "Eb"}, {"W1", "Eb"}},
        {{"--temperament", "m2", "415"}, {"M2", "415"}},
        {{"--temperament=equal"}, {}},
        {{"--temperament=P1", "J"}, {"P1"}},
    };
    for (const auto& [byOption, byWord] : same) {
        SCOPED_TRACE(testing::PrintToString(byOption));
        // A common seed is needed for the wave files to agree byte for byte.
        std::vector<std::string> a = {"--seed=9"}, b = {"--seed=9"};
        a.insert(a.end(), byOption.begin(), byOption.end());
        b.insert(b.end(), byWord.begin(), byWord.end());
        a.push_back("cadence_c.txt");
        b.push_back("cadence_c.txt");
        const RunResult optionRun = run(a);
        const Files written = filesHere();
        // Guards written[1] below. The note list sorts first because '.' comes before '_', so the
        // second name is the wave file.
        ASSERT_EQ(written.size(), 2u);
        const fs::path wav = dir / written[1];
        // Read before the second run, which writes to the same name and would replace these bytes.
        const std::string optionWav = readFileBytes(wav);
        const RunResult wordRun = run(b);
        EXPECT_EQ(optionRun.status, wordRun.status);
        EXPECT_EQ(optionRun.out, wordRun.out);
        EXPECT_EQ(filesHere(), written);
        EXPECT_EQ(readFileBytes(wav), optionWav);
        // A word the option overrides is noted, and nothing else differs.
        if (byOption.back() == "J") {
            EXPECT_EQ(optionRun.err, "velkaresonyth: \"J\" changes nothing: --temperament chooses the temperament\n");
        } else {
            EXPECT_EQ(optionRun.err, wordRun.err);
        }
        // Otherwise the next pass could find three files and fail the count of two.
        fs::remove(wav);
    }
}

TEST_F(TemperamentRuns, TheListNamesEveryTemperamentAndItsFile) {
    // A note list is present so that the run naming it below could render something; the list has
    // to win.
    writeFile("notes.txt", "0 60 100\n");
    const RunResult alone = run({"--temperament=list"});
    ASSERT_EQ(alone.status, 0);
    EXPECT_EQ(alone.err, "");
    EXPECT_EQ(run({"--temperament", "list"}).out, alone.out);
    EXPECT_EQ(run({"-q", "--temperament=list", "notes.txt"}).out, alone.out);
    EXPECT_EQ(filesHere(), (Files{"notes.txt"})) << "the list renders nothing";
    std::vector<std::string> names;
    // A name ends at the first blank; a line without one is taken whole.
    for (const std::string& line : linesOf(alone.out)) names.push_back(line.substr(0, line.find(' ')));
    // Fatal, since the next check steps twelve names in. Twelve codes and nineteen library names
    // are the least expected.
    ASSERT_GE(names.size(), 12u + 19u);
    EXPECT_EQ(Files(names.begin(), names.begin() + 12),
              (Files{"equal", "J", "P", "P1", "P2", "M", "M1", "M2", "W", "W1", "W2", "W3"}));
    // Names after the codes come from the library. Each must have its .scl file in the sources and
    // must render under its own name.
    for (std::size_t i = 12; i < names.size(); ++i) {
        SCOPED_TRACE(names[i]);
        EXPECT_TRUE(fs::exists(Source + "/docs/scl/" + names[i] + ".scl"));
        const RunResult r = run({"-q", "--seed=1", "--temperament=" + names[i], "notes.txt"});
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_TRUE(fs::exists(dir / ("notes_" + names[i] + ".wav")));
    }
    // Looked up without regard to order, so further names in the list don't break the test.
    for (const char* name : {"meantone-1-3", "meantone-2-7", "meantone-1-5", "meantone-1-6", "werckmeister4",
                             "werckmeister5", "werckmeister6", "kirnberger1", "kirnberger2", "kirnberger3", "young1",
                             "kellner", "barnes", "lehman", "pythagorean", "just", "equal-19", "equal-31", "equal-53"}) {
        EXPECT_NE(std::find(names.begin(), names.end(), name), names.end()) << name;
    }
}

TEST_F(TemperamentRuns, ScalaFaultsAreTheCompanionsWords) {
    writeFile("notes.txt", "0 60 100\n");
    // Announces three pitches but holds two.
    writeFile("short.scl", "! short.scl\nshort\n 3\n 100.0\n 2/1\n");
    writeFile("comma.scl", "comma\n 2\n 76,049\n 2/1\n");
    writeFile("twelve.scl", "twelve\n 12\n 100.\n 200.\n 300.\n 400.\n 500.\n 600.\n 700.\n 800.\n 900.\n 1000.\n 1100.\n 2/1\n");
    // The first key, 100, lies above the last, 20.
    writeFile("reversed.kbm", "12\n100\n20\n60\n69\n440.0\n12\n0\n1\n2\n3\n4\n5\n6\n7\n8\n9\n10\n11\n");
    // The reference key 69 is nine keys above the middle key 60, and entry 9 is the x: the key
    // that should fix the pitch has none.
    writeFile("unmapped.kbm", "12\n0\n127\n60\n69\n440.0\n12\n0\n1\n2\n3\n4\n5\n6\n7\n8\nx\n10\n11\n");
    // A valid scale followed by 1048576 further bytes, which takes it just past 1 MiB.
    writeFile("long.scl", "long\n 1\n 2/1\n" + std::string(std::size_t{1} << 20, '!'));
    // Besides the faulty files, a mapping is given as a scale, and a missing file and a directory
    // stand for paths that can't be read as one.
    const std::vector<std::string> faults[] = {
        {"--scl=short.scl"},
        {"--scl=comma.scl"},
        {"--scl=reversed.kbm"},
        {"--scl=twelve.scl", "--kbm=reversed.kbm"},
        {"--scl=twelve.scl", "--kbm=unmapped.kbm"},
        {"--scl=missing.scl"},
        {"--scl=."},
        {"--scl=long.scl"},
    };
    for (const std::vector<std::string>& options : faults) {
        SCOPED_TRACE(testing::PrintToString(options));
        std::vector<std::string> words = options;
        words.push_back("notes.txt");
        const RunResult synthesiser = run(words);
        EXPECT_EQ(synthesiser.status, 1);
        EXPECT_EQ(synthesiser.out, "");
        // The seven are the files written above.
        EXPECT_EQ(filesHere().size(), 7u) << "nothing written";
        std::vector<std::string> companionWords;
        for (const std::string& option : options) {
            // Both option names are five characters long, so this cuts "--scl=short.scl" into
            // "--scl" and "short.scl", leaving out the '='. The companion gets them as two words.
            companionWords.push_back(option.substr(0, 5));
            companionWords.push_back(option.substr(6));
        }
        companionWords.push_back(Source + "/examples/chorale.mid");
        const RunResult companion = runProgram(VELKARESONYTH_MIDI_BINARY, companionWords);
        // rfind from position 0 tests for a prefix. That prefix is 20 characters long, and the
        // check is fatal because the next line cuts it off by that length.
        ASSERT_EQ(companion.err.rfind("velkaresonyth-midi: ", 0), 0u) << companion.err;
        EXPECT_EQ(synthesiser.err, "velkaresonyth: " + companion.err.substr(20));
    }
    // The same file by --temperament, and the faults of the options themselves.
    EXPECT_EQ(run({"--temperament=short.scl", "notes.txt"}).err,
              "velkaresonyth: \"short.scl\":3: fewer pitch lines follow than this count announces\n");
    const std::pair<std::vector<std::string>, std::string> misused[] = {
        {{"--temperament=kirnberger", "notes.txt"},
         "velkaresonyth: --temperament \"kirnberger\": not a temperament code, a name of the library nor a .scl file "
         "(velkaresonyth --temperament=list lists them)\n"},
        {{"--kbm=unmapped.kbm", "notes.txt"}, "velkaresonyth: --kbm needs --scl, or --temperament with a .scl file\n"},
        {{"--temperament=lehman", "--kbm=unmapped.kbm", "notes.txt"},
         "velkaresonyth: --kbm needs --scl, or --temperament with a .scl file\n"},
        {{"--scl=twelve.scl", "--temperament=W", "notes.txt"},
         "velkaresonyth: --scl and --temperament both choose the temperament: give one of them\n"},
        {{"--scl=", "notes.txt"}, "velkaresonyth: --scl needs a file name\n"},
    };
    // Misused options fail with status 1, print nothing on standard output and give exactly this
    // message.
    for (const auto& [words, err] : misused) {
        const RunResult r = run(words);
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, err);
    }
}

TEST_F(TemperamentRuns, WordsTheScaleOverridesAreNoted) {
    writeFile("notes.txt", "0 60 100\n0 64 100\n");
    copyScala("kellner.scl");
    copyScala("a4-440.kbm");
    // Two words lose their effect for different reasons: W because the scale chooses the
    // temperament, D because the mapping places it. Each gets its own warning, and the run still
    // succeeds.
    const RunResult noted = run({"-q", "W", "D", "--scl=kellner.scl", "--kbm=a4-440.kbm", "notes.txt"});
    EXPECT_EQ(noted.status, 0);
    EXPECT_EQ(noted.err, "velkaresonyth: \"W\" changes nothing: --scl chooses the temperament\n"
                         "velkaresonyth: \"D\" changes nothing: the keyboard mapping of --kbm lays the scale on the keys\n");
    EXPECT_TRUE(fs::exists(dir / "notes_kellner.wav"));
    const RunResult strict = run({"-q", "--strict", "W", "--scl=kellner.scl", "notes.txt"});
    EXPECT_EQ(strict.status, 1);
    EXPECT_EQ(filesHere(), (Files{"a4-440.kbm", "kellner.scl", "notes.txt", "notes_kellner.wav"}));
    // Without a mapping the key word lays the scale's degree 0 on its key.
    const RunResult keyed = run({"D", "--scl=kellner.scl", "notes.txt"});
    EXPECT_EQ(keyed.err, "");
    const RunResult byName = run({"D", "--temperament=kellner", "notes.txt"});
    EXPECT_EQ(noteLines(keyed.out), noteLines(byName.out));
    // Every note in cents: the scale changes nothing, and the warning says so.
    writeFile("cents.txt", "0 6000 100\n");
    // A pitch of 6000 is taken as cents, not as a key, so no scale is looked up for it.
    EXPECT_EQ(run({"-q", "--scl=kellner.scl", "cents.txt"}).err,
              "velkaresonyth: every note is given in cents, which neither the temperament, the key nor the octave "
              "stretch changes: \"--scl=kellner.scl\" changes nothing\n");
}

}  // namespace

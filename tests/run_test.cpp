// The built program end to end: failure messages, exit statuses and the files a run leaves.
#include <cstdlib>
#include <fstream>

#include "run_support.h"
#include "version.h"

namespace fs = std::filesystem;

namespace {

// Runs the built program as a separate process in a scratch directory and compares its exit
// status, standard output, standard error and the files it leaves. The larger tests are tables:
// each row clears the directory where needed, writes a note list, runs the program and compares.
// Rows about diagnostics often run a second time with the offending input removed, and the two
// runs must agree in everything but standard error. The terminal tests run the program under
// script, which merges both streams into one, and are skipped where that tool is not installed.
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

// Adds nothing to ProgramRun and serves to name the suite. GoogleTest builds a new fixture for
// each TEST_F, so tests do not share a directory, but the rows of one table do.
class Run : public ProgramRun {};

TEST_F(Run, WithoutWordsShowsTheUsageNotice) {
    // Found through PATH, so that word 0 is the plain program name.
    const RunResult r = runShell("PATH=\"$(dirname \"$BIN\"):$PATH\" velkaresonyth");
    // The usage notice is ordinary output here, yet the status is 1: a run without words has
    // produced no WAV file.
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, Banner80 + Notice);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(filesHere(), Files{});
}

struct FailureCase {
    const char* name;
    std::vector<std::string> words;
    // Null and empty text differ: null writes no file at all, while a name with an empty noteText
    // writes an empty file, which the row "empty note list" needs.
    const char* noteFile;  // written with noteText before the run, when given
    std::string noteText;
    std::string out;
    std::string err;  // the reason, and a line for each word not taken as written
    // Includes the note list the row itself wrote. The vectors are compared element by element, so
    // names must stand in the order filesHere returns them.
    Files filesAfter;
};

// Each failure message on standard output is followed by its reason on standard error.
TEST_F(Run, FailuresEndWithOneMessage) {
    // The last word is the note list whatever it looks like, so "notes.txt 440" tries to open a
    // file called 440. Standard error then has a fixed order: the reason, a remark on the last
    // word if it looks like a setting or an option, then a line for each earlier word that set
    // nothing. In "W notes.txt --help" the W gets no line because it is a valid setting. The row
    // with the empty title fails late, after the banner and summary are out, so its expected
    // output begins with them.
    const FailureCase cases[] = {
        {"missing note list", {"missing.txt"}, nullptr, "", "Could not open the file for reading: (missing.txt).\n",
         "velkaresonyth: cannot open \"missing.txt\" for reading: No such file or directory\n", {}},
        {"the last word is the path", {"notes.txt", "440"}, "notes.txt", "0 60 500\n",
         "Could not open the file for reading: (440).\n",
         "velkaresonyth: cannot open \"440\" for reading: No such file or directory\n"
         "velkaresonyth: \"440\" is a setting word, but the last word must be the note list: put the note list "
         "after it\n"
         "velkaresonyth: \"notes.txt\" sets nothing; a word is a number, a key, a tempo or a temperament code "
         "(velkaresonyth --help lists them)\n",
         {"notes.txt"}},
        {"a setting alone", {"W"}, nullptr, "", "Could not open the file for reading: (W).\n",
         "velkaresonyth: cannot open \"W\" for reading: No such file or directory\n"
         "velkaresonyth: \"W\" is a setting word, but the last word must be the note list: put the note list after "
         "it\n",
         {}},
        {"a word that only looks like a setting", {"Werckmeister"}, nullptr, "",
         "Could not open the file for reading: (Werckmeister).\n",
         "velkaresonyth: cannot open \"Werckmeister\" for reading: No such file or directory\n", {}},
        {"--help after the note list", {"W", "notes.txt", "--help"}, "notes.txt", "0 60 500\n",
         "Could not open the file for reading: (--help).\n",
         "velkaresonyth: cannot open \"--help\" for reading: No such file or directory\n"
         "velkaresonyth: \"--help\" stands alone: velkaresonyth --help shows the help; as the last of several "
         "words it is taken as the note list\n"
         "velkaresonyth: \"notes.txt\" sets nothing; a word is a number, a key, a tempo or a temperament code "
         "(velkaresonyth --help lists them)\n",
         {"notes.txt"}},
        {"-h after a word", {"W", "-h"}, nullptr, "", "Could not open the file for reading: (-h).\n",
         "velkaresonyth: cannot open \"-h\" for reading: No such file or directory\n"
         "velkaresonyth: \"-h\" stands alone: velkaresonyth -h shows the help; as the last of several words it is "
         "taken as the note list\n",
         {}},
        {"--version after a word", {"440", "--version"}, nullptr, "",
         "Could not open the file for reading: (--version).\n",
         "velkaresonyth: cannot open \"--version\" for reading: No such file or directory\n"
         "velkaresonyth: \"--version\" stands alone: velkaresonyth --version shows the version; as the last of "
         "several words it is taken as the note list\n",
         {}},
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
        // All rows share one directory. Without this, the notes.txt of the second row would still
        // be there for the third, which expects an empty directory.
        for (const std::string& name : filesHere()) fs::remove_all(dir / name);
        if (c.noteFile != nullptr) writeFile(c.noteFile, c.noteText);
        const RunResult r = run(c.words);
        EXPECT_EQ(r.status, 1);
        // The two streams are compared whole and apart, so a message that moves from one to the
        // other fails both checks.
        EXPECT_EQ(r.out, c.out);
        EXPECT_EQ(r.err, c.err);
        EXPECT_EQ(filesHere(), c.filesAfter);
    }
}

// One run's diagnostics: the words before the note list, the note list, what must be said.
struct DiagnosticCase {
    const char* name;
    // The loop appends notes.txt itself, because the program takes its last word as the note list.
    std::vector<std::string> words;  // before notes.txt
    std::string notes;
    int status;
    // The outer list follows the order of the lines, and its size is the exact number of lines
    // expected. An empty outer list therefore demands that the run say nothing.
    std::vector<std::vector<std::string>> errLines;  // per line of standard error, the texts it must hold
    // The same run without the trigger, where that leaves the result unchanged: its standard
    // output, status and file must be the same, and it must say nothing.
    bool hasTwin;
    // Holds what the trigger was taken to mean, if anything: "Bach" is read as the key B, so its
    // twin passes "B", while "Werckmeister" sets nothing and its twin passes no word.
    std::vector<std::string> twinWords;
    std::string twinNotes;
    // An empty string skips the comparison, so a row with neither twin nor text has its standard
    // output left unchecked.
    std::string out = "";  // standard output, for the rows that have no twin
};


std::string thousandNotes(int count) {
    std::string text;
    for (int i = 0; i < count; ++i) text += std::to_string(i) + " 69 10\n";
    return text;
}

// The start of standard output of a run with default settings whose piece lasts 1000 ms.
const std::string Table1s = Banner80 + Summary1s + "\n\t\t\tMIDI       cents       frequency   samples\n";
// The end of standard output after a successful run on notes.txt in the default temperament. The
// WAV file's name joins the note list's title to the temperament.
const std::string Written = "\n    WAV file written successfully:\n\n    notes_Equal-Temperament.wav\n\n\n";

// Diagnostics go to standard error, one line each after the program's name, and change nothing
// else: standard output, the exit status and the file are those of the run without the trigger.
TEST_F(Run, DiagnosticsNameWhatWasNotTakenAsWritten) {
    const std::string piece = "0 60 500\n500 62 500\n";
    const std::string noDataOut = "Could not read the data.\n";
    // Shared by the rows where the text does not have the shape of a note; the messages add a hint
    // of their own after it, such as the one on comments.
    const std::string format = "every note is three numbers: onset in ms, note, duration in ms";
    // Rows sit on both sides of a limit where there is one. With tempo 9/1 a duration of 500000000
    // becomes 4500000000, past 4294967295, so that note is refused. At 4000 samples per second
    // note 95 (1975.53 Hz) stays below the 2000 Hz limit and note 96 (2093.00 Hz) does not. The
    // last column of the note table drops its fraction: 4000 / 523.25 is 7.64 and shows as 7.
    // Inputs with zero bytes pass an explicit length, since a plain literal would end at the first
    // zero.
    const DiagnosticCase cases[] = {
        {"words in their exact forms", {"442", "-2.5", "Eb", "f#", "3/4", "W3", "j", "p1", "M2", " 440"}, piece, 0,
         {}, false, {}, ""},
        {"a temperament's name", {"Werckmeister"}, piece, 0,
         {{"\"Werckmeister\" sets nothing", "J, P, P1, P2, M, M1, M2, W, W1, W2 and W3", "Werckmeister III is W"}},
         true, {}, piece},
        {"another", {"Pythagorean"}, piece, 0, {{"\"Pythagorean\" sets nothing", "Pythagorean tuning is P"}}, true, {},
         piece},
        {"a number with its unit", {"415Hz"}, piece, 0, {{"\"415Hz\" is not a number and was ignored", "\"415\""}},
         true, {}, piece},
        {"a number outside both ranges", {"881"}, piece, 0,
         {{"\"881\" is outside both ranges and was ignored", "220 to 880", "between -10 and 10"}}, true, {}, piece},
        {"-10 is outside the stretch", {"-10"}, piece, 0, {{"\"-10\" is outside both ranges"}}, true, {}, piece},
        {"a word read as a key", {"Bach"}, piece, 0, {{"\"Bach\" was read as the key B;"}}, true, {"B"}, piece},
        {"a flat read from a longer word", {"Abc"}, piece, 0, {{"\"Abc\" was read as the key Ab;"}}, true, {"Ab"},
         piece},
        {"a word read as a temperament", {"Jazz"}, piece, 0, {{"\"Jazz\" was read as the temperament J, Just-Intonation"}},
         true, {"J"}, piece},
        {"a tempo with more", {"3/45"}, piece, 0, {{"\"3/45\" was read as the tempo 3/4;"}}, true, {"3/4"}, piece},
        {"a tempo the words cannot take", {"12/3"}, piece, 0, {{"\"12/3\" sets nothing", "such as 3/4"}}, true, {},
         piece},
        {"a temperament code that keeps the temperament", {"W", "W4"}, piece, 0, {{"\"W4\" sets nothing"}}, true, {"W"},
         piece},
        {"the empty word", {""}, piece, 0, {{"an empty word was read as the number 0"}}, true, {"0"}, piece},
        {"--help among other words", {"--help"}, piece, 0, {{"\"--help\" sets nothing", "only as the one word"}}, true,
         {}, piece},
        {"one line per word, in order", {"Werckmeister", "J", "415Hz"}, piece, 0,
         {{"\"Werckmeister\""}, {"\"415Hz\""}}, true, {"J"}, piece},
        {"a comment after the second note", {}, "0 60 500\n500 62 500 # the rest\n1000 64 500\n", 0,
         {{"line 2: reading stopped at \"# the rest\" after 2 notes; " + format, "no comments"}}, true, {}, piece},
        {"a comment line", {}, "0 60 500\n500 62 500\n// then\n1000 64 500\n", 0,
         {{"line 3: reading stopped at \"// then\" after 2 notes", "no comments"}}, true, {}, piece},
        {"a word after the notes", {}, piece + "\n\nend\n", 0, {{"line 5: reading stopped at \"end\" after 2 notes"}},
         true, {}, piece},
        {"a last note without its duration", {}, piece + "1000 64", 0,
         {{"line 3: the last note, \"1000 64\", is incomplete and was ignored after 2 notes; " + format}}, true, {},
         piece},
        {"a minus sign on an onset", {}, piece + "-5 64 500\n", 0,
         {{"line 3: reading stopped at \"-5 64 500\" after 2 notes", "0 to 4294967295"}}, true, {}, piece},
        {"a duration the tempo takes past 32 bits", {"9/1"}, piece + "0 64 500000000\n", 0,
         {{"line 3: reading stopped at \"0 64 500000000\"", "scaled by the tempo, and the two must still add up"}}, true, {"9/1"}, piece},
        {"text after the last note the list holds", {}, thousandNotes(1024) + "1024 69 10\n", 0,
         {{"line 1025: reading stopped at \"1024 69 10\": this note list holds 1025 notes, at most 1024 are read; "
           "--max-notes=1025 reads them all"}}, true, {},
         thousandNotes(1024)},
        {"trailing white space says nothing", {}, piece + " \n\t\n", 0, {}, true, {}, piece},
        {"a header line", {}, "onset note duration\n" + piece, 1,
         {{"line 1: reading stopped at \"onset note duration\" after 0 notes; " + format, "no header line"}}, false, {},
         "", noDataOut},
        {"commas", {}, "0,60,500\n500,62,500\n", 1, {{"line 1: reading stopped at \"0,60,500\"", "not commas"}}, false,
         {}, "", noDataOut},
        {"a MIDI file cut where its tracks begin: fewer than 8 bytes are no chunk, and passed over", {},
         std::string("MThd\0\0\0\6\0\1\0\2\1\xe0MTrk", 18), 1,
         {{"\"notes.txt\": 2 tracks announced, the file holds 0"}, {"no notes to write"}}, false, {}, "", noDataOut},
        {"a WAV file", {}, std::string("RIFF$\0\0\0WAVEfmt ", 16), 1, {{"\"RIFF$\\x00", "such as a WAV file"}}, false,
         {}, "", noDataOut},
        {"binary data", {}, std::string("\x01\x7f\x02\x03", 4), 1, {{"\"\\x01\\x7f\\x02\\x03\"", "binary data"}},
         false, {}, "", noDataOut},
        {"a byte-order mark", {}, "\xef\xbb\xbf" + piece, 1, {{"\"\\xef\\xbb\\xbf0 60 500\"", "byte-order mark"}},
         false, {}, "", noDataOut},
        {"an empty file", {}, "", 1, {{"holds no notes: it is empty or only white space"}}, false, {}, "", noDataOut},
        {"only white space", {}, " \n\t\r\n", 1, {{"holds no notes: it is empty or only white space"}}, false, {}, "",
         noDataOut},
        {"every note refused", {}, "-5 60 500\n", 1, {{"line 1: reading stopped at \"-5 60 500\" after 0 notes"}},
         false, {}, "", noDataOut},
        {"no sounding length, then a word", {}, "0 60 0\n0 62 0\nend\n", 1,
         {{"the 2 notes read have no sounding length"}, {"line 3: reading stopped at \"end\" after 2 notes"}}, false,
         {}, "", noDataOut},
        {"four voices in one channel clip", {}, "0 60 1000\n0 64 1000\n0 67 1000\n0 72 1000\n", 0,
         {{"samples clipped", " in the left channel;", "a negative note value puts a note on the right channel"}},
         false, {}, "",
         Table1s + "        0    1000 ms    Note 60   (6000.00)    261.63 Hz  (λ ≈  15)\n"
                   "        0    1000 ms    Note 64   (6400.00)    329.63 Hz  (λ ≈  12)\n"
                   "        0    1000 ms    Note 67   (6700.00)    392.00 Hz  (λ ≈  10)\n"
                   "        0    1000 ms    Note 72   (7200.00)    523.25 Hz  (λ ≈   7)\n" + Written},
        {"three voices do not", {}, "0 60 1000\n0 64 1000\n0 67 1000\n", 0, {}, false, {}, "",
         Table1s + "        0    1000 ms    Note 60   (6000.00)    261.63 Hz  (λ ≈  15)\n"
                   "        0    1000 ms    Note 64   (6400.00)    329.63 Hz  (λ ≈  12)\n"
                   "        0    1000 ms    Note 67   (6700.00)    392.00 Hz  (λ ≈  10)\n" + Written},
        {"a note above 2000 Hz", {}, "0 95 500\n500 96 500\n", 0,
         {{"1 note above 2000 Hz, half the sample rate, sounds folded back", "on line 2 at 2093.00 Hz"}}, false, {}, "",
         Table1s + "        0     500 ms    Note 95   (9500.00)    1975.53 Hz  (λ ≈   2)\n"
                   "      500     500 ms    Note 96   (9600.00)    2093.00 Hz  (λ ≈   1)\n" + Written},
        {"several, the first named", {}, "0 60 500\n\n500 9700 250\n750 -120 250\n", 0,
         {{"2 notes above 2000 Hz", "the first is on line 3 at 2217.46 Hz"}}, false, {}, ""},
        {"a sine above half of another rate", {"--rate=8000"}, "0 60 500\n0 108 500\n", 0,
         {{"1 note above 4000 Hz, half the sample rate, sounds folded back", "on line 2 at 4186.01 Hz"}}, false, {}, ""},
        {"an organ note with no partial below half the rate", {"--rate=8000", "--tone=organ"}, "0 60 500\n0 108 500\n",
         0, {{"1 note at or above 4000 Hz, half the sample rate, is silent: the tone leaves out every partial there; "
              "it is on line 2 at 4186.01 Hz"}}, false, {}, ""},
        {"upper partials left out say nothing", {"--tone=harpsichord"}, "0 60 500\n0 95 500\n", 0, {}, false, {}, ""},
    };
    // The header of the one WAV file written, empty when there is none.
    const auto wavHeader = [this] {
        std::string header;
        for (const std::string& name : filesHere()) {
            // Headers are joined, so two WAV files would give 88 bytes and a file cut short fewer
            // than 44; the size check below rejects both.
            if (name.ends_with(".wav")) header += readFileBytes(dir / name).substr(0, 44);
        }
        return header;
    };
    for (const DiagnosticCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Removes the previous row's WAV file too, which would otherwise be counted as output of
        // this run.
        for (const std::string& name : filesHere()) fs::remove_all(dir / name);
        writeFile("notes.txt", c.notes);
        std::vector<std::string> words = c.words;
        words.push_back("notes.txt");
        const RunResult r = run(words);
        EXPECT_EQ(r.status, c.status);
        const std::vector<std::string> lines = linesOf(r.err);
        // Must be an ASSERT: the loop below indexes errLines by the lines found, and a surplus
        // line would read past its end. A failure here ends the whole test, so later rows do not
        // run.
        ASSERT_EQ(lines.size(), c.errLines.size()) << r.err;
        // Standard error is either empty or ends with a complete line.
        EXPECT_TRUE(r.err.empty() || r.err.back() == '\n');
        for (std::size_t i = 0; i < lines.size(); ++i) {
            EXPECT_TRUE(lines[i].starts_with("velkaresonyth: ")) << lines[i];
            // Looks for fragments instead of whole lines, so wording between them may change
            // without breaking the row.
            for (const std::string& text : c.errLines[i]) EXPECT_NE(lines[i].find(text), std::string::npos) << lines[i];
        }
        if (!c.out.empty()) {
            EXPECT_EQ(r.out, c.out);
        }
        // Header and file names have to be taken now, because the directory is emptied before the
        // twin runs.
        const std::string header = wavHeader();
        const Files written = filesHere();
        // Ties status to output: a run that succeeds leaves exactly one header of 44 bytes, and
        // one that fails leaves no WAV file.
        EXPECT_EQ(header.size(), c.status == 0 ? 44u : 0u);
        // Rows without a twin are finished here; the rest compares two runs.
        if (!c.hasTwin) continue;
        // Without this the first run's WAV file would still be there, and a twin that wrote
        // nothing would pass.
        for (const std::string& name : filesHere()) fs::remove_all(dir / name);
        // The twin uses the same file name, so the title, and with it the output path printed and
        // written, cannot differ between the runs.
        writeFile("notes.txt", c.twinNotes);
        std::vector<std::string> twinWords = c.twinWords;
        twinWords.push_back("notes.txt");
        const RunResult twin = run(twinWords);
        // The twin has to be silent; this shows that the diagnostic came from the trigger and not
        // from the rest of the input.
        EXPECT_EQ(twin.err, "");
        EXPECT_EQ(r.out, twin.out);
        EXPECT_EQ(r.status, twin.status);
        // Compares the 44 header bytes and not the samples. CapacityWarningCountsTheWholeList
        // compares complete files, with a fixed seed.
        EXPECT_EQ(header, wavHeader());
        EXPECT_EQ(written, filesHere());
    }
}

// A list cut at its capacity says on standard error how many notes it holds and what reads
// them; standard output, status and file are those of the notes read alone.
TEST_F(Run, CapacityWarningCountsTheWholeList) {
    struct Case {
        const char* name;
        std::vector<std::string> words;
        int notes;
        // How many of the notes the run takes in, which is also the length of the list for the
        // second run.
        int read;
        std::string err;
    };
    const std::string largest = std::to_string(LargestNoteCapacity);
    // thousandNotes counts in int, so the capacity has to fit one, including the 5 added to it
    // below.
    const int most = static_cast<int>(LargestNoteCapacity);
    const Case cases[] = {
        {"3441 notes", {}, 3441, 1024,
         "velkaresonyth: line 1025: reading stopped at \"1024 69 10\": this note list holds 3441 notes, at most 1024 "
         "are read; --max-notes=3441 reads them all\n"},
        {"a capacity of one", {"--max-notes=1"}, 2, 1,
         "velkaresonyth: line 2: reading stopped at \"1 69 10\": this note list holds 2 notes, at most 1 is read; "
         "--max-notes=2 reads them all\n"},
        {"more than any capacity", {}, most + 5, 1024,
         "velkaresonyth: line 1025: reading stopped at \"1024 69 10\": this note list holds more than " + largest +
             " notes, at most 1024 are read; --max-notes=" + largest + " reads the first " + largest +
             ", to the one on line " + largest + "\n"},
        {"more than the largest capacity reads", {"--max-notes=" + largest}, most + 1, most,
         "velkaresonyth: line " + std::to_string(most + 1) + ": reading stopped at \"" + largest +
             " 69 10\": this note list holds more than " + largest + " notes, the most a run reads\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const std::string& name : filesHere()) fs::remove_all(dir / name);
        writeFile("notes.txt", thousandNotes(c.notes));
        std::vector<std::string> words = c.words;
        // Both runs use this same word list, with one seed and one capacity, so their WAV files
        // can be compared byte for byte.
        words.insert(words.end(), {"--seed=3", "notes.txt"});
        const RunResult r = run(words);
        // A list cut at its capacity is a warning and not a failure.
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.err, c.err);
        // Read before the second run, which writes to the same path.
        const std::string wav = readFileBytes(dir / "notes_Equal-Temperament.wav");
        // Replaces the list by its first c.read notes, exactly what the first run should have
        // kept.
        writeFile("notes.txt", thousandNotes(c.read));
        const RunResult alone = run(words);
        // Checks the limit from the other side: a list exactly as long as the capacity, such as 1
        // note with --max-notes=1, is not cut and gives no warning.
        EXPECT_EQ(alone.err, "");
        EXPECT_EQ(r.out, alone.out);
        EXPECT_EQ(wav, readFileBytes(dir / "notes_Equal-Temperament.wav"));
    }
}

// A lone --help, -h or --version answers on standard output and does nothing else.
TEST_F(Run, HelpAndVersion) {
    const RunResult help = run({"--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_EQ(help.err, "");
    EXPECT_TRUE(help.out.starts_with("Usage: velkaresonyth [OPTION ...] [WORD ...] NOTES.txt\n")) << help.out;
    // Samples of the help text, not all of it. Two of them contain a line break, so they also fix
    // where that line ends.
    for (const char* text : {"J P P1 P2 M M1 M2 W W1 W2 W3", "220 to 880", "onset in ms, note, duration in ms",
                             "man velkaresonyth", "velkaresonyth-midi turns a MIDI file into a note list",
                             "--gain=auto|peak[:DB]|DB", "-o, --output=FILE", "--strict", "--tone=NAME", "--compare=LIST",
                             "--intervals[=FILE]",
                             "--rate=HZ           samples per second: any from 4000 (default) to 96000\n",
                             "The note list - is read from\n  standard input; -o FILE then names the WAV file."}) {
        EXPECT_NE(help.out.find(text), std::string::npos) << text;
    }
    expectWithin80Columns(help.out);
    struct Case {
        std::vector<std::string> words;
        std::string out;
    };
    // The output of -h is compared with what --help printed above, so the two forms cannot drift
    // apart.
    const Case cases[] = {
        {{"-h"}, help.out},
        {{"--version"}, std::string("velkaresonyth ") + ProgramVersion + "\n" + ExpectedLicenceLines},
    };
    writeFile("--help", "0 60 500\n");  // still the help, though a note list of that name exists
    for (const Case& c : cases) {
        SCOPED_TRACE(c.words[0]);
        const RunResult r = run(c.words);
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.out, c.out);
        EXPECT_EQ(r.err, "");
    }
    // Repeated on purpose: the first --help ran before a file of that name existed, and this one
    // runs beside it.
    EXPECT_EQ(run({"--help"}).out, help.out);
    // The one file is the note list written above, so none of these runs made a WAV file.
    EXPECT_EQ(filesHere(), Files{"--help"});
}

// The note list exists and is given by its absolute path, so the failure can come from nothing but
// the lost working directory.
TEST_F(Run, WorkingDirectoryThatIsGone) {
    writeFile("notes.txt", "0 60 1000\n");
    // The shell enters the directory and removes it from inside. It is named through its parent
    // because rmdir refuses "."; the program then starts in a directory that no longer has a path.
    const RunResult r = run({(dir / "notes.txt").string()}, "mkdir gone && cd gone && rmdir ../gone");
    EXPECT_EQ(r.status, 1);
    // Nothing is printed before the directory is looked up, not even the banner.
    EXPECT_EQ(r.out, "");
    // This message stands without the program's name in front, unlike the reasons in the tables
    // above.
    EXPECT_EQ(r.err, "Unable to get current working directory: No such file or directory\n");
    EXPECT_EQ(filesHere(), Files{"notes.txt"});
}

// Covers the tempo, both channels and both ways of writing a pitch. The negative note goes to the
// right channel and makes the file stereo, and 6900 is a value in cents, which the table marks by
// putting the note number in parentheses instead of the cents.
TEST_F(Run, StereoPieceWithTempo) {
    writeFile("notes.txt", "0 60 500\n500 -64 500\n1000 6900 250\n");
    const RunResult r = run({"3/2", "notes.txt"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out.substr(0, Banner80.size()), Banner80);
    const std::string wav = readFileBytes(dir / "notes_Equal-Temperament.wav");
    // The tempo 3/2 stretches the end from 1250 to 1875 ms. At 4000 Hz that is 7500 frames of two
    // 16-bit samples, 4 bytes each, so 30000 bytes follow the 44-byte header.
    ASSERT_EQ(wav.size(), 44u + 30000u);
    // Byte 22 of a WAV header is the low byte of the channel count.
    EXPECT_EQ(wav[22], 2);
    const std::string afterBanner = r.out.substr(Banner80.size());
    // Onsets and durations are both scaled, and shown after scaling: 500 becomes 750, 1000 becomes
    // 1500 and 250 becomes 375. The tempo line of the summary is there because the tempo is not
    // the default.
    EXPECT_EQ(afterBanner,
              " Sampling    4000 Hz\n Duration    1875 ms    Equal-Temperament\n Tempo 1.500x slower\n\n"
              "\n\t\t\tMIDI       cents       frequency   samples\n"
              "        0     750 ms    Note 60   (6000.00)    261.63 Hz  (λ ≈  15)\n"
              "      750     750 ms    Note 64   (6400.00)    329.63 Hz  (λ ≈  12)\n"
              "     1500     375 ms   (Note 69)   6900.00     440.00 Hz  (λ ≈   9)\n"
              "\n    WAV file written successfully:\n\n    notes_Equal-Temperament.wav\n\n\n");
}

// One note, sent to the right by its minus sign. The left channel is still written, and it may
// hold a very small signal instead of exact zeros.
TEST_F(Run, LeftChannelOfARightOnlyPieceIsTheFloor) {
    writeFile("notes.txt", "0 -69 1000\n");
    ASSERT_EQ(run({"notes.txt"}).status, 0);
    const std::string wav = readFileBytes(dir / "notes_Equal-Temperament.wav");
    // One second is 4000 frames of 4 bytes. The size must be right before the loop reads up to the
    // last frame.
    ASSERT_EQ(wav.size(), 44u + 16000u);
    int loudestLeft = 0;
    int loudestRight = 0;
    for (std::size_t frame = 0; frame < 4000; ++frame) {
        // Each frame holds the left sample at offset 0 and the right one at offset 2. The 16-bit
        // value widens to int before abs, so -32768 has a positive counterpart.
        loudestLeft = std::max(loudestLeft, std::abs(sampleAt(wav, 44 + frame * 4)));
        loudestRight = std::max(loudestRight, std::abs(sampleAt(wav, 44 + frame * 4 + 2)));
    }
    // Allows 3 steps of a 16-bit sample either way; a trace of the note itself would be far
    // louder.
    EXPECT_LE(loudestLeft, 3);
    // Without this, a file that is silent on both sides would pass.
    EXPECT_GT(loudestRight, 9000);
}

// On a terminal the banner takes the reported width; a width of 0 counts as no answer.
TEST_F(Run, BannerFollowsTheTerminalWidth) {
    // The script command supplies the pseudo-terminal. Without it there is no terminal width to
    // report, so the test is skipped instead of failed.
    if (std::system("command -v script >/dev/null 2>&1") != 0) GTEST_SKIP() << "script is not installed";
    struct Case {
        int columns;
        int gap;  // blanks before the subtitle
        std::string creditLine;
    };
    // The subtitle and the credit line are set flush right, so from 62 to 80 columns both gaps
    // grow by 18: 15 to 33 blanks, and 1 to 19. The row with 0 expects the layout for 80. Lines
    // end in \r\n because the terminal turns each newline into both.
    const Case cases[] = {
        {62, 15, "A₄ 440.00 Hz Twelve tunings, one tone\r\n"},
        {0, 33, "A₄ 440.00 Hz" + std::string(19, ' ') + "Twelve tunings, one tone\r\n"},
    };
    writeFile("notes.txt", "0 69 10\n");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.columns);
        // The inner command is in single quotes, so $BIN is expanded by the shell that script
        // starts. That shell sets the width before the program asks for it. The -e option passes
        // on the program's exit status, and /dev/null takes the recording.
        const RunResult r = runShell("script -qec 'stty cols " + std::to_string(c.columns) +
                                     " rows 24; \"$BIN\" notes.txt' /dev/null");
        EXPECT_EQ(r.status, 0);
        EXPECT_NE(r.out.find("┌" + BannerRule + "┐" + std::string(c.gap, ' ') + "Music Synthesis Interface\r\n"),
                  std::string::npos) << r.out;
        EXPECT_NE(r.out.find(c.creditLine), std::string::npos) << r.out;
        EXPECT_NE(r.out.find("WAV file written successfully:"), std::string::npos) << r.out;
        EXPECT_EQ(filesHere(), (Files{"notes.txt", "notes_Equal-Temperament.wav"}));
        // Removed so that the next row's file check proves a new file was written.
        fs::remove(dir / "notes_Equal-Temperament.wav");
    }
}

// On a terminal the banner clears the screen: what is said about the words and the note list
// must come after it, or the user never sees it.
TEST_F(Run, DiagnosticsOnATerminalFollowTheBanner) {
    if (std::system("command -v script >/dev/null 2>&1") != 0) GTEST_SKIP() << "script is not installed";
    // The second line breaks off at the x, which gives a diagnostic about the list, while the
    // first note still lets the run succeed.
    writeFile("notes.txt", "0 69 10\n10 62 x\n");
    // Both output streams go to the one pseudo-terminal, so positions in the captured text show
    // the order in which the user sees them.
    const RunResult r = runShell("script -qec '\"$BIN\" Werckmeister notes.txt' /dev/null");
    EXPECT_EQ(r.status, 0);
    const std::size_t cleared = r.out.find(ClearScreen);
    const std::size_t word = r.out.find("velkaresonyth: \"Werckmeister\" sets nothing");
    const std::size_t reading = r.out.find("velkaresonyth: line 2: reading stopped");
    // These three must be ASSERTs: npos is the largest possible position, so a missing message
    // would pass the comparisons below as one that came late.
    ASSERT_NE(cleared, std::string::npos) << r.out;
    ASSERT_NE(word, std::string::npos) << r.out;
    ASSERT_NE(reading, std::string::npos) << r.out;
    EXPECT_GT(word, cleared);
    EXPECT_GT(reading, cleared);
}

}  // namespace

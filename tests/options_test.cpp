// The command line's options: their values, their errors, and the words and note list around them.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "app/options.h"

namespace {

// A row of the table of accepted command lines. The check runs only after the reading returned 0,
// so it takes the CommandLine as fully read and looks just at the values its own words concern.
struct LineCase {
    const char* name;
    // The words are string literals, which outlive the argument array built in readLine, so text a
    // CommandLine points to is still there when its check runs.
    std::vector<const char*> words;  // after the program's name
    std::function<void(const CommandLine&)> check;
};

// Puts the program's name in front of the words, as main receives them, so two words make a count
// of 3. The array has no null pointer after its last word, unlike main's argv, so the reading has
// to go by the count. The line is returned after a failure too; callers look at result first.
CommandLine readLine(const std::vector<const char*>& words, int& result, OptionError& error) {
    std::vector<const char*> argv{"velkaresonyth"};
    argv.insert(argv.end(), words.begin(), words.end());
    CommandLine line;
    result = readCommandLine(static_cast<int>(argv.size()), argv.data(), line, error);
    return line;
}

TEST(Options, ValuesReachTheSettings) {
    // The rows without numbers of their own rest on defaults: a CommandLine starts afresh for each
    // row, so nothing set by one row reaches the next. When an option is given twice, the row
    // expects the later value, as with -o a.wav followed by --output=b/c.wav.
    const LineCase cases[] = {
        {"no options", {"notes.txt"},
         [](const CommandLine& l) {
             EXPECT_EQ(l.settings.gain.kind, GainChoice::Kind::Full);
             EXPECT_EQ(l.settings.noteCapacity, 1024u);
             EXPECT_EQ(l.settings.outputPath, "");
             EXPECT_FALSE(l.settings.seed.has_value());
             EXPECT_FALSE(l.settings.quiet || l.settings.strict);
             EXPECT_EQ(l.settings.sampleRate, 4000);
             EXPECT_EQ(l.settings.tone, Tone::Sine);
             // 0 means that no number of threads was asked for. renderingThreads turns it into a
             // usable count, which is only bounded from below here because the exact figure is not
             // part of the rule.
             EXPECT_EQ(l.settings.threads, 0);
             EXPECT_GE(renderingThreads(l.settings), 1);
             EXPECT_EQ(l.settings.voicing, Voicing::Flat);
             EXPECT_STREQ(l.noteListPath, "notes.txt");
         }},
        {"--name=value and --name value", {"--gain=auto", "--max-notes", "3000", "--seed=7", "notes.txt"},
         [](const CommandLine& l) {
             EXPECT_EQ(l.settings.gain.kind, GainChoice::Kind::Automatic);
             // The value stands in a word of its own here, while gain and seed carry theirs after
             // "=": both forms have to work in one line.
             EXPECT_EQ(l.settings.noteCapacity, 3000u);
             EXPECT_EQ(l.settings.seed, 7u);
         }},
        {"decibels", {"--gain", "-6.5", "notes.txt"},
         [](const CommandLine& l) {
             EXPECT_EQ(l.settings.gain.kind, GainChoice::Kind::Decibels);
             // A value may begin with a dash: the word after --gain is consumed as its value and
             // not looked up as an option. The exact comparison holds because 6.5 has an exact
             // binary form.
             EXPECT_EQ(l.settings.gain.decibels, -6.5);
         }},
        {"the largest capacity and seed", {"--max-notes=1048576", "--seed=4294967295", "notes.txt"},
         [](const CommandLine& l) {
             // 1048576 is 2^20 and 4294967295 is 2^32 - 1. Both limits are included; one more of
             // either is refused in the table of errors below.
             EXPECT_EQ(l.settings.noteCapacity, 1048576u);
             EXPECT_EQ(l.settings.seed, 4294967295u);
         }},
        {"-o and --output, the later one kept", {"-o", "a.wav", "--output=b/c.wav", "notes.txt"},
         [](const CommandLine& l) { EXPECT_EQ(l.settings.outputPath, "b/c.wav"); }},
        {"-q, --quiet and --strict", {"-q", "--strict", "notes.txt"},
         [](const CommandLine& l) { EXPECT_TRUE(l.settings.quiet && l.settings.strict); }},
        {"rate, tone and voicing", {"--rate=44100", "--tone", "harpsichord", "--voicing=equal-loudness", "notes.txt"},
         [](const CommandLine& l) {
             EXPECT_EQ(l.settings.sampleRate, 44100);
             EXPECT_EQ(l.settings.tone, Tone::Harpsichord);
             EXPECT_EQ(l.settings.voicing, Voicing::EqualLoudness);
         }},
        {"one thread", {"--threads=1", "notes.txt"},
         [](const CommandLine& l) { EXPECT_EQ(renderingThreads(l.settings), 1); }},
        {"the most threads, the later one kept", {"--threads=7", "--threads", "1024", "notes.txt"},
         [](const CommandLine& l) { EXPECT_EQ(renderingThreads(l.settings), 1024); }},
        {"options among words", {"W", "--seed", "3", "Eb", "-q", "1/2", "notes.txt"},
         [](const CommandLine& l) {
             // Options may stand between words without disturbing them: W gives temperament 8, Eb
             // reference pitch 3 and 1/2 the tempo 0.5. The 3 after --seed is taken as its value,
             // so it leaves no note about an unknown word.
             EXPECT_EQ(l.settings.temperament, 8);
             EXPECT_EQ(l.settings.referencePitch, 3);
             EXPECT_EQ(l.settings.tempo, 0.5f);
             EXPECT_EQ(l.settings.seed, 3u);
             EXPECT_TRUE(l.settings.quiet);
             EXPECT_TRUE(l.wordNotes.empty());
             // Just the words that chose a tuning are kept, in the order given. The tempo 1/2 is
             // read as well but does not belong in this list.
             EXPECT_EQ(l.tuningWords, (std::vector<std::string>{"W", "Eb"}));
         }},
        {"-- ends the options", {"--", "--gain=auto", "-q", "notes.txt"},
         [](const CommandLine& l) {
             // After "--" a word that looks like an option is an ordinary word, so the gain keeps
             // its default and -q quiets nothing.
             EXPECT_EQ(l.settings.gain.kind, GainChoice::Kind::Full);
             EXPECT_FALSE(l.settings.quiet);
             EXPECT_EQ(l.wordNotes.size(), 2u) << "both are words that set nothing";
         }},
        {"the last word is the note list, whatever it looks like", {"--seed=3", "-q"},
         [](const CommandLine& l) {
             // The last place belongs to the note list, so -q is a path here and not a flag. For
             // the same reason --seed directly before the note list lacks its value in the table
             // of errors.
             EXPECT_STREQ(l.noteListPath, "-q");
             EXPECT_FALSE(l.settings.quiet);
         }},
        {"--help among other words stays a word", {"--help", "notes.txt"},
         [](const CommandLine& l) { EXPECT_EQ(l.wordNotes.size(), 1u); }},
        {"- reads standard input with -o", {"-o", "out.wav", "-"},
         [](const CommandLine& l) { EXPECT_TRUE(l.readsStandardInput); }},
        {"--tone or --rate names the output by both", {"--tone=sine", "notes.txt"},
         [](const CommandLine& l) { EXPECT_TRUE(l.settings.soundNamed); }},
        {"without them it does not", {"--gain=auto", "notes.txt"},
         [](const CommandLine& l) { EXPECT_FALSE(l.settings.soundNamed); }},
        {"the peak at its default level and at one given", {"--gain=peak", "notes.txt"},
         [](const CommandLine& l) {
             EXPECT_EQ(l.settings.gain.kind, GainChoice::Kind::Peak);
             // With peak the decibels are the level the loudest sample is brought to, not a gain
             // to apply. A bare peak means -1 dBFS.
             EXPECT_EQ(l.settings.gain.decibels, -1.0);
         }},
        {"peak:DB", {"--gain", "peak:-0.5", "notes.txt"},
         [](const CommandLine& l) {
             EXPECT_EQ(l.settings.gain.kind, GainChoice::Kind::Peak);
             EXPECT_EQ(l.settings.gain.decibels, -0.5);
         }},
        {"compared temperaments: ET, codes in either case, names of the library", {"--compare", "ET,j,W3,m,kirnberger3", "W", "notes.txt"},
         [](const CommandLine& l) {
             // Reading keeps the names as typed, case included. They become temperaments only in
             // settleTemperament, so that call has to come before the renders are named.
             EXPECT_EQ(l.settings.compared, (std::vector<std::string>{"ET", "j", "W3", "m", "kirnberger3"}));
             // The check gets a const line, while settling changes the settings and adds to
             // wordNotes, so it works on a copy.
             CommandLine settled = l;
             std::string why;
             InputFiles read;
             ASSERT_EQ(settleTemperament(settled, read, why), 0) << why;
             std::vector<std::string> names;
             // One render comes out for each compared name, in the order of the list. Codes give
             // the names of the built-in tunings, so W3 becomes KirnbergerIII(1808), while the
             // library's kirnberger3 keeps its own name and the two stay apart.
             for (const Settings& render : settingsOfEachRender(settled.settings)) names.emplace_back(temperamentName(render));
             EXPECT_EQ(names, (std::vector<std::string>{"Equal-Temperament", "Just-Intonation", "KirnbergerIII(1808)",
                                                        "PietroAaron(1523)", "kirnberger3"}));
             // W is a valid word but loses to --compare. The user is told so in a note, and the
             // run is not refused; only the option --temperament beside --compare is an error.
             EXPECT_EQ(settled.wordNotes, (std::vector<std::string>{"\"W\" changes nothing: --compare chooses the temperaments"}));
         }},
        {"one render without --compare", {"W", "notes.txt"},
         [](const CommandLine& l) {
             // The size is asserted first because the next line indexes element 0.
             ASSERT_EQ(settingsOfEachRender(l.settings).size(), 1u);
             EXPECT_EQ(settingsOfEachRender(l.settings)[0].temperament, 8);
         }},
        {"--intervals alone and with a file", {"--intervals", "notes.txt"},
         [](const CommandLine& l) {
             EXPECT_TRUE(l.settings.intervals);
             // An empty path beside a true flag means the intervals were asked for without a file.
             // An explicit empty name, --intervals=, is an error, so the two cannot be confused.
             EXPECT_EQ(l.settings.intervalsPath, "");
             EXPECT_TRUE(l.wordNotes.empty());
         }},
        {"--intervals=FILE", {"--intervals=table.csv", "notes.txt"},
         [](const CommandLine& l) { EXPECT_EQ(l.settings.intervalsPath, "table.csv"); }},
        // A value only after "=": the next word stays a word.
        {"--intervals takes no second word", {"--intervals", "W", "notes.txt"},
         [](const CommandLine& l) {
             EXPECT_EQ(l.settings.intervalsPath, "");
             // W was left to the tuning words: had --intervals taken it as a file name, the
             // temperament would not be 8.
             EXPECT_EQ(l.settings.temperament, 8);
         }},
    };
    for (const LineCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Starts at the failing value, so a reading that never sets result cannot pass for a
        // success.
        int result = -1;
        OptionError error;
        const CommandLine line = readLine(c.words, result, error);
        // An assertion, since the check would otherwise look at a line that was not fully read. It
        // ends the whole test, and the message shows why the words were refused.
        ASSERT_EQ(result, 0) << describeOptionError(error);
        c.check(line);
    }
}

// A row of refused words. It has no name because the expected message, unique to what was typed,
// serves as its trace.
struct ErrorCase {
    std::vector<const char*> words;
    OptionFault fault;
    std::string message;
};

TEST(Options, MisusedOptionsSayWhatIsWrong) {
    // The numeric rows sit just outside their ranges, such as 3999 and 96001 for a rate from 4000
    // to 96000. A message quotes only the faulty part: X out of ET,X,W, and an empty name after
    // the trailing comma of "ET,". The escape byte comes back as the four characters \x1b, so a
    // mistyped word cannot drive the terminal. "peaks" begins with peak and so gets the message
    // about levels, not the general one for gain.
    const ErrorCase cases[] = {
        {{"--gian=auto", "notes.txt"}, OptionFault::UnknownOption, "unknown option \"--gian\" (see --help)"},
        {{"--\x1b[2J", "notes.txt"}, OptionFault::UnknownOption, "unknown option \"--\\x1b[2J\" (see --help)"},
        {{"--seed", "notes.txt"}, OptionFault::MissingValue, "--seed needs a value (see --help)"},
        {{"-o", "notes.txt"}, OptionFault::MissingValue, "-o needs a value (see --help)"},
        {{"--quiet=yes", "notes.txt"}, OptionFault::FlagWithValue, "--quiet takes no value"},
        {{"--gain=3", "notes.txt"}, OptionFault::BadGain, "--gain \"3\": not auto nor a number of decibels of at most 0"},
        {{"--gain=nan", "notes.txt"}, OptionFault::BadGain, "--gain \"nan\": not auto nor a number of decibels of at most 0"},
        {{"--gain=-6dB", "notes.txt"}, OptionFault::BadGain, "--gain \"-6dB\": not auto nor a number of decibels of at most 0"},
        {{"--max-notes=0", "notes.txt"}, OptionFault::BadMaxNotes, "--max-notes \"0\": not a whole number of notes from 1 to 1048576"},
        {{"--max-notes=1048577", "notes.txt"}, OptionFault::BadMaxNotes,
         "--max-notes \"1048577\": not a whole number of notes from 1 to 1048576"},
        {{"--seed=-1", "notes.txt"}, OptionFault::BadSeed, "--seed \"-1\": not a whole number from 0 to 4294967295"},
        {{"--seed=4294967296", "notes.txt"}, OptionFault::BadSeed,
         "--seed \"4294967296\": not a whole number from 0 to 4294967295"},
        {{"--rate=3999", "notes.txt"}, OptionFault::BadRate,
         "--rate \"3999\": not a whole number of samples per second from 4000 to 96000"},
        {{"--rate=96001", "notes.txt"}, OptionFault::BadRate,
         "--rate \"96001\": not a whole number of samples per second from 4000 to 96000"},
        {{"--tone=piano", "notes.txt"}, OptionFault::BadTone, "--tone \"piano\": not a tone of sine, organ or harpsichord"},
        {{"--threads=0", "notes.txt"}, OptionFault::BadThreads, "--threads \"0\": not a whole number of threads from 1 to 1024"},
        {{"--threads=1025", "notes.txt"}, OptionFault::BadThreads,
         "--threads \"1025\": not a whole number of threads from 1 to 1024"},
        {{"--voicing=loud", "notes.txt"}, OptionFault::BadVoicing,
         "--voicing \"loud\": not a voicing of flat or equal-loudness"},
        {{"--output=", "notes.txt"}, OptionFault::EmptyOutput, "--output needs a file name"},
        {{"--intervals=", "notes.txt"}, OptionFault::EmptyOutput, "--intervals needs a file name"},
        {{"--gain=peak:1", "notes.txt"}, OptionFault::BadPeakGain,
         "--gain \"peak:1\": peak takes the loudest sample's level in dBFS, from -60 to 0, such as peak:-1"},
        {{"--gain=peak:", "notes.txt"}, OptionFault::BadPeakGain,
         "--gain \"peak:\": peak takes the loudest sample's level in dBFS, from -60 to 0, such as peak:-1"},
        {{"--gain=peak:-60.5", "notes.txt"}, OptionFault::BadPeakGain,
         "--gain \"peak:-60.5\": peak takes the loudest sample's level in dBFS, from -60 to 0, such as peak:-1"},
        {{"--gain=peaks", "notes.txt"}, OptionFault::BadPeakGain,
         "--gain \"peaks\": peak takes the loudest sample's level in dBFS, from -60 to 0, such as peak:-1"},
        {{"--compare=ET,X,W", "notes.txt"}, OptionFault::BadCompare,
         "--compare \"X\": not a temperament: ET, a code, a name of the library or a .scl file, separated by commas "
         "(velkaresonyth --temperament=list lists them)"},
        {{"--compare=ET,", "notes.txt"}, OptionFault::BadCompare,
         "--compare \"\": not a temperament: ET, a code, a name of the library or a .scl file, separated by commas "
         "(velkaresonyth --temperament=list lists them)"},
        {{"--compare=ET,J", "--temperament=W", "notes.txt"}, OptionFault::CompareAndTemperament,
         "--temperament and --compare both choose the temperament: give one of them"},
        {{"--compare=ET,list", "notes.txt"}, OptionFault::BadCompare,
         "--compare \"list\": not a temperament: ET, a code, a name of the library or a .scl file, separated by commas "
         "(velkaresonyth --temperament=list lists them)"},
        {{"--compare=W3x", "notes.txt"}, OptionFault::BadCompare,
         "--compare \"W3x\": not a temperament: ET, a code, a name of the library or a .scl file, separated by commas "
         "(velkaresonyth --temperament=list lists them)"},
        {{"W", "-"}, OptionFault::StandardInputWithoutOutput,
         "the note list \"-\" is read from standard input, so the WAV file needs a name: give -o FILE"},
    };
    for (const ErrorCase& c : cases) {
        SCOPED_TRACE(c.message);
        // Starts at the value of success, the reverse of the test above, so the -1 expected below
        // must come from the reading.
        int result = 0;
        OptionError error;
        // The returned line is dropped: after an error only the result and the error count.
        readLine(c.words, result, error);
        EXPECT_EQ(result, -1);
        // The fault is compared apart from the text because several faults share an option, as
        // BadGain and BadPeakGain do for --gain.
        EXPECT_EQ(error.fault, c.fault);
        EXPECT_EQ(describeOptionError(error), c.message);
    }
}

}  // namespace

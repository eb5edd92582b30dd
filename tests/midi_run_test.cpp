// The built companion end to end: exit statuses, its streams, the 1024-note limit, the files it leaves.
#include <sys/stat.h>

#include <fstream>
#include <sstream>

#include "midi_bytes.h"
#include "run_support.h"
#include "version.h"

namespace fs = std::filesystem;

namespace {

// Runs the built velkaresonyth-midi as a process of its own and compares what it prints and leaves
// behind with exact expected text. A test writes its input files into the fixture's directory,
// starts the program there with midi() and checks the RunResult: status, out and err. The statuses
// seen here are 0 for success, 1 for a refused option, 2 for a file that cannot be read or written
// and 3 for too many notes. The note list goes to standard output unless -o names a file, and
// messages go to standard error, so most tests look at both. Two tests pass the converted list on
// to the synthesiser through run() and runShell().
const std::string Prefix = "velkaresonyth-midi: ";

// Built from the iterator pair, so that the zero bytes common in MIDI data are kept; a C string
// would end at the first one.
std::string asText(const Bytes& bytes) { return std::string(bytes.begin(), bytes.end()); }

// Counts newlines, which equals the number of notes because a note list ends each note with one;
// an unfinished last line would not be counted.
std::size_t lineCount(const std::string& text) { return static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')); }

class MidiRun : public ProgramRun {
protected:
    // The prelude is handed to runProgram for the shell that starts the program; the output file
    // test sets a umask with it.
    RunResult midi(const std::vector<std::string>& words, const std::string& shellPrelude = "") const {
        return runProgram(VELKARESONYTH_MIDI_BINARY, words, shellPrelude);
    }
    void writeMidi(const std::string& name, const Bytes& bytes) const { writeFile(name, asText(bytes)); }
};

TEST_F(MidiRun, HelpAndVersionGoToStandardOutput) {
    const RunResult help = midi({"--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_TRUE(help.out.starts_with("Usage: velkaresonyth-midi [options] song.mid\n")) << help.out;
    EXPECT_NE(help.out.find("  --truncate "), std::string::npos);
    EXPECT_NE(help.out.find("man velkaresonyth\n"), std::string::npos);
    EXPECT_EQ(help.err, "");
    expectWithin80Columns(help.out);
    EXPECT_EQ(midi({"-h"}).out, help.out);
    // Help wins over whatever follows it: neither the file nor the unknown option changes the
    // output.
    EXPECT_EQ(midi({"-h", "song.mid", "--bogus"}).out, help.out);
    const RunResult version = midi({"--version"});
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out, std::string("velkaresonyth-midi ") + ProgramVersion + "\n" + ExpectedLicenceLines);
    EXPECT_EQ(version.err, "");
}

// One failing command line. err is the whole of standard error, compared for equality, so an extra
// or reworded line fails as well.
struct StatusCase {
    const char* name;
    std::vector<std::string> words;
    int status;
    std::string err;
};

TEST_F(MidiRun, FailuresHaveTheirStatusAndOneLineEach) {
    // A sound file, so that the cases naming it can fail by their option, scale or mapping alone.
    writeMidi("song.mid", singleTrack(on(0, 0, 60) + off(480, 0, 60)));
    writeFile("notes.txt", "0 60 500\n");
    // The length 20 is given because the literal holds zero bytes; without it the string would end
    // after the fifth byte and lack the "WAVE" part.
    writeFile("take.wav", std::string("RIFF\x24\0\0\0WAVEfmt \x10\0\0\0", 20));
    writeFile("words.txt", "a song\n");
    // The comment line counts in the reported position: "fifth" is the fifth line of the file,
    // though the second pitch.
    writeFile("bad.scl", "! bad\ndescription\n2\n100.0\nfifth\n");
    writeFile("good.scl", "equal\n1\n100.0\n");
    writeFile("unmapped.kbm", "1\n0\n127\n60\n69\n440\n1\nx\n");
    fs::create_directory(dir / "folder");
    // What the command line asks for wrongly gives 1, also when the file had to be read to find
    // out, as with track 2 of a file of one track. What is wrong with a file itself, be it the
    // song, the scale or the mapping, gives 2. The scale cases need a good partner: the two
    // mapping cases name good.scl, so that reading gets as far as the mapping.
    const StatusCase cases[] = {
        {"no words", {}, 1, Prefix + "no MIDI file given (see --help)\n"},
        {"an unknown option", {"--loud", "song.mid"}, 1, Prefix + "unknown option \"--loud\" (see --help)\n"},
        {"a track the file lacks", {"--tracks", "2", "song.mid"}, 1,
         Prefix + "--tracks 2: no such track in the file\n" + Prefix + "the file has 1 track (see --list)\n"},
        {"a missing file", {"missing.mid"}, 2, Prefix + "\"missing.mid\": No such file or directory\n"},
        {"a directory", {"folder"}, 2, Prefix + "\"folder\": Is a directory\n"},
        {"a note list instead of a MIDI file", {"notes.txt"}, 2,
         Prefix + "\"notes.txt\": this looks like a note list: give it to velkaresonyth\n"},
        {"a WAV file instead of a MIDI file", {"take.wav"}, 2, Prefix + "\"take.wav\": this is a WAV file, not MIDI\n"},
        {"a text that is neither", {"words.txt"}, 2, Prefix + "\"words.txt\": byte 0: not a MIDI file (no \"MThd\" header)\n"},
        {"a malformed scale", {"--scl", "bad.scl", "song.mid"}, 2,
         Prefix + "\"bad.scl\":5: not a pitch (cents with a point, or a ratio such as 3/2)\n"},
        {"a missing keyboard mapping", {"--scl", "good.scl", "--kbm", "none.kbm", "song.mid"}, 2,
         Prefix + "\"none.kbm\": No such file or directory\n"},
        {"an unmapped reference key", {"--scl", "good.scl", "--kbm", "unmapped.kbm", "song.mid"}, 2,
         Prefix + "\"unmapped.kbm\":5: the reference key is unmapped\n"},
    };
    // Standard output must stay empty in each case, since a redirected note list would otherwise
    // hold part of a failed run.
    for (const StatusCase& c : cases) {
        SCOPED_TRACE(c.name);
        const RunResult r = midi(c.words);
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.err, c.err);
        EXPECT_EQ(r.out, "");
    }
}

// A larger capacity takes a longer piece whole, and the synthesiser sounds every note of it.
TEST_F(MidiRun, MaxNotesConvertsALongerPiece) {
    writeMidi("long.mid", notesInARow(3000));
    // Without --max-notes the same file is over the default capacity of 1024, which shows that the
    // option is what makes the next run succeed.
    EXPECT_EQ(midi({"long.mid"}).status, 3);
    const RunResult r = midi({"--max-notes", "3000", "-o", "long.txt", "long.mid"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(lineCount(readFileBytes(dir / "long.txt")), 3000u);
    // The synthesiser has a capacity of its own and is given the same 3000; an empty standard
    // error under -q shows that it took the list without a warning.
    const RunResult rendered = run({"--max-notes=3000", "--seed=1", "-q", "long.txt"});
    EXPECT_EQ(rendered.status, 0);
    EXPECT_EQ(rendered.err, "");
    // Zero is just below the accepted range. The value is refused as an option, with status 1, and
    // not as a piece too long, which would be 3.
    const RunResult refused = midi({"--max-notes=0", "long.mid"});
    EXPECT_EQ(refused.status, 1);
    EXPECT_EQ(refused.err, Prefix + "--max-notes \"0\": not a whole number of notes from 1 to 1048576\n");
}

TEST_F(MidiRun, WritesUpTo1024NotesAndNeverMoreInSilence) {
    // One below the limit and the limit itself. The notes last 10 ms and follow one another, so
    // 1023 of them end at 10.230 s and 1024 at 10.240 s.
    for (const int count : {1023, 1024}) {
        SCOPED_TRACE(count);
        writeMidi("row.mid", notesInARow(count));
        const RunResult r = midi({"row.mid"});
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(lineCount(r.out), static_cast<std::size_t>(count));
        EXPECT_EQ(r.err, Prefix + std::to_string(count) + " notes written, 0:" + (count == 1023 ? "10.230" : "10.240") +
                             " long to the end of the last note, from channel 1\n");
    }
    // One note too many. Note 1025 starts after 1024 × 10 ms, at 0:10.240, and the advice goes
    // down to the tenth before it, 0:10.2. Nothing reaches standard output, so a pipe does not get
    // a shortened piece unasked.
    writeMidi("row.mid", notesInARow(1025));
    const RunResult over = midi({"row.mid"});
    EXPECT_EQ(over.status, 3);
    EXPECT_EQ(over.out, "");
    EXPECT_EQ(over.err, Prefix + "1025 notes, more than the 1024 a note list holds (track 1: 1025)\n" + Prefix +
                            "note 1025 starts at 0:10.240\n" + Prefix +
                            "to make it fit, try --to 0:10.2, --max-notes 1025 (here and for velkaresonyth) or --truncate\n");

    // With --truncate the run succeeds and the loss is reported. The last line kept is note 1024,
    // which starts at 1023 × 10 = 10230 ms.
    const RunResult truncated = midi({"--truncate", "row.mid"});
    EXPECT_EQ(truncated.status, 0);
    EXPECT_EQ(lineCount(truncated.out), 1024u);
    EXPECT_TRUE(truncated.out.ends_with("\n10230 63 10\n"));
    EXPECT_TRUE(truncated.err.starts_with(Prefix + "kept the first 1024 of 1025 notes; the rest, from 0:10.240 on, "
                                                   "are left out\n"));
    // Follows the advice given above: 10200 ms hold 1020 notes of 10 ms, four fewer than would
    // fit, because the suggested time is in whole tenths.
    const RunResult windowed = midi({"--to", "0:10.2", "row.mid"});
    EXPECT_EQ(windowed.status, 0);
    EXPECT_EQ(lineCount(windowed.out), 1020u);
}

TEST_F(MidiRun, SuggestsTracksThatFitTogether) {
    // 480 ticks of 100 ms: two tracks of 700 notes of 10 ms, one of 300 notes of 20 ms.
    const auto part = [](int count, int channel, int key, std::uint32_t ticks) {
        // The tempo stands in each part, and a note starts at the tick where the one before it
        // ends, as its delta time is 0. 48 ticks make 10 ms and 96 make 20 ms.
        Bytes events = tempo(0, 100000);
        for (int i = 0; i < count; ++i) events = events + on(0, channel, key) + off(ticks, channel, key);
        return track(events + endOfTrack());
    };
    writeMidi("parts.mid", header(1, 3, 480) + part(700, 0, 60, 48) + part(700, 1, 64, 48) + part(300, 2, 72, 96));
    // Every 20 ms bring five notes: three at the start, two 10 ms later. 204 such spans hold 1020
    // notes and end at 4080 ms; notes 1021 to 1023 start there and 1024 and 1025 at 4090 ms, hence
    // 0:04.090 and the tenth before it, 0:04.0. The tracks are added up in order while they fit:
    // 700, then 1400 is too many and track 2 is passed over, then 700 + 300 = 1000 fits.
    const RunResult r = midi({"parts.mid"});
    EXPECT_EQ(r.status, 3);
    EXPECT_EQ(r.err, Prefix + "1700 notes, more than the 1024 a note list holds (track 1: 700, track 2: 700, "
                              "track 3: 300)\n" + Prefix + "note 1025 starts at 0:04.090\n" + Prefix +
                         "to make it fit, try --to 0:04.0, --tracks 1,3, --max-notes 1700 (here and for velkaresonyth) or --truncate\n");
    // The suggested tracks are tried, so the advice is known to work and not just to read well.
    EXPECT_EQ(midi({"--tracks", "1,3", "parts.mid"}).status, 0);
}

TEST_F(MidiRun, OutputFileIsWrittenOnlyWhenTheRunSucceeds) {
    writeMidi("song.mid", singleTrack(on(0, 0, 60) + off(480, 0, 60)));
    writeMidi("long.mid", notesInARow(1025));
    writeFile("old.txt", "0 72 100\n");

    // The umask takes group write and all access for others from 0666, leaving 0640. A file kept
    // at the private mode of a temporary one, 0600, would fail the check below.
    const RunResult written = midi({"-o", "song.txt", "song.mid"}, "umask 027");
    EXPECT_EQ(written.status, 0);
    EXPECT_EQ(written.out, "");
    EXPECT_EQ(readFileBytes(dir / "song.txt"), "0 60 500\n");
    // The word struct is needed, since the function stat hides the type of the same name.
    struct stat status {};
    ASSERT_EQ(stat((dir / "song.txt").c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0640u);

    // The piece is over the limit, so the run ends with status 3 and the file that was there keeps
    // its old content.
    const RunResult over = midi({"-o", "old.txt", "long.mid"});
    EXPECT_EQ(over.status, 3);
    EXPECT_EQ(readFileBytes(dir / "old.txt"), "0 72 100\n");

    // The same target after a run that succeeds: the old line is replaced, not added to.
    const RunResult replaced = midi({"-o", "old.txt", "song.mid"});
    EXPECT_EQ(replaced.status, 0);
    EXPECT_EQ(readFileBytes(dir / "old.txt"), "0 60 500\n");

    // A directory in the place of the output file is an error of writing, status 2, and must be
    // left as it was.
    fs::create_directory(dir / "taken");
    const RunResult ontoDirectory = midi({"-o", "taken", "song.mid"});
    EXPECT_EQ(ontoDirectory.status, 2);
    EXPECT_EQ(ontoDirectory.err, Prefix + "cannot write \"taken\": Is a directory\n");

    const RunResult noDirectory = midi({"-o", "absent/song.txt", "song.mid"});
    EXPECT_EQ(noDirectory.status, 2);
    EXPECT_EQ(noDirectory.err, Prefix + "cannot write \"absent/song.txt\": No such file or directory\n");
    // The complete listing shows that neither the failed runs nor the successful ones leave a
    // temporary file behind.
    EXPECT_EQ(filesHere(), (std::vector<std::string>{"long.mid", "old.txt", "song.mid", "song.txt", "taken"}));
    EXPECT_TRUE(fs::is_empty(dir / "taken"));
}

TEST_F(MidiRun, ListsTheTracksOfTheBundledChorale) {
    // The expected table is tied to the bundled file: a change to chorale.mid must be matched
    // here. Track 1 carries a name but no notes, and so shows "-" for its channels and a last note
    // at 0.
    const RunResult r = midi({"--list", std::string(VELKARESONYTH_SOURCE_DIR) + "/examples/chorale.mid"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out,
              "format 1, 5 tracks, 480 ticks per quarter note, 0:09.000 long to its last event\n"
              "track  notes  channels  to last note  name\n"
              "    1      0  -         0:00.000      Chorale\n"
              "    2      8  1         0:09.000      Soprano\n"
              "    3      8  2         0:09.000      Alto\n"
              "    4      8  3         0:09.000      Tenor\n"
              "    5      8  4         0:09.000      Bass\n");
    EXPECT_EQ(r.err, "");
}

// A key struck twice at one moment on one channel, within a track or by two tracks, is one note:
// its two note-offs end it, and nothing is said to be lost. A note whose double is left out with
// its track is.
TEST_F(MidiRun, UnisonDoublingsLoseNothing) {
    // Two note-ons for key 60 at tick 0 and two note-offs at tick 480 make one note of 500 ms. Key
    // 64 is struck once but released twice, so its second note-off is the one reported as ignored.
    const Bytes doubledInATrack = on(0, 0, 60) + on(0, 0, 60) + off(480, 0, 60) + off(0, 0, 60) + on(0, 0, 64) +
                                  off(480, 0, 64) + off(0, 0, 64);  // the last one is a stray
    const Bytes alto = on(0, 1, 67) + off(960, 1, 67);
    // The two alto tracks are alike but for the third's End of Track, 480 ticks later. That moves
    // the last event to 1440 ticks, the 0:01.500 of --list, while the last note still ends at
    // 0:01.000.
    writeMidi("unison.mid", header(1, 3, 480) + track(doubledInATrack + endOfTrack()) + track(alto + endOfTrack()) +
                                track(alto + endOfTrack(480)));
    // Five note-ons become three notes: one double lies within track 1, the other between tracks 2
    // and 3.
    const RunResult all = midi({"unison.mid"});
    EXPECT_EQ(all.status, 0);
    EXPECT_EQ(all.out, "0 60 500\n0 67 1000\n500 64 500\n");
    EXPECT_EQ(all.err, Prefix + "ignored 1 note-off with no note of its own sounding\n" + Prefix +
                           "2 notes double others (the same key struck twice at one moment on one channel): one note "
                           "sounds for both, and nothing is lost from the sound\n" + Prefix +
                           "3 notes written, 0:01.000 long to the end of the last note, from channels 1, 2\n");
    // Doubling is settled over all tracks, also when one is chosen. Track 2's only note gives way
    // to its twin in track 3, so the list is empty, yet the run counts as a success and the note
    // is reported as dropped.
    const RunResult secondAlone = midi({"--tracks", "2", "unison.mid"});
    EXPECT_EQ(secondAlone.status, 0);
    EXPECT_EQ(secondAlone.out, "");
    EXPECT_NE(secondAlone.err.find(Prefix + "1 note dropped: doubled at the same moment on its key and channel by a "
                                            "note of a track left out, which sounds for it\n"),
              std::string::npos) << secondAlone.err;
    const RunResult list = midi({"--list", "unison.mid"});
    EXPECT_TRUE(list.out.starts_with("format 1, 3 tracks, 480 ticks per quarter note, 0:01.500 long to its last "
                                     "event\ntrack  notes  channels  to last note  name\n"))
        << list.out;
}

// Lines alike in onset, printed pitch and channel go by duration, whatever the pitches' last bits:
// keys 60 and 61 retune to 6900 and 6900.0001 cents, both printed 6900.000.
TEST_F(MidiRun, LinesThatTieGoByPrintedPitchThenDuration) {
    // Degrees 1 and 2 differ by 0.0001 cents, less than the three printed decimals can show.
    writeFile("tie.scl", "! tie.scl\ntwo degrees a ten-thousandth of a cent apart\n3\n100.0\n100.0001\n1200.0\n");
    // Key 60 takes degree 1 and key 61 degree 2. Key 60 is also the reference at 440 Hz, which
    // puts it at 6900 cents.
    writeFile("tie.kbm", "2\n0\n127\n60\n60\n440\n0\n1\n2\n");
    // The first key of a pair lasts 1000 ms, the second 500 ms. With 60 first, sorting by the
    // unrounded pitch would put the long note ahead; with 61 first it would give the right order
    // by luck. Both pairs must print the short note first.
    for (const auto& [first, second] : {std::pair{60, 61}, std::pair{61, 60}}) {
        SCOPED_TRACE(first);
        writeMidi("tie.mid", header(1, 2, 480) + track(on(0, 0, first) + off(960, 0, first) + endOfTrack()) +
                                 track(on(0, 0, second) + off(480, 0, second) + endOfTrack()));
        const RunResult r = midi({"--scl", "tie.scl", "--kbm", "tie.kbm", "tie.mid"});
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.out, "0 6900.000 500\n0 6900.000 1000\n");
    }
}

// The order is that of text, not of numbers, which is enough to compare two lists as sets of
// lines. Repeated lines are kept, so a note too many or too few still shows.
std::vector<std::string> sortedLines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    std::sort(lines.begin(), lines.end());
    return lines;
}

TEST_F(MidiRun, TheBundledChoraleGivesBackTheNotesItWasMadeFrom) {
    const std::string examples = std::string(VELKARESONYTH_SOURCE_DIR) + "/examples/";
    // Track 5 is the bass of the listing above and goes to the right channel, as chorale.txt has
    // it. The lines are sorted on both sides, so the order in which that file was written does not
    // matter.
    const RunResult r = midi({"--right", "t5", examples + "chorale.mid"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(sortedLines(r.out), sortedLines(readFileBytes(examples + "chorale.txt")));
}

TEST_F(MidiRun, ConvertedNotesPlayInTheSynthesiser) {
    const std::string scale = std::string(VELKARESONYTH_SOURCE_DIR) + "/docs/scl/WerckmeisterIII-1691.scl";
    writeMidi("song.mid", singleTrack(on(0, 0, 60) + off(480, 0, 60) + on(0, 0, 67) + off(480, 0, 67)));
    // The companion's path is put in a shell variable, and && keeps the synthesiser from running
    // on the output of a failed conversion, so the status tells of either program.
    const RunResult r = runShell(std::string("MIDI='") + VELKARESONYTH_MIDI_BINARY + "'; \"$MIDI\" --scl '" + scale +
                                 "' song.mid > song.txt && \"$BIN\" song.txt");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("WAV file written successfully"), std::string::npos);
    // The name says Equal-Temperament although the notes are in Werckmeister's tuning: the scale
    // is already in the cents of the list, and the synthesiser was given no temperament.
    EXPECT_TRUE(fs::exists(dir / "song_Equal-Temperament.wav"));
}

}  // namespace

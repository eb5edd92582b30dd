// The companion against hostile files and a failing environment, run as a user would: the
// message, the exit status and the files left afterwards.
#include <fstream>

#include "midi_bytes.h"
#include "run_support.h"

namespace fs = std::filesystem;

namespace {

using Files = std::vector<std::string>;

// Begins each line of the program's diagnostics. The tests below write files into a directory of
// their own, run the real binary there, often under a shell's limits or redirections, and compare
// exit status, messages and the names of the files left. The constants further down are built from
// this one, so it has to stay above them.
const std::string Prefix = "velkaresonyth-midi: ";

// Built from a pair of iterators, so zero bytes, common in MIDI data, do not end the string.
std::string asText(const Bytes& bytes) { return std::string(bytes.begin(), bytes.end()); }

// Counts newlines, so a last line without one is not counted.
std::size_t lineCount(const std::string& text) { return static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')); }

// Length of the longest line without its newline, or 0 for text that has none; anything after the
// last newline is ignored.
std::size_t longestLine(const std::string& text) {
    std::size_t longest = 0;
    for (std::size_t start = 0, end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
        longest = std::max(longest, end - start);
    }
    return longest;
}

// One track of running-status note-ons a tick apart, over sixteen keys: a note per 3 bytes, each
// ended by the next strike of its key, filling the largest file that is read. The bytes left
// over after the track are too few for a chunk, and passed over.
std::string runningStatusFile(std::size_t fileBytes) {
    // What is left after the file header (14), the track's chunk header (8) and the first note-on
    // (4), at 3 bytes a note. For 64 MiB that is 67108838 / 3 = 22369612 notes, with 2 bytes over.
    const std::size_t notes = (fileBytes - 14 - 8 - 4) / 3;
    // The chunk's length covers the first note-on and the short events after it, but not the
    // leftover bytes. The full note-on sets the status the others run on.
    Bytes bytes = header(0, 1, 480) + text("MTrk") + be32(static_cast<std::uint32_t>(4 + 3 * notes)) + on(0, 0, 60);
    bytes.reserve(fileBytes);
    // Each event is a delta of one tick, a key and a velocity. Keys repeat after sixteen events,
    // so a note normally lasts 16 ticks.
    for (std::size_t n = 0; n < notes; ++n) bytes.insert(bytes.end(), {0x01, static_cast<std::uint8_t>(0x30 + n % 16), 0x40});
    // Zeros bring the file to the exact size asked for, which here is the largest the program
    // accepts.
    bytes.resize(fileBytes, 0);
    return asText(bytes);
}

// tracks tracks of one note each, track t sounding at tick t for one tick.
std::string oneNotePerTrack(unsigned tracks) {
    Bytes bytes = header(1, tracks, 480);
    for (unsigned t = 0; t < tracks; ++t) {
        // The delta of t ticks counts from the track's start, so the notes follow one another
        // across the tracks. A larger t takes more bytes as a variable-length number, so the
        // chunk's length is measured and not fixed.
        const Bytes body = on(t, 0, 60) + off(1, 0, 60) + endOfTrack();
        // Appended in place; joining with + would build the whole file again for every track.
        bytes.insert(bytes.end(), {'M', 'T', 'r', 'k'});
        const Bytes length = be32(static_cast<std::uint32_t>(body.size()));
        bytes.insert(bytes.end(), length.begin(), length.end());
        bytes.insert(bytes.end(), body.begin(), body.end());
    }
    return asText(bytes);
}

// Filled by position. The files are compared as a whole list in name order, so a stray temporary
// file fails a case as surely as a missing output does.
struct FaultCase {
    const char* name;
    std::string prelude;  // run in the shell first: limits and redirections
    std::vector<std::string> words;
    int status;
    std::string err;  // exactly, or when it ends in "...", what it begins with
    Files filesAfter;
};

// The dots are taken off before comparing. An expected text that really ended in three dots would
// therefore be checked as a beginning only.
void expectErr(const std::string& err, const std::string& expected) {
    if (expected.ends_with("...")) {
        EXPECT_TRUE(err.starts_with(expected.substr(0, expected.size() - 3))) << err;
    } else {
        EXPECT_EQ(err, expected);
    }
}

// Adds to the shared fixture, which provides the directory and the file helpers, a way to run this
// one binary and a loop over cases.
class MidiFaults : public ProgramRun {
protected:
    // The prelude runs in the shell before the program, so limits and redirections set there hold
    // for it. Left empty, the program runs with nothing changed.
    RunResult midi(const std::vector<std::string>& words, const std::string& shellPrelude = "") const {
        return runProgram(VELKARESONYTH_MIDI_BINARY, words, shellPrelude);
    }
    // Each case's status, what it says and the files it leaves.
    template <std::size_t N>
    void expectCases(const FaultCase (&cases)[N]) const {
        // Cases run in order in one directory, so a file written by one is still there for those
        // after it and must appear in their lists too.
        for (const FaultCase& c : cases) {
            SCOPED_TRACE(c.name);
            const RunResult r = midi(c.words, c.prelude);
            EXPECT_EQ(r.status, c.status);
            expectErr(r.err, c.err);
            EXPECT_EQ(filesHere(), c.filesAfter);
        }
    }
};

// One note of 480 ticks, which the messages below give as half a second.
const std::string OneNoteSong = asText(singleTrack(on(0, 0, 60) + off(480, 0, 60)));
// Uses Prefix, which is already built, as globals of one file are initialized from top to bottom.
const std::string FullDevice = Prefix + "cannot write standard output: No space left on device\n";

// Checked at exit as GNU tools do: a report lost on a full device or a closed descriptor fails.
TEST_F(MidiFaults, StandardOutputThatCannotBeWrittenFailsTheRun) {
    writeFile("song.mid", OneNoteSong);
    writeFile("many.mid", oneNotePerTrack(2000));  // a listing far longer than a stream's buffer
    // /dev/full opens normally and refuses every write with "No space left on device". A short
    // text fails only when the buffer is flushed at the end, the long listing already on the way,
    // and both must give the same message and status 1. With >&- there is no descriptor at all,
    // hence "Bad file descriptor". In the last case the list goes to a file, so the closed
    // descriptor must not matter.
    const FaultCase cases[] = {
        {"--help on a full device", "exec >/dev/full", {"--help"}, 1, FullDevice, {"many.mid", "song.mid"}},
        {"--version on a full device", "exec >/dev/full", {"--version"}, 1, FullDevice, {"many.mid", "song.mid"}},
        {"--list on a full device", "exec >/dev/full", {"--list", "song.mid"}, 1, FullDevice, {"many.mid", "song.mid"}},
        {"a long --list on a full device", "exec >/dev/full", {"--list", "many.mid"}, 1, FullDevice,
         {"many.mid", "song.mid"}},
        {"the note list on a full device", "exec >/dev/full", {"song.mid"}, 1, FullDevice, {"many.mid", "song.mid"}},
        {"--help on a closed descriptor", "exec >&-", {"--help"}, 1,
         Prefix + "cannot write standard output: Bad file descriptor\n", {"many.mid", "song.mid"}},
        {"-o with standard output closed: nothing was to be written there", "exec >&-", {"-o", "out.txt", "song.mid"},
         0, Prefix + "1 note written, 0:00.500 long to the end of the last note, from channel 1\n",
         {"many.mid", "out.txt", "song.mid"}},
    };
    for (const FaultCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears the output before each case, so the lists without out.txt do not depend on the
        // order of the cases. Removing a file that is not there is no error.
        fs::remove(dir / "out.txt");
        const RunResult r = midi(c.words, c.prelude);
        EXPECT_EQ(r.status, c.status);
        expectErr(r.err, c.err);
        EXPECT_EQ(filesHere(), c.filesAfter);
    }
}

// The note list's own write fails with the system's reason, and the earlier file stays.
TEST_F(MidiFaults, FailedWriteOfTheNoteListNamesItsReason) {
    // 100000 microseconds per quarter note make the 48 ticks of each note 10 ms, so none is
    // dropped as too short and the list has a line for each of the 1000 notes.
    Bytes events = tempo(0, 100000);
    for (int i = 0; i < 1000; ++i) events = events + on(0, 0, 60 + i % 4) + off(48, 0, 60 + i % 4);
    writeFile("row.mid", asText(singleTrack(events)));
    // An earlier, valid list, whose survival shows that the output is not opened for writing
    // before the new list is complete.
    writeFile("out.txt", "0 72 100\n");
    const RunResult r = midi({"-o", "out.txt", "row.mid"}, "ulimit -f 1");  // 512 bytes, a tenth of the list
    // A failed -o file gives status 2, while a failed standard output gives 1.
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, Prefix + "cannot write \"out.txt\": File too large\n");
    // No partly written temporary file may stay behind either.
    EXPECT_EQ(filesHere(), (Files{"out.txt", "row.mid"}));
    EXPECT_EQ(readFileBytes(dir / "out.txt"), "0 72 100\n");
}

// A 64 MiB file of 22 million notes: what is kept is the capacity and the notes still sounding,
// so the whole run fits in 100 MB of address space, the file's own bytes included.
TEST_F(MidiFaults, MemoryStaysBoundedByWhatCanBeWritten) {
    if (sanitizedBuild()) GTEST_SKIP() << "the sanitizers reserve more address space than the limit allows";
    writeFile("big.mid", runningStatusFile(std::size_t{64} << 20));
    // ulimit -v counts in units of 1024 bytes. The file alone takes 64 MiB of this, so storing
    // even a few bytes for each note would break the limit.
    const std::string limit = "ulimit -v 100000";
    const std::string warnings = Prefix + "\"big.mid\": track 1 has no End of Track event (1 track in all)\n";
    // A tick is 500 / 480 ms at the default tempo, so the last event, at tick 22369612, falls at
    // 23301679 ms, or 388:21.679. Each of the sixteen keys has one note open then.
    const std::string sounding = Prefix + "16 notes still sounding at the end of the file, ended at its last event, "
                                          "388:21.679\n";
    // The first note-on makes 22369613 strikes, but the very last one starts at the file's end and
    // has no length, so it is not counted. Note 1025 starts at tick 1024, which is 1066.7 ms, and
    // the time proposed for --to lies before it.
    const std::string advice = Prefix + "22369612 notes, more than the 1024 a note list holds (track 1: 22369612)\n" +
                               Prefix + "note 1025 starts at 0:01.067\n" + Prefix +
                               "to make it fit, try --to 0:01.0 or --truncate\n";
    // The second case writes out.txt, so the later ones list it. There the last note kept starts
    // at tick 1023 and lasts 16, ending at tick 1039, or 1082 ms. The pedal case compares only the
    // beginning of its message, up to the pitch of C4. The last limit is smaller than the file,
    // and the run must end with a message and without none.txt.
    const FaultCase cases[] = {
        {"refused with advice", limit, {"big.mid"}, 3, warnings + sounding + advice, {"big.mid"}},
        {"truncated", limit, {"--truncate", "-o", "out.txt", "big.mid"}, 0,
         warnings + sounding + Prefix +
             "kept the first 1024 of 22369612 notes; the rest, from 0:01.067 on, are left out\n" + Prefix +
             "1 note dropped: shorter than 1 ms\n" + Prefix +
             "1024 notes written, 0:01.082 long to the end of the last note, from channel 1\n",
         {"big.mid", "out.txt"}},
        {"listed", limit, {"--list", "big.mid"}, 0, warnings, {"big.mid", "out.txt"}},
        {"held by the pedal and retuned", limit,
         {"--pedal", "--truncate", "--scl", std::string(VELKARESONYTH_SOURCE_DIR) + "/docs/scl/Vallotti-1781.scl",
          "big.mid"},
         0, warnings + sounding + Prefix + "C4 (key 60) sounds at...", {"big.mid", "out.txt"}},
        {"an address space too small for the file's bytes", "ulimit -v 50000", {"-o", "none.txt", "big.mid"}, 2,
         Prefix + "not enough memory to convert \"big.mid\"\n", {"big.mid", "out.txt"}},
    };
    expectCases(cases);
    // One line for each note kept, so the file is complete.
    EXPECT_EQ(lineCount(readFileBytes(dir / "out.txt")), 1024u);
}

// A list of sixteen thousand ranges in one argument is held as bits: no expansion, no waiting.
TEST_F(MidiFaults, HugeTrackListsAnswerAtOnce) {
    writeFile("three.mid", oneNotePerTrack(3));
    std::string allTracks;
    std::string firstThree;
    // The first range has 7 characters and the other 15999 have 8 with their comma, 127999 in all.
    // For --right the letter t comes once, before the first range, and the total is 64000.
    for (int i = 0; i < 16000; ++i) {
        allTracks += i == 0 ? "1-65535" : ",1-65535";
        firstThree += i == 0 ? "t1-3" : ",1-3";
    }
    // The sanitizers reserve more address space than the limit allows: there the answer alone is checked.
    const std::string limits = sanitizedBuild() ? "" : "ulimit -v 100000; ulimit -t 2";
    // The three tracks of the file are passed and the first one missing, 4, is named, once. The
    // bad list is quoted up to 40 bytes, which is five ranges with their commas.
    const FaultCase cases[] = {
        {"--tracks of 128000 bytes", limits, {"--tracks", allTracks, "three.mid"}, 1,
         Prefix + "--tracks 4: no such track in the file\n" + Prefix + "the file has 3 tracks (see --list)\n",
         {"three.mid"}},
        {"--right of 64000 bytes", limits, {"--right", firstThree, "three.mid"}, 0, "", {"three.mid"}},
        {"--tracks of 128000 bytes that is not a list", limits, {"--tracks", allTracks + ",x", "three.mid"}, 1,
         Prefix + "--tracks \"1-65535,1-65535,1-65535,1-65535,1-65535,\"...: not a list of track numbers from 1, "
                  "such as 1,3-5\n", {"three.mid"}},
    };
    // Guards the size the case names speak of, and keeps the list below the 131072 bytes Linux
    // allows for one argument.
    ASSERT_EQ(allTracks.size(), 127999u);
    for (const FaultCase& c : cases) {
        SCOPED_TRACE(c.name);
        const RunResult r = midi(c.words, c.prelude);
        EXPECT_EQ(r.status, c.status);
        // An empty text means here that the message is not checked, not that there must be none;
        // the --right run does print a summary.
        if (!c.err.empty()) {
            EXPECT_EQ(r.err, c.err);
        }
        EXPECT_EQ(filesHere(), c.filesAfter);
    }
}

// What a file does that is not applied, or not as written, is said once for each kind, with a count.
TEST_F(MidiFaults, EachKindOfWarningIsOneLine) {
    Bytes events = tempo(0, 960000);  // 2 ms per tick
    for (int i = 0; i < 500; ++i) {
        // The text event between the note-on and its end breaks the running status, so each round
        // gives one such warning. The bend comes after its round's note has ended: the first note
        // has none before it, and 499 of 500 start under one. Each round takes two ticks, 4 ms, so
        // 500 rounds last 2 seconds.
        events = events + on(0, 0, 60) + meta(0, 0x01, text("x")) + running(1, 60, 0) + pitchBend(0, 0, i) +
                 tempo(0, 0) + on(0, 9, 36) + off(1, 9, 36);
    }
    // The header announces two tracks and three follow. None of them has an End of Track event, so
    // the warning names the first and counts three.
    const Bytes song = header(1, 2, 480) + track(events) + track(on(0, 1, 64) + off(480, 1, 64)) +
                       track(on(0, 2, 67) + off(480, 2, 67));
    // 25 frames of 40 ticks are 1000 ticks a second, so the note of 40 ticks lasts 40 ms whatever
    // the tempo events say.
    const Bytes smpteSong = header(0, 1, smpte(25, 40)) + track(tempo(0, 1) + tempo(0, 2) + on(0, 0, 60) + off(40, 0, 60) +
                                                                endOfTrack());
    writeFile("song.mid", asText(song));
    writeFile("smpte.mid", asText(smpteSong));
    const std::string name = Prefix + "\"song.mid\": ";
    // 500 notes on channel 1, 500 drum notes and one on each of the other two tracks make 1002.
    // With --file-tuning=off the bends are counted as events, 500, instead of as the 499 notes
    // they reach, and the line moves up among the file's own warnings.
    const FaultCase cases[] = {
        {"a file of many faults", "", {"--drums", "song.mid"}, 0,
         name + "byte 39: running status after a meta or sysex event, taken as the status before it (500 times)\n" +
             name + "byte 45: a tempo of 0 microseconds per quarter note, ignored (500 times)\n" + name +
             "track 1 has no End of Track event (3 tracks in all)\n" + name + "2 tracks announced, the file holds 3\n" +
             Prefix + "499 notes started under a pitch bend are written in cents, 100 a key plus the bend: no "
             "temperament word tunes them; velkaresonyth, given the MIDI file itself, keeps them in its temperament\n" +
             Prefix + "500 notes of channel 10 kept: a drum key sounds as the pitch of its key number\n" + Prefix +
             "1002 notes written, 0:02.000 long to the end of the last note, from channels 1, 2, 3, 10\n",
         {"smpte.mid", "song.mid"}},
        {"the same with the bends left out", "", {"--drums", "--file-tuning=off", "song.mid"}, 0,
         name + "byte 39: running status after a meta or sysex event, taken as the status before it (500 times)\n" +
             name + "500 pitch-bend events not applied: notes sound at their keys' pitch\n" + name +
             "byte 45: a tempo of 0 microseconds per quarter note, ignored (500 times)\n" + name +
             "track 1 has no End of Track event (3 tracks in all)\n" + name + "2 tracks announced, the file holds 3\n" +
             Prefix + "500 notes of channel 10 kept: a drum key sounds as the pitch of its key number\n" + Prefix +
             "1002 notes written, 0:02.000 long to the end of the last note, from channels 1, 2, 3, 10\n",
         {"smpte.mid", "song.mid"}},
        {"tempo events under SMPTE time", "", {"smpte.mid"}, 0,
         Prefix + "\"smpte.mid\": 2 tempo events ignored: the file is timed in SMPTE frames\n" + Prefix +
             "1 note written, 0:00.040 long to the end of the last note, from channel 1\n", {"smpte.mid", "song.mid"}},
    };
    expectCases(cases);
}

// 65535 tracks of one note each: the advice stays three lines, none of them long.
TEST_F(MidiFaults, AdviceForTheMostTracksStaysShort) {
    // 65535 is the most tracks the 16-bit count in a MIDI header can announce.
    writeFile("tracks.mid", oneNotePerTrack(65535));
    const RunResult r = midi({"tracks.mid"});
    EXPECT_EQ(r.status, 3);
    // Ten tracks are named, and the other 65525 are summed up. As each track has one note, the
    // first 1024 fill the list exactly, and they are given as a single range.
    EXPECT_EQ(r.err, Prefix + "65535 notes, more than the 1024 a note list holds (track 1: 1, track 2: 1, track 3: 1, "
                              "track 4: 1, track 5: 1, track 6: 1, track 7: 1, track 8: 1, track 9: 1, track 10: 1, "
                              "and 65525 in 65525 more tracks)\n" +
                         Prefix + "note 1025 starts at 0:01.067\n" + Prefix +
                         "to make it fit, try --to 0:01.0, --tracks 1-1024, --max-notes 65535 (here and for velkaresonyth) or --truncate\n");
    // Guards the shape of the message apart from its wording: no line may grow with the number of
    // tracks.
    EXPECT_LE(longestLine(r.err), 250u);
    EXPECT_EQ(filesHere(), Files{"tracks.mid"});
}

TEST_F(MidiFaults, PathsAndFiguresInMessagesAreEscapedAndBounded) {
    writeFile("song.mid", OneNoteSong);
    writeFile("huge.scl", "huge\n1\n1.0e300\n");
    // The first two cases put escape sequences where the program quotes the user's words, in a
    // path and in an option. The third shows that a pitch too large for plain decimals is written
    // with an exponent, and that a run without -o still ends with status 0 when its only note is
    // dropped.
    const FaultCase cases[] = {
        {"a path with terminal controls", "", {"\x1b[2J\x1b]0;owned\x07.mid"}, 2,
         Prefix + "\"\\x1b[2J\\x1b]0;owned\\x07.mid\": No such file or directory\n", {"huge.scl", "song.mid"}},
        {"an option that is a control sequence", "", {"--\x1b[31m", "song.mid"}, 1,
         Prefix + "unknown option \"--\\x1b[31m\" (see --help)\n", {"huge.scl", "song.mid"}},
        {"a scale of 10^300 cents", "", {"--scl", "huge.scl", "song.mid"}, 0,
         Prefix + "C4 (key 60) sounds at -9.000000e+300 cents, 0.000 Hz\n" + Prefix +
             "A4 (key 69) sounds at 6900.000 cents, 440.000 Hz\n" + Prefix + "no notes to write\n" + Prefix +
             "1 note dropped: retuned below 128 cents, which a note list reads as note numbers\n",
         {"huge.scl", "song.mid"}},
    };
    expectCases(cases);
}

TEST_F(MidiFaults, ScalaFilesOfOtherConventions) {
    const std::string source = VELKARESONYTH_SOURCE_DIR;
    // Two notes in a row, on keys 60 and 64, whose pitches are worked out further down.
    writeFile("song.mid", asText(singleTrack(on(0, 0, 60) + off(480, 0, 60) + on(0, 0, 64) + off(480, 0, 64))));
    writeFile("comma.scl", "! comma.scl\nquarter-comma\n2\n76,049\n2/1\n");
    writeFile("lf.scl", "! lf.scl\nthirds\n2\n386.3137\n2/1\n");
    // The scale of lf.scl behind a UTF-8 byte-order mark, with lone carriage returns as line ends.
    writeFile("cr.scl", "\xEF\xBB\xBF! cr.scl\rthirds\r2\r386.3137\r2/1\r");
    // A complete scale followed by 1 MiB of comment, so its size is the only thing to refuse.
    writeFile("long.scl", "long\n1\n2/1\n" + std::string(std::size_t{1} << 20, '!'));
    fs::copy_file(source + "/docs/scl/a4-440.kbm", dir / "a4-440.kbm");
    const Files all{"a4-440.kbm", "comma.scl", "cr.scl", "lf.scl", "long.scl", "song.mid"};
    const FaultCase cases[] = {
        {"a decimal comma", "", {"--scl", "comma.scl", "song.mid"}, 2,
         Prefix + "\"comma.scl\":4: a decimal comma: decimals are written with a point, such as 76.049\n", all},
        {"a keyboard mapping given as the scale", "", {"--scl", "a4-440.kbm", "song.mid"}, 2,
         Prefix + "\"a4-440.kbm\":4: this looks like a keyboard mapping: give it to --kbm\n", all},
        {"a scale file of more than 1 MiB", "", {"--scl", "long.scl", "song.mid"}, 2,
         Prefix + "\"long.scl\": larger than 1 MiB, too large to read\n", all},
    };
    // A loop of its own, because these cases also require that a refused scale leaves standard
    // output empty.
    for (const FaultCase& c : cases) {
        SCOPED_TRACE(c.name);
        const RunResult r = midi(c.words, c.prelude);
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.err, c.err);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(filesHere(), c.filesAfter);
    }
    const RunResult lf = midi({"--scl", "lf.scl", "--kbm", "a4-440.kbm", "song.mid"});
    const RunResult cr = midi({"--scl", "cr.scl", "--kbm", "a4-440.kbm", "song.mid"});
    EXPECT_EQ(lf.status, 0);
    EXPECT_EQ(cr.status, 0) << cr.err;
    // The scale has two degrees to the octave. Key 69, at 6900 cents, is nine degrees above key
    // 60: four octaves and one degree, 4800 + 386.3137, which puts key 60 at 1713.686. Key 64 is
    // four degrees higher, two octaves, so 2400 cents are added.
    EXPECT_EQ(lf.out, "0 1713.686 500\n500 4113.686 500\n");
    EXPECT_EQ(cr.out, lf.out) << "a byte-order mark and old Mac line ends read as the same scale";
}

// Every file the run reads is known by what it is: the scale, the keyboard mapping and a MIDI
// file read as standard input are refused as the output before anything is written.
TEST_F(MidiFaults, AnInputByAnyNameIsNeverTheOutput) {
    const std::string source = VELKARESONYTH_SOURCE_DIR;
    // Copies, so that a failed refusal would overwrite these and not the files in the source tree.
    fs::copy_file(source + "/docs/scl/Vallotti-1781.scl", dir / "w.scl");
    fs::copy_file(source + "/docs/scl/a4-440.kbm", dir / "a.kbm");
    writeFile("song.mid", OneNoteSong);
    // Read before any run, to be compared with what is there at the end.
    const std::string scale = readFileBytes(dir / "w.scl");
    const std::string map = readFileBytes(dir / "a.kbm");
    // Printed before the output is tried, so the runs with --scl show these two lines ahead of the
    // refusal.
    const std::string pitches = Prefix + "C4 (key 60) sounds at 6005.865 cents, 262.513 Hz\n" + Prefix +
                                "A4 (key 69) sounds at 6900.000 cents, 440.000 Hz\n";
    const Files all{"a.kbm", "song.mid", "w.scl"};
    // In the third case the shell opens song.mid as standard input, so input and output have
    // different names for one file, and comparing paths would not find it. The last two give the
    // same protection to the files written by --export and --retune.
    const FaultCase cases[] = {
        {"the scale", "", {"--scl", "w.scl", "-o", "w.scl", "song.mid"}, 2,
         pitches + Prefix + "cannot write \"w.scl\": it is the input file \"w.scl\"\n", all},
        {"the keyboard mapping", "", {"--scl", "w.scl", "--kbm", "a.kbm", "-o", "a.kbm", "song.mid"}, 2,
         pitches + Prefix + "cannot write \"a.kbm\": it is the input file \"a.kbm\"\n", all},
        {"the MIDI file as standard input", "exec <song.mid", {"-o", "song.mid", "/dev/stdin"}, 2,
         Prefix + "cannot write \"song.mid\": it is the input file \"/dev/stdin\"\n", all},
        {"the scale --temperament reads, as the tuning file --export writes", "",
         {"--temperament", "w.scl", "--export", "w.scl", "song.mid"}, 2,
         Prefix + "cannot write \"w.scl\": it is the input file \"w.scl\"\n", all},
        {"the MIDI file, as the retuned file", "", {"--temperament", "W", "--retune", "bends", "-o", "song.mid", "song.mid"},
         2, Prefix + "cannot write \"song.mid\": it is the input file \"song.mid\"\n", all},
    };
    expectCases(cases);
    // The names alone would not show an input that was emptied or rewritten, so the bytes are
    // compared too.
    EXPECT_EQ(readFileBytes(dir / "w.scl"), scale);
    EXPECT_EQ(readFileBytes(dir / "a.kbm"), map);
    EXPECT_EQ(readFileBytes(dir / "song.mid"), OneNoteSong);
}

// A track's name holding control bytes is listed in quotes with them escaped, as in the
// diagnostics; standard output holds none of them.
TEST_F(MidiFaults, TrackNamesWithControlBytesAreListedEscaped) {
    std::string name = "\x1b]0;owned\x07";
    // Adds every control byte from 1 to 31 in turn; 0x7f, the one above the printable characters,
    // follows separately.
    for (int c = 1; c < 32; ++c) name += static_cast<char>(c);
    name += "\x7f";
    writeFile("named.mid", asText(header(1, 2, 480) + track(trackName("plain") + endOfTrack()) +
                                  track(trackName(name) + on(0, 0, 60) + off(480, 0, 60) + endOfTrack())));
    const RunResult r = midi({"--list", "named.mid"});
    EXPECT_EQ(r.status, 0);
    // Tab, newline and carriage return have short escapes, and the others are written as \x and
    // two digits.
    const std::string escaped = "\"\\x1b]0;owned\\x07\\x01\\x02\\x03\\x04\\x05\\x06\\x07\\x08\\t\\n\\x0b\\x0c\\r"
                                "\\x0e\\x0f\\x10\\x11\\x12\\x13\\x14\\x15\\x16\\x17\\x18\\x19\\x1a\\x1b\\x1c\\x1d\\x1e"
                                "\\x1f\\x7f\"";
    const std::vector<std::string> lines = linesOf(r.out);
    ASSERT_EQ(lines.size(), 4u) << r.out;
    // A name without control bytes is listed as it is, without quotes.
    EXPECT_TRUE(lines[2].ends_with("  plain")) << lines[2];
    EXPECT_TRUE(lines[3].ends_with("  " + escaped)) << lines[3];
    for (int c = 1; c < 32; ++c) {
        // The newline is left out of the search, as it ends the listing's own lines.
        if (c != '\n') {
            EXPECT_EQ(r.out.find(static_cast<char>(c)), std::string::npos) << "byte " << c;
        }
    }
    EXPECT_EQ(r.out.find('\x7f'), std::string::npos);
}

// A file-size limit fails the write with its reason instead of ending the run without a word.
TEST_F(MidiFaults, AFileSizeLimitOnStandardOutputIsTold) {
    writeFile("row.mid", asText(notesInARow(1000)));
    // The limit is set inside parentheses, so it ends with that subshell and does not reach the
    // echo. With exec the program takes the subshell's place, and $? is its own status. A process
    // killed by the limit's signal would show a status above 128 and no message.
    const RunResult r = runShell(std::string("MIDI='") + VELKARESONYTH_MIDI_BINARY +
                                 "'; (ulimit -f 1; exec \"$MIDI\" row.mid >out.txt); echo \"status $?\" >&2");
    EXPECT_EQ(r.err, Prefix + "cannot write standard output: File too large\nstatus 1\n");
    // Unlike a file given with -o, out.txt was created by the shell, so it stays, holding what was
    // written before the limit.
    EXPECT_EQ(filesHere(), (Files{"out.txt", "row.mid"}));
    EXPECT_EQ(fs::file_size(dir / "out.txt"), 1024u) << "what bash's limit of one block of 1024 bytes let through";
}

// A MIDI file from a pipe takes the room its bytes need, not the most a file may hold.
TEST_F(MidiFaults, AFileFromAPipeTakesTheRoomItNeeds) {
    if (sanitizedBuild()) GTEST_SKIP() << "the sanitizers reserve more address space than the limit allows";
    writeFile("song.mid", OneNoteSong);
    // The limit of 20000 units of 1024 bytes is far below the 64 MiB an input may have, so
    // reserving the largest size in advance would fail here.
    const FaultCase cases[] = {
        {"437 bytes through a pipe under a 20 MB limit", "ulimit -v 20000; exec <song.mid", {"-o", "out.txt", "/dev/stdin"},
         0, Prefix + "1 note written, 0:00.500 long to the end of the last note, from channel 1\n", {"out.txt", "song.mid"}},
    };
    expectCases(cases);
}

// The smaller faults of a file and a run: each said once, in its own words, and a run that has
// nothing to write leaves the earlier list.
TEST_F(MidiFaults, SmallerFaultsOfTheFileAndTheRun) {
    const Bytes oneNote = on(0, 0, 60) + off(480, 0, 60) + endOfTrack();
    // Five bytes cannot hold the 8 of a chunk header. They are passed over, and what is told is
    // the count: two tracks announced, one found.
    writeFile("stray.mid", asText(header(1, 2, 480) + track(oneNote) + Bytes{0, 0, 0, 0, 0}));
    // The one track announced is complete, so a later chunk that claims 100 bytes and has 2 costs
    // a warning and not the run. It starts at byte 35, after 22 bytes of headers and 13 of events.
    writeFile("cut.mid", asText(header(0, 1, 480) + track(oneNote) + text("MTrk") + be32(100) + Bytes{0, 0}));
    // The data byte without a status is at 33: 22 bytes of headers, 4 of note-on, 5 of text event
    // and 2 for the delta of 480.
    writeFile("once.mid", asText(singleTrack(on(0, 0, 60) + meta(0, 0x01, text("x")) + running(480, 60, 0))));
    // With a step of -10^300 cents, keys below A4 rise beyond any frequency, and the note on key
    // 60 is dropped.
    writeFile("falling.scl", "falling\n1\n-1.0e300\n");
    writeFile("out.txt", "0 72 100\n");
    const std::string written = Prefix + "1 note written, 0:00.500 long to the end of the last note, from channel 1\n";
    const Files all{"cut.mid", "falling.scl", "once.mid", "out.txt", "stray.mid"};
    // The last two cases both have no notes to write, but the status differs: 0 when the empty
    // list goes to standard output, 2 when -o names a file. Starting at 10 seconds leaves out the
    // only note, which lasts half a second.
    const FaultCase cases[] = {
        {"fewer than 8 stray bytes where a second track was announced", "", {"stray.mid"}, 0,
         Prefix + "\"stray.mid\": 2 tracks announced, the file holds 1\n" + written, all},
        {"a track chunk past the end after those announced", "", {"cut.mid"}, 0,
         Prefix + "\"cut.mid\": byte 35: a track chunk after those announced runs past the end of the file (a chunk "
                  "of 100 bytes, but only 2 bytes remain), and is dropped\n" + written, all},
        {"a warning that applies once", "", {"once.mid"}, 0,
         Prefix + "\"once.mid\": byte 33: running status after a meta or sysex event, taken as the status before it "
                  "(1 time)\n" + written, all},
        {"a scale whose keys lie beyond every frequency", "", {"--scl", "falling.scl", "once.mid"}, 0,
         Prefix + "\"once.mid\": byte 33: running status after a meta or sysex event, taken as the status before it "
                  "(1 time)\n" + Prefix + "C4 (key 60) sounds at 9.000000e+300 cents, too high for any frequency a "
                  "number holds\n" + Prefix + "A4 (key 69) sounds at 6900.000 cents, 440.000 Hz\n" + Prefix +
             "no notes to write\n" + Prefix + "1 note dropped: retuned to 16777216 cents or more\n", all},
        {"no notes to write over an earlier -o file", "", {"--from", "10", "-o", "out.txt", "stray.mid"}, 2,
         Prefix + "\"stray.mid\": 2 tracks announced, the file holds 1\n" + Prefix + "no notes to write\n" + Prefix +
             "1 note dropped: outside --from and --to\n", all},
    };
    expectCases(cases);
    // The list written at the start is unchanged, so a run with nothing to write did not empty it.
    EXPECT_EQ(readFileBytes(dir / "out.txt"), "0 72 100\n");
}

}  // namespace

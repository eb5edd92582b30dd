// The synthesiser given a MIDI file: the companion's notes, choices and words, each note at the
// strength of its velocity, the WAV file on standard output, the companion reading a pipe.
#include <cmath>

#include "midi_bytes.h"
#include "reference_renderer.h"
#include "run_support.h"

namespace fs = std::filesystem;

namespace {

constexpr std::size_t LargestNoteCapacityForTest = 1048576;
const std::string Synth = "velkaresonyth: ";
const std::string Companion = "velkaresonyth-midi: ";

std::string asText(const Bytes& bytes) { return std::string(bytes.begin(), bytes.end()); }

// Every line but the one naming the WAV file, which differs with the title.
std::string withoutFileName(const std::string& report) {
    std::string kept;
    for (const std::string& line : linesOf(report)) {
        if (!line.ends_with(".wav")) kept += line + "\n";
    }
    return kept;
}

// The lines with one program's name in place of the other's.
std::string asSaidBy(const std::string& lines, const std::string& from, const std::string& to) {
    std::string said;
    for (const std::string& line : linesOf(lines)) said += (line.starts_with(from) ? to + line.substr(from.size()) : line) + "\n";
    return said;
}

class MidiSynthesis : public ProgramRun {
protected:
    RunResult midi(const std::vector<std::string>& words) const { return runProgram(VELKARESONYTH_MIDI_BINARY, words); }
    void writeMidi(const std::string& name, const Bytes& bytes) const { writeFile(name, asText(bytes)); }
    std::string bytesOf(const std::string& name) const { return readFileBytes(dir / name); }
};

// A piece of two tracks on three channels, drums among them, a pedal and a note-off of no note.
Bytes mixedPiece() {
    const Bytes melody = trackName("melody") + on(0, 0, 72, 100) + off(240, 0, 72) + on(0, 0, 74, 90) + off(240, 0, 74) +
                         off(0, 0, 50) + on(0, 0, 76, 70) + controller(0, 0, 64, 127) + off(480, 0, 76) +
                         controller(240, 0, 64, 0) + endOfTrack();
    const Bytes bass = on(0, 1, 48, 110) + on(0, 9, 36, 120) + off(120, 9, 36) + off(840, 1, 48) + on(0, 1, 43, 60) +
                       off(480, 1, 43) + endOfTrack();
    return header(1, 2, 480) + track(tempo(0, 400000) + melody) + track(bass);
}

struct SameNotesCase {
    const char* name;
    std::vector<std::string> choices;
};

// With the velocities left out the piece sounds as the two-step pipeline makes it, byte for byte.
TEST_F(MidiSynthesis, AMidiFileSoundsAsTheCompanionsNoteListDoes) {
    writeMidi("song.mid", mixedPiece());
    const SameNotesCase cases[] = {
        {"the companion's defaults", {}},
        {"its choices", {"--drums", "--pedal", "--right", "t2", "--transpose", "-3", "--from", "0.1", "--to", "1.5"}},
        {"some channels", {"--channels", "1,10", "--tracks", "1-2"}},
    };
    for (const SameNotesCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> convert = c.choices;
        convert.insert(convert.end(), {"-o", "song.txt", "song.mid"});
        const RunResult converted = midi(convert);
        ASSERT_EQ(converted.status, 0) << converted.err;
        const RunResult listed = run({"--seed=7", "-o", "listed.wav", "W", "song.txt"});
        ASSERT_EQ(listed.status, 0) << listed.err;
        std::vector<std::string> direct = c.choices;
        direct.insert(direct.begin(), {"--seed=7", "--velocity=off"});
        direct.insert(direct.end(), {"W", "song.mid"});
        const RunResult played = run(direct);
        ASSERT_EQ(played.status, 0) << played.err;
        EXPECT_EQ(withoutFileName(played.out), withoutFileName(listed.out));
        EXPECT_NE(played.out.find("\n    song_WerckmeisterIII(1691).wav\n"), std::string::npos);
        EXPECT_EQ(bytesOf("song_WerckmeisterIII(1691).wav"), bytesOf("listed.wav"));
        // The companion's warnings, as the synthesiser's own lines, before its own words.
        const std::string companionSaid = converted.err.substr(0, converted.err.rfind(Companion));
        EXPECT_TRUE(played.err.starts_with(asSaidBy(companionSaid, Companion, Synth))) << played.err;
        for (const std::string& name : filesHere()) {
            if (name != "song.mid") fs::remove(dir / name);
        }
    }
}

// Velocities 127, 64 and 32 on A4, one second each: every sample as the envelope formula gives it at
// the amplitude 10000 × (v / 127)², so the peaks stand as 1 : 0.254 : 0.0635; --velocity=off at 10000.
TEST_F(MidiSynthesis, AVelocitySetsTheNotesStrengthAsItsSquare) {
    const Bytes events = tempo(0, 1000000) + on(0, 0, 69, 127) + off(480, 0, 69) + on(0, 0, 69, 64) + off(480, 0, 69) +
                         on(0, 0, 69, 32) + off(480, 0, 69);
    writeMidi("a4.mid", singleTrack(events));
    const double a4 = referenceFrequency(69.0f, {}, 0.0f, 440.0f);
    for (const bool velocity : {true, false}) {
        SCOPED_TRACE(velocity ? "--velocity=on" : "--velocity=off");
        const RunResult r = run({"--seed=11", velocity ? "--velocity=on" : "--velocity=off", "a4.mid"});
        ASSERT_EQ(r.status, 0) << r.err;
        std::vector<ReferenceNote> notes;
        std::uint32_t onset = 0;
        for (const int v : {127, 64, 32}) {
            const double strength = velocity ? (v / 127.0) * (v / 127.0) : 1.0;
            notes.push_back({onset, 1000, a4, 0, 10000.0 * strength});
            onset += 1000;
        }
        const std::string written = bytesOf("a4_Equal-Temperament.wav");
        EXPECT_TRUE(written == referenceWavBytes(referenceChannels(notes, 1, 12000, 11))) << "every sample";
        // The sustain's peaks, floor and all, against the formula's.
        std::vector<double> peaks;
        for (std::size_t note = 0; note < 3; ++note) {
            int peak = 0;
            for (std::size_t i = 4000 * note + 400; i < 4000 * note + 3900; ++i) peak = std::max(peak, std::abs(int{sampleAt(written, 44 + 2 * i)}));
            peaks.push_back(peak);
        }
        for (std::size_t note = 0; note < 3; ++note) {
            EXPECT_NEAR(peaks[note], notes[note].amplitude * 0.99995, 4.0);  // the sine's largest sample, the floor's 3
        }
        if (velocity) {
            EXPECT_NEAR(peaks[1] / peaks[0], 0.254, 0.0005);
            EXPECT_NEAR(peaks[2] / peaks[0], 0.0635, 0.0005);
        }
    }
}

// The automatic gain counts each note at its own strength, the same factor in every temperament:
// five notes of velocity 90 meet at 5 × (90 / 127)² = 2.51 amplitudes, which cannot clip; at full
// strength they would, and are scaled.
TEST_F(MidiSynthesis, TheAutomaticGainCountsEachNoteAtItsStrength) {
    Bytes chord = tempo(0, 1000000);
    for (const int key : {60, 64, 67, 72, 76}) chord = chord + on(0, 0, key, 90);
    for (const int key : {60, 64, 67, 72, 76}) chord = chord + off(key == 60 ? 480 : 0, 0, key);
    writeMidi("chord.mid", singleTrack(chord));
    const struct {
        const char* velocity;
        std::string said;
    } cases[] = {
        {"--velocity=on", Synth + "gain +0.00 dB (--gain=auto: at most 2.51 notes at full amplitude can meet at one "
                                  "sample, in the left channel)\n"},
        {"--velocity=off", Synth + "gain -3.67 dB (--gain=auto: at most 5.00 notes at full amplitude can meet at one "
                                   "sample, in the left channel)\n"},
    };
    for (const auto& c : cases) {
        for (const char* temperament : {"W", "M", "J"}) {
            SCOPED_TRACE(std::string(c.velocity) + " " + temperament);
            const RunResult r = run({"--seed=1", "--gain=auto", "-q", c.velocity, temperament, "chord.mid"});
            ASSERT_EQ(r.status, 0) << r.err;
            EXPECT_EQ(r.err, c.said);
        }
    }
}

// count notes of 1 ms, one after another, under running status: 1 tick of 1 ms each.
Bytes notesOfOneMs(std::size_t count) {
    Bytes events = tempo(0, 480000) + on(0, 0, 60);
    events.reserve(events.size() + 8 * count);
    for (std::size_t i = 1; i < count; ++i) {
        const auto key = static_cast<std::uint8_t>(60 + i % 12);
        events.insert(events.end(), {0x01, static_cast<std::uint8_t>(60 + (i - 1) % 12), 0x00, 0x00, key, 0x40});
    }
    return singleTrack(events + running(1, 60 + (count - 1) % 12, 0));
}

// The file's own notes, up to 1048576, without --max-notes; past them, or past --max-notes, the
// companion's refusal and its advice.
TEST_F(MidiSynthesis, TakesTheFilesOwnNotesUpToTheLargestCapacity) {
    writeMidi("long.mid", notesOfOneMs(3000));
    const RunResult whole = run({"--seed=1", "long.mid"});
    ASSERT_EQ(whole.status, 0) << whole.err;
    EXPECT_EQ(std::count(whole.out.begin(), whole.out.end(), '\n'), 3000 + 13) << "a line for each note";
    EXPECT_NE(whole.out.find(" Duration    3000 ms"), std::string::npos);
    EXPECT_NE(whole.out.find("     2999       1 ms    Note 71"), std::string::npos);
    EXPECT_EQ(whole.err, "");

    // The same notes as the pipeline with a large --max-notes gives, line for line and byte for byte.
    std::string pipeline = VELKARESONYTH_MIDI_BINARY;
    pipeline.append(" --max-notes 3000 long.mid | \"$BIN\" --seed=1 --max-notes=3000 -o piped.wav -");
    const RunResult piped = runShell(pipeline);
    ASSERT_EQ(piped.status, 0) << piped.err;
    const RunResult direct = run({"--seed=1", "--velocity=off", "-o", "direct.wav", "long.mid"});
    EXPECT_EQ(withoutFileName(direct.out), withoutFileName(piped.out));
    EXPECT_TRUE(bytesOf("direct.wav") == bytesOf("piped.wav"));
    fs::remove(dir / "direct.wav");
    fs::remove(dir / "piped.wav");

    const RunResult capped = run({"--max-notes=100", "long.mid"});
    EXPECT_EQ(capped.status, 1);
    EXPECT_EQ(capped.out, "Could not read the data.\n");
    EXPECT_EQ(capped.err, Synth + "3000 notes, more than the 100 a note list holds (track 1: 3000)\n" + Synth +
                              "note 101 starts at 0:00.100\n" + Synth + "to make it fit, try --max-notes 3000\n");

    if (sanitizedBuild()) GTEST_SKIP() << "a million notes paired under the sanitizers";
    writeMidi("longest.mid", notesOfOneMs(LargestNoteCapacityForTest + 1));
    const RunResult over = run({"longest.mid"});
    EXPECT_EQ(over.status, 1);
    EXPECT_EQ(over.out, "Could not read the data.\n");
    EXPECT_EQ(over.err, Synth + "1048577 notes, more than the 1048576 a note list holds (track 1: 1048577)\n" + Synth +
                            "note 1048577 starts at 17:28.576\n" + Synth + "to make it fit, try --to 17:28.5\n");
    EXPECT_EQ(filesHere(), (std::vector<std::string>{"long.mid", "long_Equal-Temperament.wav", "longest.mid"}));
}

// Each option that only a MIDI file takes is refused with a note list, named.
TEST_F(MidiSynthesis, TheMidiOptionsAreRefusedWithANoteList) {
    writeFile("notes.txt", "0 60 500\n");
    const std::vector<std::vector<std::string>> options = {
        {"--tracks=1"}, {"--channels", "1"}, {"--right=t1"}, {"--drums"}, {"--pedal"}, {"--from=1"}, {"--to", "2"},
        {"--transpose=3"}, {"--file-tuning=off"}, {"--velocity=off"}};
    for (std::vector<std::string> words : options) {
        SCOPED_TRACE(words.front());
        const std::string name = words.front().substr(0, words.front().find('='));
        words.insert(words.begin(), "--seed=1");
        words.push_back("notes.txt");
        const RunResult r = run(words);
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.out, "Options for a MIDI file were given with the note list (notes.txt).\n");
        EXPECT_EQ(r.err, Synth + name + " chooses among a MIDI file's notes, but \"notes.txt\" is a note list\n");
        EXPECT_EQ(filesHere(), std::vector<std::string>{"notes.txt"});
    }
}

// A value refused is refused by both programs in the same words, and so is a track the file lacks.
TEST_F(MidiSynthesis, BothProgramsRefuseAValueInTheSameWords) {
    writeMidi("song.mid", mixedPiece());
    const std::vector<std::vector<std::string>> refused = {
        {"--tracks", "0"}, {"--tracks", "1,,2"}, {"--channels", "17"}, {"--right", "2"}, {"--right", "c17"},
        {"--from", "1:60"}, {"--to", "-1"}, {"--from", "3", "--to", "2"}, {"--transpose", "128"},
        {"--file-tuning", "maybe"}, {"--tracks", "3"}, {"--right", "t1,t9"}};
    for (const std::vector<std::string>& words : refused) {
        SCOPED_TRACE(::testing::PrintToString(words));
        std::vector<std::string> withFile = words;
        withFile.push_back("song.mid");
        const RunResult companion = midi(withFile);
        const RunResult synthesiser = run(withFile);
        EXPECT_EQ(companion.status, 1);
        EXPECT_EQ(synthesiser.status, 1);
        const std::string expected = asSaidBy(companion.err, Companion, Synth);
        const bool inFile = words.front() == "--tracks" && words[1] == "3";
        const bool missingRight = words[1] == "t1,t9";
        EXPECT_EQ(synthesiser.err, inFile || missingRight
                                       ? expected.substr(0, expected.find("(see --list)")) + "(see velkaresonyth-midi --list)\n"
                                       : expected);
    }
}

// -o - puts the WAV file on standard output and the report on standard error, or nowhere with -q;
// the MIDI file itself may come on standard input.
TEST_F(MidiSynthesis, TheWavFileGoesToStandardOutputAndTheMidiFileComesFromStandardInput) {
    writeMidi("song.mid", mixedPiece());
    const RunResult named = run({"--seed=3", "-q", "W", "song.mid"});
    ASSERT_EQ(named.status, 0);
    const std::string wav = bytesOf("song_WerckmeisterIII(1691).wav");
    fs::remove(dir / "song_WerckmeisterIII(1691).wav");

    const RunResult quiet = run({"--seed=3", "-q", "-o", "-", "W", "song.mid"});
    EXPECT_EQ(quiet.status, 0);
    EXPECT_TRUE(quiet.out == wav) << "the WAV file, byte for byte";
    EXPECT_EQ(quiet.err, named.err);
    const RunResult reported = run({"--seed=3", "-o", "-", "W", "song.mid"});
    EXPECT_TRUE(reported.out == wav);
    EXPECT_NE(reported.err.find("Note 48   (4811.73)"), std::string::npos) << "the note table on standard error";
    EXPECT_TRUE(reported.err.ends_with("\n    WAV file written successfully:\n\n    standard output\n\n\n"));
    const RunResult piped = runShell("cat song.mid | \"$BIN\" --seed=3 -q -o - W - | cat > piped.wav");
    EXPECT_EQ(piped.status, 0) << piped.err;
    EXPECT_TRUE(bytesOf("piped.wav") == wav);
    EXPECT_EQ(filesHere(), (std::vector<std::string>{"piped.wav", "song.mid"}));

    // SoX reads the whole file from the pipe: every frame of the 1200 ms piece.
    const RunResult sox = runShell("command -v sox >/dev/null || exit 77; \"$BIN\" -q -o - W song.mid | sox -t wav - -n stat");
    if (sox.status != 77) {
        EXPECT_EQ(sox.status, 0) << sox.err;
        EXPECT_NE(sox.err.find("Samples read:              4800\n"), std::string::npos) << sox.err;
        EXPECT_NE(sox.err.find("Length (seconds):      1.200000\n"), std::string::npos) << sox.err;
    }
    const RunResult closed = runShell("\"$BIN\" --seed=3 -q -o - W song.mid | head -c 100 >/dev/null");
    EXPECT_EQ(closed.status, 0) << "the shell's status is head's";
}

// The companion reads its MIDI file from standard input as "-", writes "-o -" on standard output,
// and under -q says only what it warns of.
TEST_F(MidiSynthesis, TheCompanionReadsAPipeAndTakesQuiet) {
    writeMidi("song.mid", mixedPiece());
    const RunResult named = midi({"song.mid"});
    ASSERT_EQ(named.status, 0);
    const RunResult piped = execute("cd '" + dir.string() + "' && cat song.mid | '" + VELKARESONYTH_MIDI_BINARY + "' -");
    EXPECT_EQ(piped.status, 0);
    EXPECT_EQ(piped.out, named.out);
    EXPECT_EQ(piped.err, asSaidBy(named.err, Companion + "\"song.mid\"", Companion + "\"-\""));
    EXPECT_EQ(midi({"-o", "-", "song.mid"}).out, named.out);
    const RunResult quiet = midi({"-q", "song.mid"});
    EXPECT_EQ(quiet.out, named.out);
    EXPECT_EQ(quiet.err, named.err.substr(0, named.err.rfind(Companion)));
    EXPECT_TRUE(named.err.substr(named.err.rfind(Companion)).starts_with(Companion + "5 notes written"));
    EXPECT_EQ(filesHere(), std::vector<std::string>{"song.mid"});
}

// A damaged MIDI file is refused with the companion's words and the offset of the fault.
TEST_F(MidiSynthesis, ADamagedMidiFileIsRefusedWithItsOffset) {
    Bytes song = mixedPiece();
    song.resize(song.size() - 3);
    writeMidi("cut.mid", song);
    writeMidi("odd.mid", singleTrack(on(0, 0, 60) + Bytes{0x00, 0xF4}));
    for (const char* name : {"cut.mid", "odd.mid"}) {
        SCOPED_TRACE(name);
        const RunResult companion = midi({name});
        const RunResult synthesiser = run({name});
        EXPECT_EQ(companion.status, 2);
        EXPECT_EQ(synthesiser.status, 1);
        EXPECT_EQ(synthesiser.out, "Could not read the data.\n");
        EXPECT_EQ(synthesiser.err, asSaidBy(companion.err, Companion, Synth));
        EXPECT_NE(synthesiser.err.find(": byte "), std::string::npos);
    }
    EXPECT_EQ(filesHere(), (std::vector<std::string>{"cut.mid", "odd.mid"}));
}

// A file cut inside a tuning dump: the notes before it sound, and what was cut is said.
TEST_F(MidiSynthesis, AFileCutInsideATuningDumpKeepsTheNotesBeforeIt) {
    // A bulk dump's length: its form and program, its name, 128 keys, its checksum and 0xF7.
    const Bytes dump = Bytes{0x7E, 0x7F, 0x08, 0x01, 0x00} + Bytes(401, 0x40) + Bytes{0xF7};
    Bytes song = singleTrack(on(0, 0, 60) + off(480, 0, 60) + on(0, 0, 64) + off(480, 0, 64) + sysexMessage(0, dump) +
                             on(0, 0, 67) + off(480, 0, 67));
    const std::size_t dumpAt = 14 + 8 + 2 * (4 + 5) + 1;
    ASSERT_EQ(song[dumpAt], 0xF0);
    song.resize(dumpAt + 200);
    writeMidi("cut.mid", song);
    const std::string at = "\"cut.mid\": byte " + std::to_string(dumpAt);
    const RunResult r = run({"--seed=1", "cut.mid"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, Synth + "\"cut.mid\": byte " + std::to_string(dumpAt - 1) +
                         ": track 1 ends inside a system-exclusive message, cut short there (1 in all)\n" + Synth +
                         "\"cut.mid\": track 1 has no End of Track event (1 track in all)\n" + Synth + at +
                         ": a tuning message cut short, ignored (1 in all)\n");
    EXPECT_NE(r.out.find("        0     500 ms    Note 60   (6000.00)"), std::string::npos);
    EXPECT_NE(r.out.find("      500     500 ms    Note 64   (6400.00)"), std::string::npos);
    EXPECT_NE(r.out.find(" Duration    1000 ms"), std::string::npos);
    const RunResult companion = midi({"cut.mid"});
    EXPECT_EQ(companion.status, 0);
    EXPECT_EQ(companion.out, "0 60 500\n500 64 500\n");
}

// What the reading of a MIDI file says is held as a note list's is: a time the tempo word takes past
// 32 bits ends the piece there, and --strict ends the run at the companion's warnings.
TEST_F(MidiSynthesis, TheConversionsWarningsStandAsANoteListsDo) {
    writeMidi("days.mid", singleTrack(tempo(0, 1000000) + on(0, 0, 60) + off(480, 0, 60) + on(229064922, 0, 62) +
                                      off(480, 0, 62)));
    // (229064922 + 480) ticks of 1000000 / 480 µs: 477219587.5 ms, which the tempo 9/1 takes past 2^32.
    const RunResult slow = run({"--seed=1", "-q", "9/1", "days.mid"});
    EXPECT_EQ(slow.status, 0);
    EXPECT_EQ(slow.err, Synth + "line 2: reading stopped at \"477219588 62 1000\" after 1 note: onsets and durations "
                                "are whole milliseconds from 0 to 4294967295; each is held in single precision (exact "
                                "up to 16777216, rounded beyond) and scaled by the tempo, and the two must still add up "
                                "to at most 4294967295\n");
    writeMidi("song.mid", mixedPiece());
    const RunResult strict = run({"--seed=1", "--strict", "song.mid"});
    EXPECT_EQ(strict.status, 1);
    EXPECT_EQ(strict.out, "Nothing was written: --strict ends the run at a warning.\n");
    EXPECT_TRUE(strict.err.starts_with(Synth + "ignored 1 note-off with no note of its own sounding\n")) << strict.err;
    EXPECT_EQ(filesHere(), (std::vector<std::string>{"days.mid", "days_Equal-Temperament.wav", "song.mid"}));
}

}  // namespace

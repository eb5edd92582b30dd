// The companion's diagnostics, word for word: one line each on standard error, after its name.
#include <gtest/gtest.h>

#include <cerrno>
#include <set>
#include <string>

#include "companion/console.h"
#include "scala/scala.h"

namespace {

// Runs print with standard error captured and returns the text written there. The first flush
// sends out what was buffered earlier, so that it does not land in the capture; the second pushes
// out what print left in the stream before the capture is read. The printer tests below build an
// error, a warning or a summary by hand, hand it to one of the console's printers through this
// helper and check the text that comes back, so wording, program name and line ends all count.
template <typename Print>
std::string onStandardError(Print print) {
    std::fflush(stderr);
    ::testing::internal::CaptureStderr();
    print();
    std::fflush(stderr);
    return ::testing::internal::GetCapturedStderr();
}

// The error is filled by position: the fault, its byte offset, then up to two figures whose
// meaning depends on the fault. The line leaves out the program's name and the final newline,
// which the loop adds.
struct MidiFaultCase {
    MidiError error;
    std::string line;
};

TEST(MidiDiagnostics, NameEveryMidiFaultWithItsOffset) {
    // In ChunkPastEnd the figures are the announced size and the bytes left: {18, 300, 12} reads
    // "byte 18: a chunk of 300 bytes, but only 12 bytes remain". The case with 1 and 1 checks that
    // both nouns and the verb turn singular. Status and data bytes are shown in hexadecimal, so
    // they are given that way here. The WAV and note-list lines carry no offset, since they speak
    // of the whole file.
    const MidiFaultCase cases[] = {
        {{MidiFault::NotMidi, 0}, "\"s.mid\": byte 0: not a MIDI file (no \"MThd\" header)"},
        {{MidiFault::WavFile, 0}, "\"s.mid\": this is a WAV file, not MIDI"},
        {{MidiFault::NoteListText, 0}, "\"s.mid\": this looks like a note list: give it to velkaresonyth"},
        {{MidiFault::RiffWithoutData, 12}, "\"s.mid\": byte 12: a RIFF MIDI file without a \"data\" chunk"},
        {{MidiFault::ChunkPastEnd, 18, 300, 12}, "\"s.mid\": byte 18: a chunk of 300 bytes, but only 12 bytes remain"},
        {{MidiFault::ChunkPastEnd, 18, 1, 1}, "\"s.mid\": byte 18: a chunk of 1 byte, but only 1 byte remains"},
        {{MidiFault::ChunkHeaderCut, 14}, "\"s.mid\": byte 14: the file ends inside a chunk header"},
        {{MidiFault::ShortHeader, 4, 4}, "\"s.mid\": byte 4: a header chunk of 4 bytes, 6 are needed"},
        {{MidiFault::ShortHeader, 4, 1}, "\"s.mid\": byte 4: a header chunk of 1 byte, 6 are needed"},
        {{MidiFault::UnknownFormat, 8, 3}, "\"s.mid\": byte 8: format 3, but only formats 0, 1 and 2 exist"},
        {{MidiFault::ZeroDivision, 12}, "\"s.mid\": byte 12: a time division of 0 ticks"},
        {{MidiFault::UnknownFrameRate, 12, 28}, "\"s.mid\": byte 12: 28 frames per second, not 24, 25, 29.97 or 30"},
        {{MidiFault::LongNumber, 22}, "\"s.mid\": byte 22: a variable-length number of more than 4 bytes"},
        {{MidiFault::EventPastEnd, 22}, "\"s.mid\": byte 22: an event runs past the end of its track"},
        {{MidiFault::NoRunningStatus, 23, 0x3C}, "\"s.mid\": byte 23: data byte 0x3C with no status byte before it"},
        {{MidiFault::UnknownStatus, 23, 0xF4}, "\"s.mid\": byte 23: status byte 0xF4 does not belong in a MIDI file"},
        {{MidiFault::HighDataByte, 25, 0x90}, "\"s.mid\": byte 25: data byte 0x90 has its high bit set"},
    };
    for (const MidiFaultCase& c : cases) {
        // Equality on the whole capture also fails on a second line or a missing newline.
        EXPECT_EQ(onStandardError([&] { PrintMidiError("s.mid", c.error); }), "velkaresonyth-midi: " + c.line + "\n");
    }
}

// The error holds the fault, a line number counted from 1 and, for faults of a keyboard mapping,
// the field concerned.
struct ScalaFaultCase {
    ScalaError error;
    std::string line;
};

TEST(MidiDiagnostics, NameEveryScalaFaultWithItsLine) {
    // The field picks the words for what was wrong: NotANumber with OctaveDegreeField reads "the
    // octave degree is not a whole number of 0 or more". Where no field is given, the text does
    // not depend on one. The line number follows the quoted name directly, as compilers write it,
    // while a MIDI fault says "byte".
    const ScalaFaultCase cases[] = {
        {{ScalaFault::NoDescription, 1}, "\"t.scl\":1: the file is empty"},
        {{ScalaFault::NoCount, 2}, "\"t.scl\":2: the file ends before the count of pitches"},
        {{ScalaFault::NotACount, 2}, "\"t.scl\":2: the count of pitches is not a whole number"},
        {{ScalaFault::ZeroPitches, 2}, "\"t.scl\":2: a scale of 0 pitches"},
        {{ScalaFault::MissingPitches, 4}, "\"t.scl\":4: fewer pitch lines follow than this count announces"},
        {{ScalaFault::NotAPitch, 5}, "\"t.scl\":5: not a pitch (cents with a point, or a ratio such as 3/2)"},
        {{ScalaFault::NegativeRatio, 5}, "\"t.scl\":5: a negative ratio"},
        {{ScalaFault::ZeroRatio, 5}, "\"t.scl\":5: a ratio of 0, or with a denominator of 0"},
        {{ScalaFault::EndsEarly, 5, ReferenceKeyField}, "\"t.scl\":5: the file ends before the reference key"},
        {{ScalaFault::NotANumber, 7, OctaveDegreeField}, "\"t.scl\":7: the octave degree is not a whole number of 0 or more"},
        {{ScalaFault::KeyOutOfRange, 3, LastKeyField}, "\"t.scl\":3: the last key to retune is not a key from 0 to 127"},
        {{ScalaFault::KeysReversed, 3, LastKeyField}, "\"t.scl\":3: the last key to retune is below the first"},
        {{ScalaFault::NotAFrequency, 6}, "\"t.scl\":6: the reference frequency is not a number above 0"},
        {{ScalaFault::NotADegree, 9, MappingField}, "\"t.scl\":9: not a scale degree of 0 or more, nor x"},
        {{ScalaFault::UnmappedReference, 5, ReferenceKeyField}, "\"t.scl\":5: the reference key is unmapped"},
        {{ScalaFault::DecimalComma, 4}, "\"t.scl\":4: a decimal comma: decimals are written with a point, such as 76.049"},
        {{ScalaFault::KeyboardMapAsScale, 2}, "\"t.scl\":2: this looks like a keyboard mapping: give it to --kbm"},
    };
    for (const ScalaFaultCase& c : cases) {
        EXPECT_EQ(onStandardError([&] { PrintScalaError("t.scl", c.error); }), "velkaresonyth-midi: " + c.line + "\n");
    }
}

// Unlike the line of the other case types, this text keeps its own newlines, because a missing
// track is answered with two lines, the second with the program's name again.
struct UsageCase {
    UsageError error;
    std::string lines;
};

TEST(MidiDiagnostics, NameEveryUsageFault) {
    // After the fault come the option and its value. UnknownOption and SecondInput have no option
    // to blame, so the offending word itself sits in the option's place, and is quoted.
    const UsageCase cases[] = {
        {{UsageFault::UnknownOption, "--bogus", ""}, "unknown option \"--bogus\" (see --help)\n"},
        {{UsageFault::MissingValue, "--tracks", ""}, "--tracks needs a value (see --help)\n"},
        {{UsageFault::BadTrackList, "--tracks", "0"}, "--tracks \"0\": not a list of track numbers from 1, such as 1,3-5\n"},
        {{UsageFault::BadChannelList, "--channels", "17"},
         "--channels \"17\": not a list of channels from 1 to 16, such as 1,3-5\n"},
        {{UsageFault::BadRightList, "--right", "2"}, "--right \"2\": not tracks as t2,3 nor channels as c2\n"},
        {{UsageFault::BadTime, "--from", "1:60"}, "--from \"1:60\": not a time in seconds or m:ss.s\n"},
        {{UsageFault::BadTranspose, "--transpose", "200"}, "--transpose \"200\": not a whole number from -127 to 127\n"},
        {{UsageFault::NoInput, "", ""}, "no MIDI file given (see --help)\n"},
        {{UsageFault::SecondInput, "b.mid", ""}, "\"b.mid\": one MIDI file at a time\n"},
        {{UsageFault::EmptyWindow, "--to", ""}, "--to must come after --from\n"},
        {{UsageFault::MapWithoutScale, "--kbm", ""}, "--kbm needs --scl\n"},
        {{UsageFault::TrackNotInFile, "--tracks", "4"},
         "--tracks 4: no such track in the file\nvelkaresonyth-midi: the file has 3 tracks (see --list)\n"},
    };
    for (const UsageCase& c : cases) {
        // The 3 is the number of tracks in the file; among these cases it shows in the
        // TrackNotInFile answer alone.
        EXPECT_EQ(onStandardError([&] { PrintUsageError(c.error, 3); }), "velkaresonyth-midi: " + c.lines);
    }
}

// One line after the program's name and the prefix, with something said after the prefix.
void expectOneLineAfter(const std::string& prefix, const std::string& text) {
    // Streaming the text shows the whole message on failure, which the bare comparison would not.
    EXPECT_TRUE(text.starts_with("velkaresonyth-midi: " + prefix)) << text;
    // The 1 stands for the newline, so at least one character must follow the prefix. With an
    // empty prefix the name takes 20 characters and the text must be longer than 21.
    EXPECT_GT(text.size(), std::string("velkaresonyth-midi: ").size() + prefix.size() + 1) << text;
    // The first newline must be the last character, which rules out both a second line and a
    // missing line end. An empty text would slip through here, as size() - 1 wraps round to npos,
    // but the two checks above fail on it.
    EXPECT_EQ(text.find('\n'), text.size() - 1) << text;
}

// Every value of each enum, so that a fault or reason added without a text of its own fails here.
TEST(MidiDiagnostics, GiveEveryFaultAndReasonATextOfItsOwn) {
    // One set serves all four loops, so a text shared between, say, a MIDI fault and a drop reason
    // is caught too. It holds the formats before any figures are filled in, compared by content
    // and not by address.
    std::set<std::string> texts;
    // The cast relies on the enum's values running from 0 without gaps up to its count; a new
    // value is covered as soon as the count takes it in.
    for (std::size_t i = 0; i < MidiFaultCount; ++i) {
        SCOPED_TRACE("MIDI fault " + std::to_string(i));
        const auto fault = static_cast<MidiFault>(i);
        // A fatal check, because the next line builds a std::string from the pointer, which is
        // undefined for null.
        ASSERT_NE(midiFaultFormat(fault), nullptr);
        // insert reports false in second when the same text is already in the set.
        EXPECT_TRUE(texts.insert(midiFaultFormat(fault)).second) << "shared with another fault";
        // The figures 12, 3 and 4 are there only to give every format something to print; the
        // wording is not compared here.
        expectOneLineAfter("\"s.mid\": ", onStandardError([&] { PrintMidiError("s.mid", {fault, 12, 3, 4}); }));
    }
    for (std::size_t i = 0; i < ScalaFaultCount; ++i) {
        SCOPED_TRACE("Scala fault " + std::to_string(i));
        const auto fault = static_cast<ScalaFault>(i);
        ASSERT_NE(scalaFaultFormat(fault), nullptr);
        EXPECT_TRUE(texts.insert(scalaFaultFormat(fault)).second) << "shared with another fault";
        // The same field is passed for each fault, whether its text names a field or not.
        expectOneLineAfter("\"t.kbm\":3: ",
                           onStandardError([&] { PrintScalaError("t.kbm", {fault, 3, ReferenceKeyField}); }));
    }
    for (std::size_t i = 0; i < UsageFaultCount; ++i) {
        SCOPED_TRACE("usage fault " + std::to_string(i));
        const auto fault = static_cast<UsageFault>(i);
        ASSERT_NE(usageFaultFormat(fault), nullptr);
        EXPECT_TRUE(texts.insert(usageFaultFormat(fault)).second) << "shared with another fault";
        const std::string lines = onStandardError([&] { PrintUsageError({fault, "--tracks", "9"}, 3); });
        // Cuts the text after its first newline. If there is none, npos + 1 wraps to 0, the piece
        // is empty and the check fails as it should.
        expectOneLineAfter("", lines.substr(0, lines.find('\n') + 1));  // a missing track adds how many there are
    }
    for (std::size_t r = 0; r < DropReasonCount; ++r) {
        SCOPED_TRACE("drop reason " + std::to_string(r));
        ASSERT_NE(dropReasonFormat(static_cast<DropReason>(r)), nullptr);
        EXPECT_TRUE(texts.insert(dropReasonFormat(static_cast<DropReason>(r))).second) << "shared with another reason";
        SelectedNotes selected;
        // A single drop with no notes selected gives two lines: "no notes to write", then the
        // reason with its count in the singular.
        selected.dropped[r] = 1;
        const std::string lines = onStandardError([&] { PrintSummary(selected, false); });
        const std::string first = "velkaresonyth-midi: no notes to write\n";
        // Fatal, because substr below throws when the text is shorter than the first line.
        ASSERT_TRUE(lines.starts_with(first)) << lines;
        expectOneLineAfter("1 note dropped: ", lines.substr(first.size()));
    }
}

// A count of one names one track, any other count tracks.
TEST(MidiDiagnostics, CountTracksInTheSingularAndThePlural) {
    struct Case {
        MidiWarning warning;
        std::string line;
    };
    // After the kind and offset, TrackCountDiffers holds the announced and the found count, and
    // the noun follows the announced one. NoEndOfTrack holds the track's number, an unused 0 and,
    // last, how many tracks are concerned: {2, 0, 4} reads "track 2 ... (4 tracks in all)".
    const Case cases[] = {
        {{MidiWarningKind::TrackCountDiffers, 0, 1, 0}, "\"s.mid\": 1 track announced, the file holds 0"},
        {{MidiWarningKind::TrackCountDiffers, 0, 3, 1}, "\"s.mid\": 3 tracks announced, the file holds 1"},
        {{MidiWarningKind::NoEndOfTrack, 0, 2, 0, 1}, "\"s.mid\": track 2 has no End of Track event (1 track in all)"},
        {{MidiWarningKind::NoEndOfTrack, 0, 2, 0, 4}, "\"s.mid\": track 2 has no End of Track event (4 tracks in all)"},
    };
    for (const Case& c : cases) {
        MidiFile file;
        // The list is replaced, so the printer has exactly one warning to tell.
        file.warnings = {c.warning};
        EXPECT_EQ(onStandardError([&] { PrintMidiWarnings("s.mid", file, false); }), "velkaresonyth-midi: " + c.line + "\n");
    }
    // The same fault as in NameEveryUsageFault, but for a file of one track, to reach the singular
    // of the second line.
    const UsageError missing{UsageFault::TrackNotInFile, "--tracks", "2"};
    EXPECT_EQ(onStandardError([&] { PrintUsageError(missing, 1); }),
              "velkaresonyth-midi: --tracks 2: no such track in the file\n"
              "velkaresonyth-midi: the file has 1 track (see --list)\n");
}

TEST(MidiDiagnostics, SummarizeWhatWasWrittenAndWhatWasDropped) {
    SelectedNotes selected;
    // Channels count from 0 here and from 1 in the text, so 9 is printed as 10. The length is the
    // latest end, 250 + 61250 = 61500 ms, written 1:01.500. One note on each side makes the
    // closing line say "in stereo".
    selected.notes = {{.onsetMs = 0, .durationMs = 500, .pitch = 60, .right = false, .channel = 0, .track = 0},
                      {.onsetMs = 250, .durationMs = 61250, .pitch = 64, .right = true, .channel = 9, .track = 1}};
    // The counts are set by hand and need not agree with the notes above. The expected text fixes
    // the order: drops by reason, then the drum keys, then key 0, and the written notes last.
    selected.dropped[DroppedDrums] = 3;
    selected.dropped[DroppedBelow128Cents] = 2;
    selected.keyZeroKeptLeft = 1;
    selected.drumKeys = 1;
    EXPECT_EQ(onStandardError([&] { PrintSummary(selected, false); }),
              "velkaresonyth-midi: 3 notes dropped: on channel 10, the drums (--drums keeps them)\n"
              "velkaresonyth-midi: 2 notes dropped: retuned below 128 cents, which a note list reads as note numbers\n"
              "velkaresonyth-midi: 1 note of channel 10 kept: a drum key sounds as the pitch of its key number\n"
              "velkaresonyth-midi: 1 note on key 0 kept on the left channel (-0 reads as 0)\n"
              "velkaresonyth-midi: 2 notes written, 1:01.500 long to the end of the last note, from channels 1, 10, "
              "in stereo\n");
    // With nothing written and nothing dropped, the line stands alone, with no length or channels.
    EXPECT_EQ(onStandardError([] { PrintSummary({}, false); }), "velkaresonyth-midi: no notes to write\n");
}

TEST(MidiDiagnostics, WarnAboutPairingOnce) {
    Pairing pairing;
    pairing.orphanNoteOffs = 4;
    pairing.stillSounding = 2;
    pairing.pedalPresses = 7;
    // One bit per channel, lowest first: 0x0005 has bits 0 and 2 set, which are channels 1 and 3.
    pairing.pedalChannels = 0x0005;
    // The end is in microseconds and is rounded to the nearest millisecond: 83456500 is 83456.5
    // ms, shown as 1:23.457, so a half goes up.
    EXPECT_EQ(onStandardError([&] { PrintPairingWarnings(pairing, 83456500); }),
              "velkaresonyth-midi: ignored 4 note-offs with no note of theirs sounding\n"
              "velkaresonyth-midi: 2 notes still sounding at the end of the file, ended at its last event, 1:23.457\n"
              "velkaresonyth-midi: the sustain pedal, pressed 7 times on channels 1, 3, is ignored (--pedal holds "
              "notes while it is down)\n");
}

TEST(MidiDiagnostics, SayHowANoteListCouldFit) {
    SelectedNotes selected;
    selected.total = 5;
    // Indexed by track from 0 and printed from 1: index 1 is "track 2". The first track has no
    // notes and is not listed.
    selected.perTrack = {0, 3, 2};
    LimitAdvice advice;
    // Start of the first note beyond the capacity, in milliseconds: with room for 4 notes it is
    // note 5, at 1:12.463. The cut proposed below is in microseconds, and 72400000 is written with
    // one decimal, as 1:12.4.
    advice.firstLeftOutMs = 72463;
    advice.suggestTo = true;
    advice.toUs = 72400000;
    advice.fittingTracks = {1};
    EXPECT_EQ(onStandardError([&] { PrintLimitAdvice(selected, advice, 4); }),
              "velkaresonyth-midi: 5 notes, more than the 4 a note list holds (track 2: 3, track 3: 2)\n"
              "velkaresonyth-midi: note 5 starts at 1:12.463\n"
              "velkaresonyth-midi: to make it fit, try --to 1:12.4, --tracks 2, --max-notes 5 (here and for velkaresonyth) or --truncate\n");
    // toUs keeps its value, but without the flag the --to proposal goes. An empty list of fitting
    // tracks drops --tracks, which leaves the two remedies that need neither.
    advice.suggestTo = false;
    advice.fittingTracks.clear();
    EXPECT_EQ(onStandardError([&] { PrintLimitAdvice(selected, advice, 4); }),
              "velkaresonyth-midi: 5 notes, more than the 4 a note list holds (track 2: 3, track 3: 2)\n"
              "velkaresonyth-midi: note 5 starts at 1:12.463\n"
              "velkaresonyth-midi: to make it fit, try --max-notes 5 (here and for velkaresonyth) or --truncate\n");
}

// With thousands of tracks the advice names ten and sums up the rest; tracks that fit come as
// ranges, tracks without notes inside them.
TEST(MidiDiagnostics, KeepTheAdviceShortForThousandsOfTracks) {
    SelectedNotes selected;
    // Each of the 65535 tracks gets one note, then index 1 loses its note and index 4 rises to
    // 2000. The total is 65535 - 1 + 1999 = 67533. The ten tracks named hold 9 + 2000 = 2009 of
    // them, which leaves 65524 notes in as many tracks; the silent track is not counted.
    selected.perTrack.assign(65535, 1);
    selected.perTrack[1] = 0;
    selected.perTrack[4] = 2000;
    selected.total = 65535 - 1 + 1999;
    LimitAdvice advice;
    advice.firstLeftOutMs = 0;
    for (int t = 0; t < 1030; ++t) {
        // Index 1, without notes, is left out but bridged, as naming it adds nothing, so indexes 0
        // to 3 become 1-4. Index 4 has 2000 notes and must split the range, which goes on as
        // 6-1030.
        if (t != 1 && t != 4) advice.fittingTracks.push_back(t);
    }
    EXPECT_EQ(onStandardError([&] { PrintLimitAdvice(selected, advice, 1024); }),
              "velkaresonyth-midi: 67533 notes, more than the 1024 a note list holds (track 1: 1, track 3: 1, "
              "track 4: 1, track 5: 2000, track 6: 1, track 7: 1, track 8: 1, track 9: 1, track 10: 1, track 11: 1, "
              "and 65524 in 65524 more tracks)\n"
              "velkaresonyth-midi: note 1025 starts at 0:00.000\n"
              "velkaresonyth-midi: to make it fit, try --tracks 1-4,6-1030, --max-notes 67533 (here and for velkaresonyth) or --truncate\n");
    // Ranges broken by tracks that do not fit: ten of them, which fit as well.
    advice.fittingTracks.clear();
    // Indexes 0, 2, 4 and so on are listed, and each odd neighbour gets 5000 notes so that it
    // cannot be bridged. That makes fifty ranges of one track, of which the advice names the first
    // ten, 1 to 19.
    for (int t = 0; t < 100; t += 2) {
        advice.fittingTracks.push_back(t);
        selected.perTrack[static_cast<std::size_t>(t) + 1] = 5000;
    }
    const std::string said = onStandardError([&] { PrintLimitAdvice(selected, advice, 1024); });
    // Only the --tracks part is searched for, since selected.total was left as it was while the
    // counts per track changed.
    EXPECT_NE(said.find("try --tracks 1,3,5,7,9,11,13,15,17,19, --max-notes"), std::string::npos) << said;
}

TEST(MidiDiagnostics, QuotePathsWithTheirControlBytesEscaped) {
    // The escape byte becomes \x1b, the quote and the backslash get a backslash and the newline
    // becomes \n, so the message stays one line and sends the terminal no control sequence.
    EXPECT_EQ(onStandardError([] { PrintInputError("a\x1b[2J\"b\\c\n.mid", InputResult::Failed, ENOENT, MaxInputBytes); }),
              "velkaresonyth-midi: \"a\\x1b[2J\\\"b\\\\c\\n.mid\": No such file or directory\n");
    EXPECT_EQ(onStandardError([] { PrintInputError("big.mid", InputResult::TooLarge, 0, MaxInputBytes); }),
              "velkaresonyth-midi: \"big.mid\": larger than 64 MiB, too large to read\n");
    EXPECT_EQ(onStandardError([] { PrintWriteError("\xff.txt", WriteFailure{WriteFault::System, ENOSPC, "", ""}); }),
              "velkaresonyth-midi: cannot write \"\\xff.txt\": No space left on device\n");
    // A path is cut after 200 bytes, and the dots stand outside the quotes, so they cannot be
    // taken for part of the name.
    const std::string longPath(300, 'p');
    EXPECT_EQ(onStandardError([&] { PrintNoMemory(longPath.c_str()); }),
              "velkaresonyth-midi: not enough memory to convert \"" + std::string(200, 'p') + "\"...\n");
    // With no path to name, the message ends after its reason.
    EXPECT_EQ(onStandardError([] { PrintNoMemory(nullptr); }), "velkaresonyth-midi: not enough memory\n");
    // Values of options are cut earlier than paths, after 40 bytes: 5000 digits leave 40 and the
    // dots.
    UsageError error{UsageFault::BadTrackList, "--tracks", std::string(5000, '7')};
    EXPECT_EQ(onStandardError([&] { PrintUsageError(error, 0); }),
              "velkaresonyth-midi: --tracks \"" + std::string(40, '7') +
                  "\"...: not a list of track numbers from 1, such as 1,3-5\n");
}

// The line starts after the quoted file name, which the loop adds along with the program's name.
struct WarningCase {
    MidiWarning warning;
    std::string line;
};

TEST(MidiDiagnostics, WarnAboutTheFileOnceForEachKind) {
    // The last figure, where given, counts how often the thing happened, and the offset is that of
    // one occurrence. Kinds that speak of the file or of a whole track leave the offset out, as
    // NoEndOfTrack does with its 40. Counts of 1 and more are both tried where the text says
    // "time" or "times".
    const WarningCase cases[] = {
        {{MidiWarningKind::FirstSequenceOnly, 0, 3}, "format 2 with 3 sequences: only the first is taken"},
        {{MidiWarningKind::TrackCountDiffers, 0, 1, 3}, "1 track announced, the file holds 3"},
        {{MidiWarningKind::TracksPastLimit, 0, 70000}, "70000 track chunks: only the first 65535 are read"},
        {{MidiWarningKind::NoEndOfTrack, 40, 2, 0, 7}, "track 2 has no End of Track event (7 tracks in all)"},
        {{MidiWarningKind::RunningStatusAfterMeta, 30, 0, 0, 2},
         "byte 30: running status after a meta or sysex event, taken as the status before it (2 times)"},
        {{MidiWarningKind::TempoZero, 22, 0, 0, 4}, "byte 22: a tempo of 0 microseconds per quarter note, ignored (4 times)"},
        {{MidiWarningKind::RunningStatusAfterMeta, 30, 0, 0, 1},
         "byte 30: running status after a meta or sysex event, taken as the status before it (1 time)"},
        {{MidiWarningKind::TempoZero, 22, 0, 0, 1}, "byte 22: a tempo of 0 microseconds per quarter note, ignored (1 time)"},
        {{MidiWarningKind::TrackChunkCut, 40, 300, 12}, "byte 40: a track chunk after those announced runs past the end "
                                                        "of the file (a chunk of 300 bytes, but only 12 bytes remain), "
                                                        "and is dropped"},
        {{MidiWarningKind::TempoUnderSmpte, 22, 0, 0, 1}, "1 tempo event ignored: the file is timed in SMPTE frames"},
        {{MidiWarningKind::PitchBend, 22, 0, 0, 9}, "9 pitch-bend events not applied: notes sound at their keys' pitch"},
        {{MidiWarningKind::SysexCutShort, 31, 2, 0, 1},
         "byte 31: track 2 ends inside a system-exclusive message, cut short there (1 in all)"},
    };
    for (const WarningCase& c : cases) {
        MidiFile file;
        file.warnings = {c.warning};
        EXPECT_EQ(onStandardError([&] { PrintMidiWarnings("s.mid", file, false); }),
                  "velkaresonyth-midi: \"s.mid\": " + c.line + "\n");
    }
}

// With an exponent where three decimals would take a line; a pitch beyond every frequency says so.
TEST(MidiDiagnostics, WriteAHugePitchWithAnExponent) {
    struct Case {
        const char* scale;
        std::string c4;
    };
    // The scale has one pitch, so each key is a whole step of 10^300 cents. C4 lies nine keys
    // below A4, the reference, hence nine steps down, or up when the step is negative. Downwards
    // the frequency shrinks to 0; upwards it exceeds what a double holds, and the text says so
    // instead of printing infinity.
    const Case cases[] = {
        {"huge\n1\n1.0e300\n", "C4 (key 60) sounds at -9.000000e+300 cents, 0.000 Hz"},
        {"falling\n1\n-1.0e300\n", "C4 (key 60) sounds at 9.000000e+300 cents, too high for any frequency a number holds"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.scale);
        Scale scale;
        ScalaError error;
        // Both steps are fatal on failure, since the printer needs a retuning that was really
        // prepared.
        ASSERT_EQ(readScale(c.scale, scale, error), 0);
        Retuning retuning;
        ASSERT_EQ(prepareRetuning(scale, KeyboardMap{}, retuning, error), 0);
        EXPECT_EQ(onStandardError([&] { PrintReferencePitches(retuning); }),
                  "velkaresonyth-midi: " + c.c4 + "\nvelkaresonyth-midi: A4 (key 69) sounds at 6900.000 cents, 440.000 Hz\n");
    }
}

TEST(MidiDiagnostics, WriteTimesAsMinutesSecondsAndMilliseconds) {
    // 59999 and 60000 lie on either side of the carry into minutes. The last value is the largest
    // in 32 bits: 71582 minutes take 4294920000 ms and leave 47295, so minutes run on without
    // turning into hours.
    EXPECT_EQ(formatTime(0), "0:00.000");
    EXPECT_EQ(formatTime(59999), "0:59.999");
    EXPECT_EQ(formatTime(60000), "1:00.000");
    EXPECT_EQ(formatTime(4294967295), "71582:47.295");
}

}  // namespace

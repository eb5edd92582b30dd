// MIDI files built as bytes, read, timed, paired and written as note lists; and the damaged ones.
#include "midi_conversion.h"

namespace {

// The SMF inside a RIFF "RMID" file, behind a chunk of odd length and its pad byte.
Bytes riffWrapped(const Bytes& smf) {
    // The INFO chunk announces 3 bytes but takes up 4 after its length, because the closing 0 pads
    // it to an even size. A reader that moves on by the announced 3 alone would look for the next
    // tag one byte too early and miss "data".
    const Bytes info = text("INFO") + le32(3) + Bytes{1, 2, 3, 0};
    const Bytes data = text("data") + le32(static_cast<std::uint32_t>(smf.size())) + smf;
    // The RIFF length counts what follows it: the 4 bytes of "RMID", the 12 of the INFO chunk and
    // the whole data chunk with its own 8-byte head. A 35-byte SMF gives 4 + 12 + 43 = 59, in a
    // file of 67 bytes.
    return text("RIFF") + le32(static_cast<std::uint32_t>(4 + info.size() + data.size())) + text("RMID") + info + data;
}

// Nine bytes of events without End of Track, so that a case can put events before or after them,
// or leave the end out on purpose. At 480 ticks per quarter note and the default tempo the note
// lasts 500 ms.
const Bytes OneNote = on(0, 0, 60) + off(480, 0, 60);

// Works on its own copy and leaves the lengths written in the chunks as they were, so the result
// announces more bytes than it holds. The drop must not exceed the size, since the unsigned
// subtraction would wrap round to a huge length.
Bytes cut(Bytes bytes, std::size_t drop) {
    bytes.resize(bytes.size() - drop);
    return bytes;
}

// One row of the conversion table, filled by position. The defaults stand for a file read without
// warnings, leftovers or options, so a row spells out fields just as far as the last one that
// differs; a new field belongs at the end, or the existing rows shift.
struct FileCase {
    const char* name;
    Bytes file;
    std::string noteList;
    // Compared as a whole list, in order and with repeats. A row that leaves it empty therefore
    // also checks that the file raises no warning.
    std::vector<MidiWarningKind> warnings = {};
    // Note-offs that end nothing. With on, on, off, off on one key, the second on ends the first
    // note at tick 480, the first off ends the second note at 960, and the last off is left over:
    // 1.
    std::uint64_t orphans = 0;
    // Notes without a note-off of their own, which run to the last event in the file. An End of
    // Track in another track counts for that: at tick 1920 it makes the note 2000 ms long.
    std::uint64_t stillSounding = 0;
    // Counts the pedal going down, not its release, and is expected to be 0 where the pedal is
    // applied: 127 followed by 0 is one press.
    std::uint64_t pedalPresses = 0;
    // Passed to convert. The same events give a note of 500 ms without it and of 1000 ms with it,
    // as the note-off at tick 480 then waits for the pedal to come up at 960. The rows use 127 and
    // 100 as down, 10 and 0 as up.
    bool pedal = false;
    bool drums = false;
    // Notes left out for being on channel 10, which is channel 9 in the event bytes. Their time
    // still passes: the note after a dropped one of 480 ticks starts at 500 ms, not at 0.
    std::uint64_t drumsDropped = 0;
};

// Reduces the warnings to their kinds so that a row can state them briefly; whatever else a
// warning carries is not compared here.
std::vector<MidiWarningKind> warningKinds(const MidiFile& file) {
    std::vector<MidiWarningKind> kinds;
    for (const MidiWarning& w : file.warnings) kinds.push_back(w.kind);
    return kinds;
}

// Takes each row from bytes to the finished note list in one call, then checks the text together
// with the warnings and counts, so that an event skipped silently shows up even where the list
// comes out right.
TEST(MidiFile, ConvertsEachKindOfFileToItsNoteList) {
    // Times in the lists are milliseconds. A note over a tempo change adds up its parts: 480 ticks
    // at 500000 us and 480 at 250000 us make 500 + 250 = 750. Under SMPTE, frames times ticks
    // gives ticks per second: 25 x 40 = 1000, so a tick is 1 ms, while 30 x 80 = 2400 makes 2400
    // ticks one second.
    const FileCase cases[] = {
        {"no tempo event: 500000 us per quarter note",
         singleTrack(on(0, 0, 60) + off(480, 0, 60) + on(0, 0, 64) + off(240, 0, 64)), "0 60 500\n500 64 250\n"},
        {"a tempo change during a note",
         singleTrack(on(0, 0, 60) + tempo(480, 250000) + off(480, 0, 60) + on(0, 0, 62) + off(240, 0, 62)),
         "0 60 750\n750 62 125\n"},
        {"the tempo map in a track other than the first",
         header(1, 2, 480) + track(OneNote + endOfTrack()) + track(tempo(0, 1000000) + endOfTrack()), "0 60 1000\n"},
        {"SMPTE 25 frames of 40 ticks ignores a tempo event",
         header(0, 1, smpte(25, 40)) +
             track(tempo(0, 250000) + on(0, 0, 60) + off(1000, 0, 60) + on(500, 0, 62) + off(250, 0, 62) + endOfTrack()),
         "0 60 1000\n1500 62 250\n", {MidiWarningKind::TempoUnderSmpte}},
        {"SMPTE 30 frames of 80 ticks ignores a tempo event",
         header(0, 1, smpte(30, 80)) +
             track(tempo(0, 1000000) + on(0, 0, 60) + off(2400, 0, 60) + on(0, 0, 62) + off(1200, 0, 62) + endOfTrack()),
         "0 60 1000\n1000 62 500\n", {MidiWarningKind::TempoUnderSmpte}},
        {"a tempo of 0 is ignored: the tempo before it holds",
         singleTrack(tempo(0, 250000) + on(0, 0, 60) + tempo(480, 0) + off(480, 0, 60) + on(0, 0, 62) + off(480, 0, 62)),
         "0 60 500\n500 62 250\n", {MidiWarningKind::TempoZero}},
        {"pitch bends are not applied", singleTrack(on(0, 0, 60) + pitchBend(0, 0, 0x3FFF) + off(480, 0, 60)),
         "0 60 500\n", {MidiWarningKind::PitchBend}},
        {"running status", singleTrack(on(0, 0, 60) + running(0, 64, 80) + running(480, 60, 0) + running(0, 64, 0)),
         "0 60 500\n0 64 500\n"},
        {"running status after a meta event", singleTrack(on(0, 0, 60) + meta(0, 0x01, text("x")) + running(480, 60, 0)),
         "0 60 500\n", {MidiWarningKind::RunningStatusAfterMeta}},
        {"running status after a sysex event", singleTrack(on(0, 0, 60) + sysex(0, 3) + running(480, 60, 0)),
         "0 60 500\n", {MidiWarningKind::RunningStatusAfterMeta}},
        {"velocity 0 is a note-off", singleTrack(on(0, 0, 60) + on(480, 0, 60, 0)), "0 60 500\n"},
        {"off and on at the same tick", singleTrack(on(0, 0, 60) + off(480, 0, 60) + on(0, 0, 60) + off(480, 0, 60)),
         "0 60 500\n500 60 500\n"},
        {"on, on, off, off on one key",
         singleTrack(on(0, 0, 60) + on(480, 0, 60) + off(480, 0, 60) + off(480, 0, 60)), "0 60 500\n500 60 500\n", {}, 1},
        {"a note-off with nothing sounding", singleTrack(off(0, 0, 62) + OneNote), "0 60 500\n", {}, 1},
        {"an unterminated note ends at the last event of the whole file",
         header(1, 2, 480) + track(on(0, 0, 60) + on(0, 0, 64) + off(480, 0, 64) + endOfTrack()) +
             track(endOfTrack(1920)),
         "0 60 2000\n0 64 500\n", {}, 0, 1},
        {"all notes off ends the notes of its channel only",
         singleTrack(on(0, 0, 60) + on(0, 0, 64) + on(0, 1, 67) + controller(480, 0, 123, 0) + off(480, 0, 60) +
                     off(0, 0, 64) + off(0, 1, 67)),
         "0 60 500\n0 64 500\n0 67 1000\n", {}, 2},
        {"all sound off ends the notes of its channel",
         singleTrack(on(0, 2, 60) + controller(240, 2, 120, 0) + off(240, 2, 60)), "0 60 250\n", {}, 1},
        {"the pedal without --pedal is ignored and counted",
         singleTrack(on(0, 0, 60) + controller(240, 0, 64, 127) + off(240, 0, 60) + controller(480, 0, 64, 0) +
                     on(0, 0, 62) + off(480, 0, 62)),
         "0 60 500\n1000 62 500\n", {}, 0, 0, 1},
        {"--pedal holds a released note until the pedal is up",
         singleTrack(on(0, 0, 60) + controller(240, 0, 64, 127) + off(240, 0, 60) + controller(480, 0, 64, 0) +
                     on(0, 0, 62) + off(480, 0, 62)),
         "0 60 1000\n1000 62 500\n", {}, 0, 0, 0, true},
        {"--pedal: a key still down when the pedal comes up sounds on to its own note-off",
         singleTrack(controller(0, 0, 64, 127) + on(0, 0, 60) + on(0, 0, 64) + off(240, 0, 64) +
                     controller(240, 0, 64, 0) + off(480, 0, 60)),
         "0 60 1000\n0 64 500\n", {}, 0, 0, 0, true},
        {"--pedal: a key struck again under the pedal ends its held note",
         singleTrack(on(0, 0, 60) + controller(0, 0, 64, 100) + off(240, 0, 60) + on(240, 0, 60) + off(240, 0, 60) +
                     controller(240, 0, 64, 10)),
         "0 60 500\n500 60 500\n", {}, 0, 0, 0, true},
        {"channel 10 is left out", singleTrack(on(0, 9, 36) + off(480, 9, 36) + OneNote), "500 60 500\n", {}, 0, 0, 0,
         false, false, 1},
        {"--drums keeps channel 10", singleTrack(on(0, 9, 36) + off(480, 9, 36) + OneNote), "0 36 500\n500 60 500\n",
         {}, 0, 0, 0, false, true},
        {"an unknown chunk is skipped by its length",
         header(0, 1, 480) + chunk("XFIH", {1, 2, 3, 4, 5}) + track(OneNote + endOfTrack()), "0 60 500\n"},
        {"the RIFF RMID wrapper", riffWrapped(singleTrack(OneNote)), "0 60 500\n"},
        {"a header chunk of length 8",
         chunk("MThd", be16(0) + be16(1) + be16(480) + Bytes{0, 0}) + track(OneNote + endOfTrack()), "0 60 500\n"},
        {"a 200-byte sysex is skipped by its length", singleTrack(sysex(0, 200) + OneNote), "0 60 500\n"},
        {"format 2 takes its first sequence",
         header(2, 2, 480) + track(OneNote + endOfTrack()) + track(on(0, 0, 62) + off(480, 0, 62) + endOfTrack()),
         "0 60 500\n", {MidiWarningKind::FirstSequenceOnly}},
        {"a track without End of Track", header(0, 1, 480) + track(OneNote), "0 60 500\n", {MidiWarningKind::NoEndOfTrack}},
        {"fewer tracks than the header announces", header(1, 3, 480) + track(OneNote + endOfTrack()), "0 60 500\n",
         {MidiWarningKind::TrackCountDiffers}},
        {"more tracks than the header announces are read too",
         header(1, 1, 480) + track(OneNote + endOfTrack()) + chunk("XFIH", {1}) +
             track(on(0, 1, 64) + off(240, 1, 64) + endOfTrack()),
         "0 60 500\n0 64 250\n", {MidiWarningKind::TrackCountDiffers}},
        {"bytes after the last track that make no chunk are passed over",
         header(0, 1, 480) + track(OneNote + endOfTrack()) + text("XFIH") + be32(100) + Bytes{0, 0}, "0 60 500\n"},
        {"a track chunk after those announced that runs past the end is dropped, and said to be",
         header(0, 1, 480) + track(OneNote + endOfTrack()) + text("MTrk") + be32(100) + Bytes{0, 0}, "0 60 500\n",
         {MidiWarningKind::TrackChunkCut}},
        {"fewer than 8 bytes where an announced track would begin are passed over",
         header(1, 2, 480) + track(OneNote + endOfTrack()) + text("MTrk") + Bytes{0, 0, 0}, "0 60 500\n",
         {MidiWarningKind::TrackCountDiffers}},
        {"format 2 with more sequences than announced counts them all",
         header(2, 1, 480) + track(OneNote + endOfTrack()) + track(on(0, 0, 62) + off(480, 0, 62) + endOfTrack()),
         "0 60 500\n", {MidiWarningKind::FirstSequenceOnly, MidiWarningKind::TrackCountDiffers}},
        {"bytes after End of Track are not read", header(0, 1, 480) + track(OneNote + endOfTrack() + Bytes{0xF4, 0xF4}),
         "0 60 500\n"},
        {"a sysex longer than its track ends the track there, the notes before it kept",
         header(0, 1, 480) + track(OneNote + Bytes{0x00, 0xF0, 0x10, 1, 2}), "0 60 500\n",
         {MidiWarningKind::SysexCutShort, MidiWarningKind::NoEndOfTrack}},
        {"a file cut inside a sysex keeps what its last track holds before it",
         cut(singleTrack(OneNote + sysex(0, 400) + on(0, 0, 64) + off(480, 0, 64)), 300), "0 60 500\n",
         {MidiWarningKind::SysexCutShort, MidiWarningKind::NoEndOfTrack}},
        {"and a file cut inside a length keeps it too",
         cut(singleTrack(OneNote + sysex(0, 400)), 406), "0 60 500\n",
         {MidiWarningKind::SysexCutShort, MidiWarningKind::NoEndOfTrack}},
    };
    for (const FileCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Made anew for each row, so that one row's drums setting cannot reach the next.
        Selection selection;
        selection.drums = c.drums;
        const Conversion result = convert(c.file, selection, c.pedal);
        // The other results mean nothing if reading failed, so this ends the whole test, later
        // rows included. The message gives the fault as a number with its offset, enough to find
        // the byte.
        ASSERT_EQ(result.read, 0) << static_cast<int>(result.error.fault) << " at " << result.error.offset;
        EXPECT_EQ(result.noteList, c.noteList);
        EXPECT_EQ(warningKinds(result.file), c.warnings);
        EXPECT_EQ(result.pairing.orphanNoteOffs, c.orphans);
        EXPECT_EQ(result.pairing.stillSounding, c.stillSounding);
        EXPECT_EQ(result.pairing.pedalPresses, c.pedalPresses);
        EXPECT_EQ(result.selected.dropped[DroppedDrums], c.drumsDropped);
    }
}

// Calls the reader directly, without pairing or selection, to check what it keeps about the file
// itself.
TEST(MidiFile, KeepsTrackNamesAndFormat) {
    MidiFile file;
    MidiError error;
    // The first track has two names, and the earlier one must win. In the second, the note ends at
    // tick 480 and End of Track comes 100 ticks later, so the last tick is 580: the end event
    // counts, not just the notes.
    const Bytes bytes = header(1, 2, 96) + track(trackName("Tempo") + trackName("ignored") + endOfTrack()) +
                        track(trackName("Bass") + OneNote + endOfTrack(100));
    ASSERT_EQ(readMidiFile(bytes, file, error), 0);
    EXPECT_EQ(file.format, 1);
    EXPECT_EQ(file.timebase.ticksPerQuarter, 96);
    // Must stop the test on a wrong count, because the lines below index both tracks.
    ASSERT_EQ(file.tracks.size(), 2u);
    EXPECT_EQ(file.tracks[0].name, "Tempo");
    EXPECT_EQ(file.tracks[1].name, "Bass");
    EXPECT_EQ(file.tracks[1].lastTick, 580u);
}

struct DamagedCase {
    const char* name;
    Bytes file;
    // Tells near misses apart: three plain numbers on the first line that is not blank make a note
    // list, while two numbers, or a third field such as "500ms", are merely not MIDI.
    MidiFault fault;
    // Counted in bytes from the start of the file. It points at the field or byte at fault where
    // there is one, such as a chunk's length, but at the start of the event, its delta time, when
    // the event runs past its track.
    std::size_t offset;
    // The offending number as read, such as a length, a format or a status byte. It stays 0 for
    // faults that have none to report, and that 0 is checked too.
    std::uint64_t value = 0;
};

TEST(MidiFile, RefusesDamagedFilesWithTheOffsetOfTheFault) {
    const Bytes h = header(0, 1, 480);  // 14 bytes: the first track's tag at 14, length at 18, events at 22
    // The truncated file announces 13 bytes of events at offset 18, but losing 3 leaves 10. In the
    // last row, delta time, status and key take up 22 to 24, so the bad velocity is at 25. A cut
    // inside a note is refused, unlike the cut inside a sysex in the table of good files, which
    // keeps the notes before it.
    const DamagedCase cases[] = {
        {"an empty file", {}, MidiFault::NotMidi, 0},
        {"a note list", text("0 60 500\n"), MidiFault::NoteListText, 0},
        {"a note list after blank lines, in cents", text("\r\n\t+1.5 -6900.25 7."), MidiFault::NoteListText, 0},
        {"text with a header line", text("onset note duration\n0 60 500\n"), MidiFault::NotMidi, 0},
        {"two numbers", text("0 60\n"), MidiFault::NotMidi, 0},
        {"a third field that is no number", text("0 60 500ms\n"), MidiFault::NotMidi, 0},
        {"a WAV file", text("RIFF") + le32(4) + text("WAVE"), MidiFault::WavFile, 0},
        {"a WAV file whose size is wrong", text("RIFF") + le32(100) + text("WAVEfmt "), MidiFault::WavFile, 0},
        {"a RIFF file that is neither", text("RIFF") + le32(4) + text("AVI "), MidiFault::NotMidi, 8},
        {"a RIFF RMID without data", text("RIFF") + le32(4) + text("RMID"), MidiFault::RiffWithoutData, 12},
        {"a RIFF size past the end", text("RIFF") + le32(100) + text("RMID"), MidiFault::ChunkPastEnd, 4, 100},
        {"a truncated file", cut(singleTrack(OneNote), 3), MidiFault::ChunkPastEnd, 18, 13},
        {"a file cut inside its header chunk's header", text("MThd") + Bytes{0, 0}, MidiFault::ChunkHeaderCut, 0},
        {"a header chunk of 4 bytes", chunk("MThd", be16(0) + be16(1)), MidiFault::ShortHeader, 4, 4},
        {"format 3", header(3, 1, 480), MidiFault::UnknownFormat, 8, 3},
        {"0 ticks per quarter note", header(0, 1, 0), MidiFault::ZeroDivision, 12},
        {"SMPTE at 28 frames per second", header(0, 1, smpte(28, 40)), MidiFault::UnknownFrameRate, 12, 28},
        {"SMPTE with 0 ticks per frame", header(0, 1, smpte(25, 0)), MidiFault::ZeroDivision, 12},
        {"a delta time of 5 bytes", h + track({0x81, 0x81, 0x81, 0x81, 0x01, 0x90, 60, 80}), MidiFault::LongNumber, 22},
        {"a note event cut by its track's end", h + track({0x00, 0x90, 60}), MidiFault::EventPastEnd, 22},
        {"a meta event longer than its track", h + track({0x00, 0xFF, 0x01, 0x05, 'a'}), MidiFault::EventPastEnd, 22},
        {"a file cut inside a note of its last track", cut(singleTrack(OneNote + sysex(0, 5) + OneNote), 6),
         MidiFault::ChunkPastEnd, 18, 30},
        {"a data byte with no status before it", h + track({0x00, 0x3C, 0x40}), MidiFault::NoRunningStatus, 23, 0x3C},
        {"a system status byte", h + track({0x00, 0xF4}), MidiFault::UnknownStatus, 23, 0xF4},
        {"a data byte with its high bit set", h + track({0x00, 0x90, 0x3C, 0x90}), MidiFault::HighDataByte, 25, 0x90},
    };
    for (const DamagedCase& c : cases) {
        SCOPED_TRACE(c.name);
        const Conversion result = convert(c.file);
        // A row that is read without error has no fault to compare, so the test ends here instead
        // of checking an error that was not set.
        ASSERT_EQ(result.read, -1);
        EXPECT_EQ(result.error.fault, c.fault);
        EXPECT_EQ(result.error.offset, c.offset);
        EXPECT_EQ(result.error.value, c.value);
    }
}

}  // namespace

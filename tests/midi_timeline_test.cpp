// Ticks to microseconds through the tempo map, and the order of events merged from tracks.
#include "midi_conversion.h"

namespace {

constexpr std::uint32_t LongestDelta = 0x0FFFFFFF;  // four bytes of variable-length number

Bytes repeatedDeltas(int count, std::uint32_t delta) {
    Bytes events;
    for (int i = 0; i < count; ++i) events = events + meta(delta, 0x01, text("x"));
    return events;
}

struct TimeCase {
    const char* name;
    Bytes file;
    std::vector<std::uint64_t> timesUs;  // of the kept events, in order, then the end of the file
};

TEST(MidiTimeline, TurnsTicksIntoMicrosecondsRoundedOnce) {
    const TimeCase cases[] = {
        {"default tempo: 1041.67 us per tick", singleTrack(on(1, 0, 60) + off(479, 0, 60)), {1042, 500000, 500000}},
        {"segments summed exactly, rounded once: 1041.66875 + 1041.66667 is 2083",
         singleTrack(tempo(0, 500001) + tempo(1, 500000) + on(1, 0, 60)), {0, 1042, 2083, 2083}},
        {"half a microsecond rounds up", header(0, 1, 2) + track(tempo(0, 1) + on(1, 0, 60) + off(2, 0, 60) + endOfTrack()),
         {0, 1, 2, 2}},
        {"SMPTE 29.97 frames of 4 ticks: 8341.67 us per tick",
         header(0, 1, smpte(29, 4)) + track(on(1, 0, 60) + off(11, 0, 60) + endOfTrack()), {8342, 100100, 100100}},
        {"SMPTE 24 frames of 1 tick", header(0, 1, smpte(24, 1)) + track(on(1, 0, 60) + endOfTrack(23)),
         {41667, 1000000}},
        {"the longest deltas, without wrapping",
         header(0, 1, 1) + track(tempo(0, 0xFFFFFF) + repeatedDeltas(64, LongestDelta) + on(0, 0, 60) + endOfTrack()),
         {0, 288230357898100800u, 288230357898100800u}},
        {"times beyond 2^62 us stop there",
         header(0, 1, 1) + track(tempo(0, 0xFFFFFF) + repeatedDeltas(1100, LongestDelta) + on(0, 0, 60) + endOfTrack()),
         {0, std::uint64_t{1} << 62, std::uint64_t{1} << 62}},
    };
    for (const TimeCase& c : cases) {
        SCOPED_TRACE(c.name);
        const Conversion result = convert(c.file);
        ASSERT_EQ(result.read, 0);
        std::vector<std::uint64_t> times;
        for (const TimedEvent& event : result.events) times.push_back(event.timeUs);
        times.push_back(result.endUs);
        EXPECT_EQ(times, c.timesUs);
    }
}

TEST(MidiTimeline, TakesOneTicksEventsByTrackNumberThenInFileOrder) {
    // Track 1 lets key 60 go at tick 480 and track 2 strikes it there: two notes. The other way
    // round the strike comes first, and the note-off ends the new note at once.
    const Bytes offFirst = header(1, 2, 480) + track(on(0, 0, 60) + off(480, 0, 60) + endOfTrack()) +
                           track(on(480, 0, 60) + off(480, 0, 60) + endOfTrack());
    const Bytes onFirst = header(1, 2, 480) + track(on(0, 0, 60) + on(480, 0, 60) + endOfTrack()) +
                          track(off(480, 0, 60) + off(480, 0, 60) + endOfTrack());
    const Conversion twoNotes = convert(offFirst);
    EXPECT_EQ(twoNotes.noteList, "0 60 500\n500 60 500\n");
    const Conversion oneNote = convert(onFirst);
    EXPECT_EQ(oneNote.noteList, "0 60 500\n");
    EXPECT_EQ(oneNote.selected.dropped[DroppedShorterThan1Ms], 1u);
    EXPECT_EQ(oneNote.pairing.orphanNoteOffs, 1u);
}

TEST(MidiTimeline, AppliesATempoFromAnyTrackToAllOfThem) {
    // The tempo of track 3 at tick 960 halves the speed of the notes in tracks 1 and 2 after it.
    const Bytes file = header(1, 3, 480) + track(on(0, 0, 60) + off(1920, 0, 60) + endOfTrack()) +
                       track(on(960, 1, 64) + off(480, 1, 64) + endOfTrack()) + track(tempo(960, 1000000) + endOfTrack());
    EXPECT_EQ(convert(file).noteList, "0 60 3000\n1000 64 1000\n");
}

}  // namespace

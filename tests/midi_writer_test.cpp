// Standard MIDI Files as the companion writes them, read back by its own reader.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <vector>

#include "midi/midi_file.h"
#include "midi/midi_writer.h"
#include "midi/retuned_file.h"
#include "midi/track_events.h"

namespace {

std::vector<std::uint64_t> channelEventTicks(const MidiFile& file) {
    std::vector<std::uint64_t> ticks;
    TrackReading reading = startTrackReading(file.bytes, file.tracks.at(0));
    TrackEvent event;
    MidiError error;
    while (readTrackEvent(reading, event, error) > 0) {
        if (event.type == TrackEventType::Channel) ticks.push_back(event.tick);
    }
    return ticks;
}

// Events left out of a track can leave a gap wider than a delta time holds; the gap is carried
// across, every event keeps its tick and the file reads back.
TEST(MidiWriter, GapsWiderThanADeltaKeepEveryTick) {
    const std::uint64_t largestDelta = 0x0FFFFFFF;
    const std::vector<std::uint64_t> ticks{0, largestDelta, 3 * largestDelta + 5, 3 * largestDelta + 5, 7 * largestDelta};
    TrackWriting track;
    const std::uint8_t noteOn[] = {0x90, 60, 100};
    for (const std::uint64_t tick : ticks) writeEvent(track, tick, noteOn);
    endTrack(track, ticks.back());
    const std::vector<TrackWriting> tracks{track};
    const std::vector<std::uint8_t> bytes = standardMidiFile(0, Timebase{false, 96, 0, 0}, tracks);  // the file's tracks lie in it
    MidiFile file;
    MidiError error;
    ASSERT_EQ(readMidiFile(bytes, file, error), 0);
    EXPECT_EQ(channelEventTicks(file), ticks);
}

// A file whose header announces no track and holds none is retuned into a file of no tracks.
TEST(MidiWriter, AFileOfNoTracksRetunesToOneThatReadsBack) {
    const std::vector<std::uint8_t> header{'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 1, 0, 0, 0, 96};
    MidiFile file;
    MidiError error;
    ASSERT_EQ(readMidiFile(header, file, error), 0);
    KeyPitches pitches{};
    for (std::size_t key = 0; key < pitches.size(); ++key) pitches[key] = 100.0 * static_cast<double>(key);
    for (const std::vector<std::uint8_t>& bytes : {retuneByMts(file, pitches, "equal").bytes, retuneByBends(file, pitches).bytes}) {
        MidiFile written;
        ASSERT_EQ(readMidiFile(bytes, written, error), 0);
        EXPECT_TRUE(written.tracks.empty());
    }
}

// A track cut inside a system-exclusive message keeps its notes; what is left of the message is
// not copied, so the retuned file reads back whole.
TEST(MidiWriter, AMessageCutByTheFilesEndIsLeftOutOfTheRetunedFile) {
    const std::vector<std::uint8_t> cut{'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0, 0, 1, 0x01, 0xE0,
                                        'M', 'T', 'r', 'k', 0, 0, 0x04, 0x23,
                                        0x00, 0x90, 60, 80, 0x81, 0x4D, 0x90, 60, 0, 0x00, 0xF7};
    MidiFile file;
    MidiError error;
    ASSERT_EQ(readMidiFile(cut, file, error), 0);
    KeyPitches pitches{};
    for (std::size_t key = 0; key < pitches.size(); ++key) pitches[key] = 100.0 * static_cast<double>(key) + 5.0;
    for (const std::vector<std::uint8_t>& bytes : {retuneByMts(file, pitches, "shifted").bytes, retuneByBends(file, pitches).bytes}) {
        MidiFile written;
        ASSERT_EQ(readMidiFile(bytes, written, error), 0);
        ASSERT_EQ(written.tracks.size(), 1u);
        std::size_t notesOn = 0;
        TrackReading reading = startTrackReading(written.bytes, written.tracks[0]);
        TrackEvent event;
        while (readTrackEvent(reading, event, error) > 0) {
            notesOn += event.type == TrackEventType::Channel && (event.status & 0xF0) == 0x90 && event.data[1] > 0;
            EXPECT_FALSE(event.cut);
        }
        EXPECT_EQ(notesOn, 1u);
    }
}

}  // namespace

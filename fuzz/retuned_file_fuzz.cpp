// Retuning arbitrary MIDI files: what is written reads back as a MIDI file with every note-on and
// drum event of the input, no note moved to the drums' channel.
#include <cmath>
#include <cstdlib>
#include <vector>

#include "midi/midi_file.h"
#include "midi/retuned_file.h"
#include "midi/track_events.h"

namespace {

void require(bool holds) {
    if (!holds) std::abort();
}

struct Counts {
    std::uint64_t notesOn = 0;      // of channels other than 10
    std::uint64_t drumEvents = 0;
    std::uint64_t notesOnDrums = 0;
};

Counts countEvents(const MidiFile& file) {
    Counts counts;
    for (const MidiTrack& track : file.tracks) {
        TrackReading reading = startTrackReading(file.bytes, track);
        TrackEvent event;
        MidiError ignored;
        while (readTrackEvent(reading, event, ignored) > 0) {
            if (event.type != TrackEventType::Channel) continue;
            const bool drums = (event.status & 0x0F) == DrumChannel;
            const bool noteOn = (event.status & 0xF0) == 0x90 && event.data[1] > 0;
            counts.drumEvents += drums ? 1 : 0;
            counts.notesOnDrums += drums && noteOn ? 1 : 0;
            counts.notesOn += !drums && noteOn ? 1 : 0;
        }
    }
    return counts;
}

// Keys a quarter-comma meantone and a mapping that leaves every fifth key out and sends the
// highest far beyond the bend range: the moved and the unmapped keys are walked too.
KeyPitches fuzzPitches() {
    KeyPitches pitches{};
    for (std::size_t key = 0; key < pitches.size(); ++key) {
        const double meantone = 100.0 * static_cast<double>(key) + 3.422 * static_cast<double>((key * 7) % 12) - 20.0;
        pitches[key] = key % 5 == 4 ? NAN : key > 120 ? meantone + 700.0 : meantone;
    }
    return pitches;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    MidiFile file;
    MidiError error;
    if (size > (std::size_t{1} << 20) || readMidiFile({data, size}, file, error) != 0) return 0;
    const Counts before = countEvents(file);
    const KeyPitches pitches = fuzzPitches();
    const BendRetuning bends = retuneByBends(file, pitches);
    const MtsRetuning mts = retuneByMts(file, pitches, "fuzz");
    for (const std::vector<std::uint8_t>* bytes : {&bends.bytes, &mts.bytes}) {
        MidiFile written;
        require(readMidiFile(*bytes, written, error) == 0);
        require(written.tracks.size() == file.tracks.size());
        const Counts after = countEvents(written);
        require(after.notesOn == before.notesOn && after.drumEvents == before.drumEvents);
    }
    require(bends.retunedNotes == before.notesOn);
    return 0;
}

// The MIDI reader and every pass after it on arbitrary bytes; the note list must read back unchanged.
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "midi/midi.h"
#include "notes/note_list.h"
#include "numeric/conversions.h"

namespace {

void require(bool holds) {
    if (!holds) std::abort();
}

void checkTimeline(const MidiFile& file, const Timeline& timeline) {
    for (std::size_t i = 0; i < timeline.events.size(); ++i) {
        const TimedEvent& event = timeline.events[i];
        require(event.track < file.tracks.size() && event.channel < MidiChannels && event.number < 128);
        require(event.timeUs <= timeline.endUs);
        require(i == 0 || timeline.events[i - 1].timeUs <= event.timeUs);
    }
}

void checkPairing(const MidiFile& file, const Timeline& timeline, const Pairing& pairing) {
    for (const PairedNote& note : pairing.notes) {
        require(note.startUs <= note.endUs && note.endUs <= timeline.endUs);
        require(note.track < file.tracks.size() && note.channel < MidiChannels && note.key < 128);
    }
}

// Sorted, audible, within 32-bit milliseconds, and read back by the synthesiser exactly as written.
void checkNoteList(const SelectedNotes& selected) {
    const std::vector<OutputNote>& notes = selected.notes;
    for (std::size_t i = 0; i < notes.size(); ++i) {
        require(notes[i].durationMs > 0 && std::uint64_t{notes[i].onsetMs} + notes[i].durationMs <= 0xFFFFFFFFull);
        require(notes[i].pitch >= 0.0 && notes[i].pitch <= 127.0 && notes[i].channel != DrumChannel);
        require(i == 0 || notes[i - 1].onsetMs <= notes[i].onsetMs);
    }
    std::string text = formatNoteList(notes, false);
    std::FILE* stream = fmemopen(text.data(), text.size(), "r");
    const NoteList list = readNoteList(stream, 1.0f).list;
    if (stream != nullptr) std::fclose(stream);
    require(notes.empty() ? !hasSoundingLength(list) : hasSoundingLength(list));
    require(list.notes.size() == std::min<std::size_t>(notes.size(), DefaultNoteCapacity));
    for (std::size_t i = 0; i < list.notes.size(); ++i) {
        const NoteEvent& got = list.notes[i];
        const OutputNote& sent = notes[i];
        // The synthesiser holds times in single precision: exact up to 2^24 ms, rounded beyond.
        require(got.onset == truncateToUint32(static_cast<float>(sent.onsetMs)));
        require(got.duration == truncateToUint32(static_cast<float>(sent.durationMs)));
        require(got.note == static_cast<float>(sent.pitch) && got.channel == (sent.right ? 1 : 0));
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    MidiFile file;
    MidiError error;
    if (readMidiFile({data, size}, file, error) != 0) {
        require(error.offset <= size);
        return 0;
    }
    const Timeline timeline = buildTimeline(file);
    checkTimeline(file, timeline);
    Selection selection;
    selection.rightChannels = 0x00F0;
    for (const bool pedal : {false, true}) {
        const Pairing pairing = pairNotes(timeline, pedal);
        checkPairing(file, timeline, pairing);
        checkNoteList(selectNotes(pairing.notes, selection));
    }
    return 0;
}

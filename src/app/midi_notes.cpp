// The MIDI file read, paired and chosen by the MIDI library, its notes laid out as a note list.
#include "app/midi_notes.h"

#include <algorithm>

#include "conversion/conversion_text.h"
#include "conversion/note_list_text.h"
#include "midi/midi_file.h"
#include "midi/note_pairing.h"
#include "midi/note_selection.h"

namespace {

template <typename Lines>
void append(std::vector<std::string>& to, const Lines& lines) {
    to.insert(to.end(), lines.begin(), lines.end());
}

// (v / 127)², the curve of 40·log10(v / 127) dB.
double velocityStrength(std::uint8_t velocity) {
    const double v = velocity / 127.0;
    return v * v;
}

// As the conversion writes the note: its key, or its cents where the file tunes it. A bent note
// keeps its key, so that the temperament tunes it before the bend.
NoteEvent noteEventOf(const OutputNote& note) {
    NoteEvent event{};
    event.onset = note.onsetMs;
    event.duration = note.durationMs;
    event.note = note.fileTuned ? static_cast<float>(note.pitch) : static_cast<float>(note.key);
    event.channel = note.right ? 1 : 0;
    return event;
}

NoteVoicing voicingOf(const OutputNote& note, bool velocity) {
    return {velocity ? velocityStrength(note.velocity) : 1.0, note.fileTuned ? 0.0 : note.bendCents, note.fileTuned,
            note.fileTuned ? note.pitch : 0.0};
}

// The note's line in the companion's note list, where the reading of a scaled time stops.
std::string lineOf(const OutputNote& note) {
    std::string line = formatNoteList({&note, 1});
    line.pop_back();
    return line.substr(0, EndTextBytes);
}

// The notes in the order the conversion writes them, their times scaled by the tempo as the
// note-list reader scales them; a time that leaves 32 bits ends the list there, as it would end
// the reading.
NoteReading layOut(const std::vector<OutputNote>& notes, const Settings& settings) {
    NoteReading reading;
    NoteList& list = reading.list;
    list.notes.reserve(notes.size());
    list.voicing.reserve(notes.size());
    reading.trace.end = ReadingEnd::WhiteSpaceOnly;
    for (std::size_t i = 0; i < notes.size(); ++i) {
        NoteEvent event = noteEventOf(notes[i]);
        if (!scaleByTempo(event.onset, settings.tempo, event.onset) ||
            !scaleByTempo(event.duration, settings.tempo, event.duration) ||
            std::uint64_t{event.onset} + event.duration > LargestNoteEndMs) {
            reading.trace.end = ReadingEnd::TimeRefused;
            reading.trace.endLine = static_cast<std::uint32_t>(i + 1);
            reading.trace.endText = lineOf(notes[i]);
            break;
        }
        if (event.channel == 1) list.channelCount = 2;
        list.endTime = std::max(list.endTime, std::uint64_t{event.onset} + event.duration);
        list.notes.push_back(event);
        list.voicing.push_back(voicingOf(notes[i], settings.velocity));
        reading.trace.noteLines.push_back(static_cast<std::uint32_t>(i + 1));
    }
    return reading;
}

}  // namespace

MidiReading readMidiNotes(std::span<const std::uint8_t> bytes, const char* path, const Settings& settings) {
    MidiReading midi;
    const std::string name = quotedPath(path);
    MidiFile file;
    MidiError error;
    if (readMidiFile(bytes, file, error) != 0) {
        midi.refusal.push_back(midiFaultText(name, error));
        return midi;
    }
    Selection selection;
    MissingTrack missing;
    if (selectionFromChoices(settings.midi, file.tracks.size(), selection, missing) != 0) {
        midi.refusal = missingTrackLines(missing.option, missing.number, file.tracks.size(), "velkaresonyth-midi --list");
        return midi;
    }
    append(midi.warnings, midiWarningLines(name, file, selection.fileTuning));
    // Without --max-notes the file's own notes, up to the most any list holds.
    const std::size_t capacity = settings.noteCapacityGiven ? settings.noteCapacity : LargestNoteCapacity;
    NotePairing pairing = startPairing(file, settings.midi.pedal);
    const SelectedNotes selected = selectNotes(pairing, selection, capacity);
    append(midi.warnings, pairingWarningLines(pairing.counts, pairing.endUs));
    if (selection.fileTuning) append(midi.warnings, tuningMessageLines(name, pairing.tuning));
    if (selected.total > capacity) {
        midi.refusal = midi.warnings;
        append(midi.refusal, limitAdviceLines(selected, adviseOnLimit(selected, selection.fromUs, capacity), capacity,
                                              {"", false}));
        return midi;
    }
    const std::vector<std::string> selectionSaid = selectionLines(selected);
    if (selected.notes.empty()) {
        midi.refusal = midi.warnings;
        append(midi.refusal, selectionSaid);
        return midi;
    }
    append(midi.warnings, selectionSaid);
    append(midi.warnings, bendLines(selected, false));
    if (std::string notice = fileTunedNotice(selected); !notice.empty()) midi.notices.push_back(std::move(notice));
    midi.reading = layOut(selected.notes, settings);
    return midi;
}

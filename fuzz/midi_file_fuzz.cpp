// The MIDI reader and every pass after it on arbitrary bytes, its bends and tuning messages with
// them; the note list must read back unchanged.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "conversion/note_list_text.h"
#include "midi/midi_file.h"
#include "midi/note_pairing.h"
#include "midi/note_selection.h"
#include "midi/timeline.h"
#include "notes/note_list.h"
#include "numeric/conversions.h"

namespace {

constexpr std::size_t SmallCapacity = 7;  // a capacity that many inputs pass, so that the keeping is tried
// Beyond this many notes the whole list is not gathered for comparison: what the product keeps
// must stay small for inputs of megabytes, and so must what the target keeps.
constexpr std::size_t MostNotesCompared = 100000;

void require(bool holds) {
    if (!holds) std::abort();
}

void checkTimeline(const MidiFile& file) {
    TimelineWalk walk = startTimeline(file);
    TimedEvent event{};
    std::uint64_t latestUs = 0;
    while (nextTimedEvent(walk, event)) {
        require(event.track < file.tracks.size() && event.channel < MidiChannels && event.number < 128);
        require(latestUs <= event.timeUs);
        latestUs = event.timeUs;
    }
    require(latestUs <= timelineEndUs(walk));
}

// Every note as the pairing hands it on, in the order the notes started; false for too many.
bool pairAll(const MidiFile& file, bool pedal, std::vector<PairedNote>& notes, std::uint64_t& endUs) {
    NotePairing pairing = startPairing(file, pedal);
    PairedNote note{};
    while (nextPairedNote(pairing, note)) {
        if (notes.size() == MostNotesCompared) return false;
        notes.push_back(note);
    }
    endUs = pairing.endUs;
    require(pairing.ended.capacity() == std::size_t{MidiChannels} * 128);  // never more than one per slot
    std::sort(notes.begin(), notes.end(), [](const PairedNote& a, const PairedNote& b) { return a.sequence < b.sequence; });
    return true;
}

// The widest bend: 8191 steps of a range of 127 semitones and 127 cents, each a 8192nd of it.
constexpr double WidestBendCents = 8192.0 * (127 * 100 + 127) / 8192.0;
// Semitone 127 and a fraction below the next, or key 127 raised by less than 100 cents; key 0 may
// be lowered by 100.
constexpr double HighestTuningCents = 12800.0;

void checkPairing(const MidiFile& file, const std::vector<PairedNote>& notes, std::uint64_t endUs) {
    for (std::size_t i = 0; i < notes.size(); ++i) {
        const PairedNote& note = notes[i];
        require(note.sequence == i && note.startUs <= note.endUs && note.endUs <= endUs);
        require(note.track < file.tracks.size() && note.channel < MidiChannels && note.key < 128);
        require(note.velocity >= 1 && note.velocity <= 127);
        require(std::fabs(note.bendCents) <= WidestBendCents);
        require(!note.fileTuned || (note.fileCents >= -100.0 && note.fileCents < HighestTuningCents));
    }
}

// Every tuning message warned of is one that the file holds, at its 0xF0 byte.
void checkTuningWarnings(const MidiFile& file, const FileTuning& tuning) {
    for (const TuningMessageWarning& warning : tuning.warnings) {
        require(warning.offset < file.bytes.size() && file.bytes[warning.offset] == 0xF0 && warning.count >= 1);
    }
}

// What the driver keeps while the notes stream by is the start of what all of them give, sorted whole.
void checkKeeping(const SelectedNotes& kept, const SelectedNotes& whole, std::size_t capacity) {
    require(kept.total == whole.total && kept.dropped == whole.dropped && kept.perTrack == whole.perTrack);
    require(kept.notes.size() == std::min<std::uint64_t>(whole.total, capacity + 1));
    for (std::size_t i = 0; i < kept.notes.size(); ++i) {
        require(kept.notes[i].sequence == whole.notes[i].sequence && kept.notes[i].onsetMs == whole.notes[i].onsetMs);
    }
}

// A key as itself, cents as their three decimals read back.
float writtenValue(const OutputNote& note) {
    if (!note.inCents) return static_cast<float>(note.pitch);
    char text[64];
    std::snprintf(text, sizeof text, "%.3f", note.pitch);
    return std::strtof(text, nullptr);
}

// Sorted, audible, within 32-bit milliseconds, and read back by the synthesiser exactly as written.
void checkNoteList(const SelectedNotes& selected) {
    const std::vector<OutputNote>& notes = selected.notes;
    for (std::size_t i = 0; i < notes.size(); ++i) {
        require(notes[i].durationMs > 0 && std::uint64_t{notes[i].onsetMs} + notes[i].durationMs <= 0xFFFFFFFFull);
        const double pitch = notes[i].pitch;
        require(notes[i].inCents ? pitch >= FirstCentsValue && pitch < CentsPrecisionLimit : pitch >= 0.0 && pitch <= 127.0);
        require(notes[i].channel != DrumChannel);
        require(notes[i].inCents == (notes[i].fileTuned || notes[i].bendCents != 0.0));
        require(i == 0 || notes[i - 1].onsetMs <= notes[i].onsetMs);
    }
    std::string text = formatNoteList(notes);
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
        require(got.note == writtenValue(sent) && got.channel == (sent.right ? 1 : 0));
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
    require(file.tracks.size() <= MaxTracks);
    checkTimeline(file);
    Selection selection;
    selection.rightChannels = 0x00F0;
    // The file's own tuning followed and left out, the pedal held and ignored.
    Selection keysAlone = selection;
    keysAlone.fileTuning = false;
    NotePairing untuned = startPairing(file, false);
    for (const OutputNote& note : selectNotes(untuned, keysAlone, DefaultNoteCapacity).notes) require(!note.inCents);
    checkTuningWarnings(file, untuned.tuning);
    for (const bool pedal : {false, true}) {
        std::uint64_t endUs = 0;
        std::vector<PairedNote> notes;
        const bool compared = pairAll(file, pedal, notes, endUs);
        if (compared) checkPairing(file, notes, endUs);
        const SelectedNotes whole = selectNotes(notes, selection, notes.size());
        for (const std::size_t capacity : {SmallCapacity, DefaultNoteCapacity}) {
            NotePairing pairing = startPairing(file, pedal);
            SelectedNotes kept = selectNotes(pairing, selection, capacity);
            require(kept.notes.size() <= capacity + 1);
            if (compared) checkKeeping(kept, whole, capacity);
            if (kept.notes.size() > capacity) kept.notes.resize(capacity);
            if (capacity == DefaultNoteCapacity) checkNoteList(kept);
        }
    }
    return 0;
}

// The user's choices applied to the paired notes: tracks, channels, window, transposition, pitch.
#include <algorithm>

#include "midi/midi.h"
#include "notes/note_list_contract.h"
#include "scala/scala.h"

namespace {


std::uint64_t roundToMs(std::uint64_t us) { return (us + 500) / 1000; }

bool dropAs(DropReason& reason, DropReason why) {
    reason = why;
    return false;
}

bool kept(const std::vector<bool>& chosen, std::uint16_t track) {
    return chosen.empty() || (track < chosen.size() && chosen[track]);
}

bool routedRight(const PairedNote& note, const Selection& selection) {
    const bool byTrack = note.track < selection.rightTracks.size() && selection.rightTracks[note.track];
    return byTrack || (selection.rightChannels >> note.channel & 1u) != 0;
}

bool outsideWindow(const PairedNote& note, const Selection& selection) {
    return note.startUs >= selection.toUs || (note.endUs <= selection.fromUs && note.startUs < selection.fromUs);
}

// Onset and duration of the part inside the window, shifted so that the window starts at 0.
void placeInWindow(const PairedNote& note, const Selection& selection, std::uint64_t& onsetMs,
                   std::uint64_t& endMs) {
    onsetMs = roundToMs(std::max(note.startUs, selection.fromUs) - selection.fromUs);
    endMs = roundToMs(std::min(note.endUs, selection.toUs) - selection.fromUs);
}

// The note's value: a key number, or its retuned cents; a reason when it cannot be written.
bool pitchOf(int key, const Selection& selection, double& pitch, DropReason& reason) {
    if (key < 0 || key > 127) return dropAs(reason, DroppedKeyOutOfRange);
    pitch = key;
    if (selection.retuning == nullptr) return true;
    if (!retuneKey(*selection.retuning, key, pitch)) return dropAs(reason, DroppedUnmapped);
    if (pitch < FirstCentsValue) return dropAs(reason, DroppedBelow128Cents);
    if (!(pitch < CentsPrecisionLimit)) return dropAs(reason, DroppedTooHigh);
    return true;
}

bool selectNote(const PairedNote& note, const Selection& selection, OutputNote& out, DropReason& reason) {
    if (!kept(selection.tracks, note.track) || (selection.channels >> note.channel & 1u) == 0) {
        return dropAs(reason, DroppedTrackOrChannel);
    }
    if (note.channel == DrumChannel && !selection.drums) return dropAs(reason, DroppedDrums);
    if (outsideWindow(note, selection)) return dropAs(reason, DroppedOutsideWindow);
    std::uint64_t onsetMs = 0;
    std::uint64_t endMs = 0;
    placeInWindow(note, selection, onsetMs, endMs);
    if (endMs == onsetMs) return dropAs(reason, DroppedShorterThan1Ms);
    if (endMs > LargestRoundedNoteEndMs) return dropAs(reason, DroppedBeyondLastMs);
    double pitch = 0.0;
    if (!pitchOf(note.key + selection.transpose, selection, pitch, reason)) return false;
    out = {static_cast<std::uint32_t>(onsetMs), static_cast<std::uint32_t>(endMs - onsetMs), pitch,
           routedRight(note, selection), note.track, note.channel};
    return true;
}

}  // namespace

SelectedNotes selectNotes(std::span<const PairedNote> notes, const Selection& selection) {
    SelectedNotes selected;
    for (const PairedNote& note : notes) {
        OutputNote out{};
        DropReason reason = DroppedTrackOrChannel;
        if (!selectNote(note, selection, out, reason)) {
            ++selected.dropped[reason];
            continue;
        }
        // -0 reads as 0, so key 0 cannot be sent to the right channel.
        if (out.right && selection.retuning == nullptr && out.pitch == 0.0) {
            out.right = false;
            ++selected.keyZeroKeptLeft;
        }
        selected.notes.push_back(out);
    }
    sortNotes(selected.notes);
    return selected;
}

void sortNotes(std::vector<OutputNote>& notes) {
    std::stable_sort(notes.begin(), notes.end(), [](const OutputNote& a, const OutputNote& b) {
        if (a.onsetMs != b.onsetMs) return a.onsetMs < b.onsetMs;
        if (a.pitch != b.pitch) return a.pitch < b.pitch;
        return !a.right && b.right;
    });
}

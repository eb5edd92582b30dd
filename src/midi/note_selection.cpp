// The user's choices applied to the paired notes: tracks, channels, window, transposition, pitch.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "midi/note_selection.h"
#include "notes/note_list_contract.h"
#include "scala/scala.h"

namespace {

constexpr std::size_t MaxKeptNotes = std::size_t{1} << 20;  // room reserved at most, whatever the capacity

std::uint64_t roundToMs(std::uint64_t us) { return (us + 500) / 1000; }

bool dropAs(DropReason& reason, DropReason why) {
    reason = why;
    return false;
}

bool keptTrack(std::uint16_t track, const Selection& selection) {
    return selection.everyTrack || contains(selection.tracks, track);
}

bool routedRight(const PairedNote& note, const Selection& selection) {
    return contains(selection.rightTracks, note.track) || (selection.rightChannels >> note.channel & 1u) != 0;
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

// The note's value: a key number, or its cents, retuned, tuned by the file or bent; a reason
// when it cannot be written.
bool pitchOf(const PairedNote& note, const Selection& selection, OutputNote& out, DropReason& reason) {
    const int key = note.key + selection.transpose;
    if (key < 0 || key > 127) return dropAs(reason, DroppedKeyOutOfRange);
    out.key = static_cast<std::uint8_t>(key);
    out.pitch = key;
    const double bend = selection.fileTuning ? note.bendCents : 0.0;
    out.bendCents = bend;
    out.fileTuned = selection.fileTuning && note.fileTuned;
    out.inCents = out.fileTuned || selection.inCents() || bend != 0.0;
    if (!out.inCents) return true;
    if (out.fileTuned) {
        // A transposition moves the file's own pitch by its semitones.
        out.pitch = note.fileCents + 100.0 * selection.transpose + bend;
    } else if (!selection.inCents()) {
        out.pitch = 100.0 * key + bend;
    } else {
        if (selection.keyCents != nullptr) out.pitch = (*selection.keyCents)[static_cast<std::size_t>(key)];
        const bool mapped =
            selection.keyCents != nullptr ? !std::isnan(out.pitch) : retuneKey(*selection.retuning, key, out.pitch);
        if (!mapped) return dropAs(reason, DroppedUnmapped);
        out.pitch += bend;
    }
    out.pitch = printedCents(out.pitch);  // the synthesiser reads what is printed
    if (out.pitch < FirstCentsValue) return dropAs(reason, DroppedBelow128Cents);
    if (!(out.pitch < CentsPrecisionLimit)) return dropAs(reason, DroppedTooHigh);
    return true;
}

bool selectNote(const PairedNote& note, const Selection& selection, OutputNote& out, DropReason& reason) {
    if (!keptTrack(note.track, selection) || (selection.channels >> note.channel & 1u) == 0) {
        return dropAs(reason, DroppedTrackOrChannel);
    }
    if (note.channel == DrumChannel && !selection.drums) return dropAs(reason, DroppedDrums);
    if (outsideWindow(note, selection)) return dropAs(reason, DroppedOutsideWindow);
    std::uint64_t onsetMs = 0;
    std::uint64_t endMs = 0;
    placeInWindow(note, selection, onsetMs, endMs);
    if (note.doubled && !keptTrack(note.doublerTrack, selection)) {
        return dropAs(reason, DroppedDoubledByLeftOutTrack);
    }
    if (endMs == onsetMs) return dropAs(reason, DroppedShorterThan1Ms);
    if (endMs > LargestRoundedNoteEndMs) return dropAs(reason, DroppedBeyondLastMs);
    out = {.onsetMs = static_cast<std::uint32_t>(onsetMs), .durationMs = static_cast<std::uint32_t>(endMs - onsetMs),
           .pitch = 0.0, .right = routedRight(note, selection), .channel = note.channel, .track = note.track,
           .sequence = note.sequence, .velocity = note.velocity};
    return pitchOf(note, selection, out, reason);
}

// Where the note sounds, in cents before any temperament, so that keys and cents sort together.
double orderingCents(const OutputNote& note) { return note.inCents ? note.pitch : note.pitch * 100.0; }

// The note list's order: onset, pitch as printed, left before right, duration, then the order the
// notes started in, which only lines alike in every field are left to.
bool writtenBefore(const OutputNote& a, const OutputNote& b) {
    if (a.onsetMs != b.onsetMs) return a.onsetMs < b.onsetMs;
    if (orderingCents(a) != orderingCents(b)) return orderingCents(a) < orderingCents(b);
    if (a.right != b.right) return !a.right;
    if (a.durationMs != b.durationMs) return a.durationMs < b.durationMs;
    return a.sequence < b.sequence;
}

// Keeps the first capacity + 1 notes in a heap whose top is the last of them: one more than fits
// tells where the capacity is passed.
void keepAmongFirst(const OutputNote& note, std::size_t capacity, std::vector<OutputNote>& kept) {
    if (kept.size() <= capacity) {
        kept.push_back(note);
        std::push_heap(kept.begin(), kept.end(), writtenBefore);
        return;
    }
    if (!writtenBefore(note, kept.front())) return;
    std::pop_heap(kept.begin(), kept.end(), writtenBefore);
    kept.back() = note;
    std::push_heap(kept.begin(), kept.end(), writtenBefore);
}

}  // namespace

// The nearest of the written decimals, as printing rounds; where the product of one multiplication
// lies too near a half to say, from the printed text itself.
double printedCents(double cents) {
    double scale = 1.0;
    for (int d = 0; d < CentsDecimals; ++d) scale *= 10.0;
    const double scaled = cents * scale;
    const double nearest = std::nearbyint(scaled);
    if (std::fabs(scaled) < 0x1p40 && std::fabs(std::fabs(scaled - nearest) - 0.5) > 1e-3) return nearest / scale;
    std::array<char, 64> text{};
    std::snprintf(text.data(), text.size(), "%.*f", CentsDecimals, cents);
    return std::strtod(text.data(), nullptr);
}

void chooseNote(const PairedNote& note, const Selection& selection, std::size_t capacity, SelectedNotes& selected) {
    // Room for all that is ever kept at once, not grown by doubling past it.
    if (selected.notes.capacity() == 0) selected.notes.reserve(std::min(capacity, MaxKeptNotes) + 1);
    OutputNote out{};
    DropReason reason = DroppedTrackOrChannel;
    if (!selectNote(note, selection, out, reason)) {
        // A doubled note lasts no time, and the note that doubles it sounds for both.
        ++(note.doubled && reason == DroppedShorterThan1Ms ? selected.doubled : selected.dropped[reason]);
        return;
    }
    // -0 reads as 0, so key 0 cannot be sent to the right channel.
    if (out.right && !out.inCents && out.pitch == 0.0) {
        out.right = false;
        ++selected.keyZeroKeptLeft;
    }
    if (out.channel == DrumChannel) ++selected.drumKeys;
    if (out.bendCents != 0.0 && !out.fileTuned) ++selected.bent;
    if (out.fileTuned) ++selected.fileTuned;
    if (selection.fileTuning && note.bendMoved) ++selected.bendMoved;
    if (out.track >= selected.perTrack.size()) selected.perTrack.resize(std::size_t{out.track} + 1);
    ++selected.perTrack[out.track];
    ++selected.total;
    keepAmongFirst(out, capacity, selected.notes);
}

void finishChoosing(SelectedNotes& selected) { std::sort_heap(selected.notes.begin(), selected.notes.end(), writtenBefore); }

SelectedNotes selectNotes(std::span<const PairedNote> notes, const Selection& selection, std::size_t capacity) {
    SelectedNotes selected;
    for (std::size_t i = 0; i < notes.size(); ++i) {
        PairedNote numbered = notes[i];
        numbered.sequence = static_cast<std::uint32_t>(i);  // given in the order they started
        chooseNote(numbered, selection, capacity, selected);
    }
    finishChoosing(selected);
    return selected;
}

SelectedNotes selectNotes(NotePairing& pairing, const Selection& selection, std::size_t capacity) {
    SelectedNotes selected;
    PairedNote note{};
    while (nextPairedNote(pairing, note)) chooseNote(note, selection, capacity, selected);
    finishChoosing(selected);
    return selected;
}

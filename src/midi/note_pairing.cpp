// Note-ons and note-offs paired into notes, one open note per channel and key.
#include "midi/note_pairing.h"

namespace {

// Pulls timed events one at a time and hands on each note once it has ended. startPairing sets up
// the state, then nextPairedNote feeds events to pairEvent until the ended queue holds something.
// A note-on fills the slot of its channel and key; a note-off, the pedal, a restrike, a
// channel-wide off or the end of the file moves it to the queue. Notes therefore come out in the
// order they end, and sequence keeps the order they started.
constexpr std::uint32_t BendCentre = 8192;
constexpr std::uint8_t PedalDownFrom = 64;  // controller values 64 to 127 hold the pedal down
static_assert(MaxMidiFileBytes / 3 <= UINT32_MAX, "every note of a file that is read has a 32-bit number");

OpenNote& slotOf(NotePairing& pairing, const TimedEvent& event) {
    return pairing.slots[event.channel][event.number & 0x7F];
}

void end(NotePairing& pairing, OpenNote& note, std::uint8_t channel, std::uint8_t key, std::uint64_t timeUs) {
    pairing.ended.push_back({note.startUs, timeUs, note.track, channel, key, note.sequence, note.velocity,
                             note.bendMoved, note.fileTuned, note.bendCents, note.fileCents});
    // The caller's reference points into the slots, so the slot is cleared only after its fields
    // are copied, and reads as closed from here on.
    note = {};
}

// Striking a sounding key again ends its note there. Struck again at the very moment it began,
// with the key still down, the note is doubled: one of the two note-offs to come ends nothing. A
// note keeps the bend and the tuning in force when it starts.
void noteOn(NotePairing& pairing, const TimedEvent& event) {
    OpenNote& note = slotOf(pairing, event);
    if (note.open) {
        // Worked out before end() clears the slot. A note only the pedal holds is not doubled, as
        // its note-off has already come.
        const bool doubled = note.keyHeld && note.startUs == event.timeUs;
        end(pairing, note, event.channel, event.number, event.timeUs);
        if (doubled) {
            pairing.ended.back().doubled = true;
            pairing.ended.back().doublerTrack = event.track;
            // With two note-ons at one moment and two note-offs later, the first note-off ends the
            // second note and the next one uses up this count instead of passing for an orphan.
            ++pairing.doubledNoteOffs[event.channel][event.number & 0x7F];
        }
    }
    const auto key = static_cast<std::uint8_t>(event.number & 0x7F);
    double fileCents = 0.0;
    const bool fileTuned = fileTunedCents(pairing.tuning, event.channel, key, fileCents);
    note = {true, true, event.track, event.timeUs, pairing.started++, static_cast<std::uint8_t>(event.value), false,
            fileTuned, bendCents(pairing.tuning, event.channel), fileCents};
}

// A bend that moves while notes sound cannot move them: each is marked as keeping the bend it started with.
void bendTo(NotePairing& pairing, std::uint8_t channel, std::uint32_t value) {
    const std::int32_t before = pairing.tuning.channels[channel].bend;
    applyPitchBend(pairing.tuning, channel, value);
    // A bend message that repeats the value in force marks nothing.
    if (pairing.tuning.channels[channel].bend == before) return;
    for (OpenNote& note : pairing.slots[channel]) note.bendMoved = note.bendMoved || note.open;
}

void noteOff(NotePairing& pairing, const TimedEvent& event) {
    OpenNote& note = slotOf(pairing, event);
    if (!note.open || !note.keyHeld) {
        std::uint32_t& doubledOffs = pairing.doubledNoteOffs[event.channel][event.number & 0x7F];
        if (doubledOffs > 0) {
            --doubledOffs;
        } else {
            ++pairing.counts.orphanNoteOffs;
        }
        return;
    }
    if (pairing.holdWithPedal && pairing.pedalDown[event.channel]) {
        // The slot stays open with its key up until the pedal rises, the key is struck again, the
        // channel is silenced or the file ends.
        note.keyHeld = false;
        return;
    }
    end(pairing, note, event.channel, event.number, event.timeUs);
}

// With releasedOnly, as when the pedal rises, keys still down go on sounding; without it every
// open note of the channel ends, and a note-off arriving later finds a closed slot.
void endChannel(NotePairing& pairing, std::uint8_t channel, std::uint64_t timeUs, bool releasedOnly) {
    for (std::size_t key = 0; key < 128; ++key) {
        OpenNote& note = pairing.slots[channel][key];
        if (note.open && (!releasedOnly || !note.keyHeld)) end(pairing, note, channel, static_cast<std::uint8_t>(key), timeUs);
    }
}

void pedal(NotePairing& pairing, const TimedEvent& event) {
    const bool down = event.value >= PedalDownFrom;
    bool& wasDown = pairing.pedalDown[event.channel];
    // Only the change from up to down counts, so values 64 and then 100 make one press.
    if (down && !wasDown && !pairing.holdWithPedal) {
        ++pairing.counts.pedalPresses;
        pairing.counts.pedalChannels = static_cast<std::uint16_t>(pairing.counts.pedalChannels | 1u << event.channel);
    }
    if (!down && wasDown && pairing.holdWithPedal) endChannel(pairing, event.channel, event.timeUs, true);
    wasDown = down;
}

void controller(NotePairing& pairing, const TimedEvent& event) {
    if (event.number == SustainPedal) {
        pedal(pairing, event);
    } else if (event.number == AllSoundOff || event.number == AllNotesOff) {
        endChannel(pairing, event.channel, event.timeUs, false);
    } else {
        // Goes through bendTo so that notes sounding at the reset are marked if the bend changes.
        if (event.number == ResetAllControllers) bendTo(pairing, event.channel, BendCentre);
        applyController(pairing.tuning, event.channel, event.number, static_cast<std::uint8_t>(event.value));
    }
}

void pairEvent(NotePairing& pairing, const TimedEvent& event) {
    switch (event.kind) {
        case MidiEventKind::NoteOn: noteOn(pairing, event); break;
        case MidiEventKind::NoteOff: noteOff(pairing, event); break;
        case MidiEventKind::Controller: controller(pairing, event); break;
        case MidiEventKind::PitchBend: bendTo(pairing, event.channel, event.value); break;
        // Reaches only notes that start later; open ones carry their own copy of the tuning.
        case MidiEventKind::TuningMessage: applyTuningMessage(pairing.tuning, event.value); break;
        case MidiEventKind::Tempo: break;
    }
}

// Notes still open end at the file's last event; those whose key was never let go are counted.
void finish(NotePairing& pairing) {
    pairing.finished = true;
    pairing.endUs = timelineEndUs(pairing.timeline);
    for (std::size_t channel = 0; channel < pairing.slots.size(); ++channel) {
        for (std::size_t key = 0; key < 128; ++key) {
            OpenNote& note = pairing.slots[channel][key];
            if (note.open && note.keyHeld) ++pairing.counts.stillSounding;
            if (note.open) {
                end(pairing, note, static_cast<std::uint8_t>(channel), static_cast<std::uint8_t>(key), pairing.endUs);
            }
        }
    }
}

}  // namespace

NotePairing startPairing(const MidiFile& file, bool holdWithPedal) {
    NotePairing pairing;
    pairing.timeline = startTimeline(file);
    pairing.holdWithPedal = holdWithPedal;
    pairing.tuning = startFileTuning(file);
    // One slot can add at most one note per event, so even finish() fits without the queue
    // growing.
    pairing.ended.reserve(std::size_t{MidiChannels} * 128);
    return pairing;
}

bool nextPairedNote(NotePairing& pairing, PairedNote& note) {
    // Loops because many events end no note, while one may end several. The queue is emptied only
    // when all of it has been taken, which keeps taken a valid index.
    while (pairing.taken == pairing.ended.size()) {
        pairing.ended.clear();
        pairing.taken = 0;
        // Checked after the last notes are drained and before the timeline is asked again, so
        // further calls keep returning false.
        if (pairing.finished) return false;
        TimedEvent event;
        if (nextTimedEvent(pairing.timeline, event)) {
            pairEvent(pairing, event);
        } else {
            finish(pairing);
        }
    }
    note = pairing.ended[pairing.taken++];
    return true;
}

// Note-ons and note-offs paired into notes, one open note per channel and key.
#include "midi/midi.h"

namespace {

constexpr std::uint8_t SustainPedal = 64;
constexpr std::uint8_t PedalDownFrom = 64;  // controller values 64 to 127 hold the pedal down

struct OpenNote {
    bool open = false;
    bool keyHeld = false;  // false once released while the pedal holds it
    std::size_t index = 0;
};

struct PairingState {
    bool holdWithPedal;
    std::array<std::array<OpenNote, 128>, MidiChannels> slots{};
    std::array<bool, MidiChannels> pedalDown{};
    Pairing result{};

    OpenNote& slot(const TimedEvent& event) { return slots[event.channel][event.number & 0x7F]; }

    void end(OpenNote& note, std::uint64_t timeUs) {
        result.notes[note.index].endUs = timeUs;
        note = {};
    }

    // Striking a sounding key again ends its note there.
    void noteOn(const TimedEvent& event) {
        OpenNote& note = slot(event);
        if (note.open) end(note, event.timeUs);
        note = {true, true, result.notes.size()};
        result.notes.push_back({event.timeUs, event.timeUs, event.track, event.channel, event.number});
    }

    void noteOff(const TimedEvent& event) {
        OpenNote& note = slot(event);
        if (!note.open || !note.keyHeld) {
            ++result.orphanNoteOffs;
            return;
        }
        if (holdWithPedal && pedalDown[event.channel]) {
            note.keyHeld = false;
            return;
        }
        end(note, event.timeUs);
    }

    void endChannel(std::uint8_t channel, std::uint64_t timeUs, bool releasedOnly) {
        for (OpenNote& note : slots[channel]) {
            if (note.open && (!releasedOnly || !note.keyHeld)) end(note, timeUs);
        }
    }

    void pedal(const TimedEvent& event) {
        const bool down = event.value >= PedalDownFrom;
        if (down && !pedalDown[event.channel] && !holdWithPedal) {
            ++result.pedalPresses;
            result.pedalChannels = static_cast<std::uint16_t>(result.pedalChannels | 1u << event.channel);
        }
        if (!down && pedalDown[event.channel] && holdWithPedal) endChannel(event.channel, event.timeUs, true);
        pedalDown[event.channel] = down;
    }

    void controller(const TimedEvent& event) {
        if (event.number == SustainPedal) {
            pedal(event);
        } else {
            endChannel(event.channel, event.timeUs, false);  // all sound off, all notes off
        }
    }

    // Notes still open end at the file's last event; those whose key was never let go are counted.
    void finish(std::uint64_t endUs) {
        for (auto& channel : slots) {
            for (OpenNote& note : channel) {
                if (note.open && note.keyHeld) ++result.stillSounding;
                if (note.open) end(note, endUs);
            }
        }
    }
};

}  // namespace

Pairing pairNotes(const Timeline& timeline, bool holdWithPedal) {
    PairingState state{holdWithPedal};
    for (const TimedEvent& event : timeline.events) {
        switch (event.kind) {
            case MidiEventKind::NoteOn: state.noteOn(event); break;
            case MidiEventKind::NoteOff: state.noteOff(event); break;
            case MidiEventKind::Controller: state.controller(event); break;
            case MidiEventKind::Tempo: break;
        }
    }
    state.finish(timeline.endUs);
    return state.result;
}

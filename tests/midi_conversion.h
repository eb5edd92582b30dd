// The companion's passes run one after another on bytes in memory, as its driver runs them.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "midi/midi.h"
#include "midi_bytes.h"

struct Conversion {
    int read = -1;  // readMidiFile's result
    MidiFile file;
    MidiError error;
    Timeline timeline;
    Pairing pairing;
    SelectedNotes selected;
    std::string noteList;
};

inline Conversion convert(const Bytes& bytes, const Selection& selection = {}, bool pedal = false) {
    Conversion c;
    c.read = readMidiFile(bytes, c.file, c.error);
    if (c.read != 0) return c;
    c.timeline = buildTimeline(c.file);
    c.pairing = pairNotes(c.timeline, pedal);
    c.selected = selectNotes(c.pairing.notes, selection);
    c.noteList = formatNoteList(c.selected.notes, selection.retuning != nullptr);
    return c;
}

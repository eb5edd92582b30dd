// The companion's passes run one after another on bytes in memory, as its driver runs them.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "conversion/note_list_text.h"
#include "midi/midi_file.h"
#include "midi/note_pairing.h"
#include "midi/note_selection.h"
#include "midi/timeline.h"
#include "midi_bytes.h"
#include "notes/note_list_contract.h"

struct Conversion {
    Bytes bytes;    // the file's tracks point into them
    int read = -1;  // readMidiFile's result
    MidiFile file;
    MidiError error;
    std::vector<TimedEvent> events;  // the timeline, gathered
    std::uint64_t endUs = 0;
    Pairing pairing;
    std::vector<TuningMessageWarning> tuningWarnings;
    SelectedNotes selected;
    std::string noteList;
};

inline Conversion convert(const Bytes& bytes, const Selection& selection = {}, bool pedal = false) {
    Conversion c;
    c.bytes = bytes;
    c.read = readMidiFile(c.bytes, c.file, c.error);
    if (c.read != 0) return c;
    TimelineWalk walk = startTimeline(c.file);
    for (TimedEvent event{}; nextTimedEvent(walk, event);) c.events.push_back(event);
    NotePairing pairing = startPairing(c.file, pedal);
    c.selected = selectNotes(pairing, selection, DefaultNoteCapacity);
    c.pairing = pairing.counts;
    c.tuningWarnings = pairing.tuning.warnings;
    c.endUs = pairing.endUs;
    EXPECT_EQ(c.endUs, timelineEndUs(walk)) << "the pairing ends where the timeline does";
    c.noteList = formatNoteList(c.selected.notes);
    return c;
}

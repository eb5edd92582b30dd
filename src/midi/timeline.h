// Every track's events on one timeline in microseconds, through the file's tempo map.
#pragma once

#include <cstdint>
#include <vector>

#include "midi/midi_file.h"
#include "midi/track_events.h"

struct TimedEvent {
    std::uint64_t timeUs;
    std::uint32_t value;
    std::uint16_t track;  // index into MidiFile::tracks
    std::uint8_t channel;
    std::uint8_t number;
    MidiEventKind kind;
};

// The tempo segment reached: its start as whole + remainder / denominator µs, and its rate.
struct TempoSegment {
    std::uint64_t startTick = 0;
    std::uint64_t startWholeUs = 0;
    std::uint64_t startRemainder = 0;
    std::uint64_t numerator = 0;  // µs per tick = numerator / denominator
    std::uint64_t denominator = 1;
};

// Every track's events merged by time: by tick, one tick's events by track, then in file order.
struct TimelineWalk {
    bool smpte = false;                  // SMPTE time takes no tempo
    std::vector<TrackReading> readers;   // one per track
    std::vector<MidiEvent> next;         // each track's next kept event
    std::vector<std::uint16_t> waiting;  // heap of the tracks with an event left, earliest on top
    TempoSegment tempo;
    std::uint64_t lastTick = 0;          // of the whole file
};

// The tempo map's start: the default tempo, or the frames of SMPTE time.
TempoSegment startTempoMap(const Timebase& timebase);
// From tick on, the new tempo holds; the ticks before keep their times.
void changeTempo(TempoSegment& segment, std::uint64_t tick, std::uint32_t microsecondsPerQuarter);
// The time of a tick at or after the segment's start, rounded to the nearest microsecond.
std::uint64_t microsecondsAt(const TempoSegment& segment, std::uint64_t tick);

TimelineWalk startTimeline(const MidiFile& file);
bool nextTimedEvent(TimelineWalk& walk, TimedEvent& event);
// The time of the file's last event; final once nextTimedEvent has returned false.
std::uint64_t timelineEndUs(const TimelineWalk& walk);

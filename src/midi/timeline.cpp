// Tracks merged into one timeline, ticks turned into microseconds through the tempo map.
#include <algorithm>

#include "midi/timeline.h"

namespace {

// Times past this are far beyond any note list (2^32 ms) and stop growing instead of wrapping.
constexpr std::uint64_t SaturatedUs = std::uint64_t{1} << 62;

// An exact time: whole + remainder / denominator microseconds.
struct ExactTime {
    std::uint64_t whole = 0;
    std::uint64_t remainder = 0;
};

// Adds ticks × numerator / denominator exactly, splitting ticks so that no product overflows.
ExactTime advance(ExactTime t, std::uint64_t ticks, std::uint64_t numerator, std::uint64_t denominator) {
    const std::uint64_t q = ticks / denominator;
    const std::uint64_t r = ticks % denominator;
    if (numerator != 0 && q > (SaturatedUs - t.whole) / numerator) return {SaturatedUs, 0};
    t.whole += q * numerator;
    const std::uint64_t fraction = t.remainder + r * numerator;
    t.whole = std::min(SaturatedUs, t.whole + fraction / denominator);
    t.remainder = fraction % denominator;
    return t;
}

std::uint64_t roundedHalfUp(ExactTime t, std::uint64_t denominator) {
    return t.whole + (2 * t.remainder >= denominator ? 1 : 0);
}

// µs per tick as a fraction: per quarter note ÷ ticks per quarter, or 1 s ÷ (frames × ticks).
void microsecondsPerTick(const Timebase& timebase, std::uint32_t microsecondsPerQuarter,
                         std::uint64_t& numerator, std::uint64_t& denominator) {
    if (!timebase.smpte) {
        numerator = microsecondsPerQuarter;
        denominator = static_cast<std::uint64_t>(timebase.ticksPerQuarter);
    } else if (timebase.framesPerSecond == 29) {
        numerator = 100100;  // 10^6 × 1001 / 30000: a frame of 29.97 per second
        denominator = 3 * static_cast<std::uint64_t>(timebase.ticksPerFrame);
    } else {
        numerator = 1000000;
        denominator = static_cast<std::uint64_t>(timebase.framesPerSecond) *
                      static_cast<std::uint64_t>(timebase.ticksPerFrame);
    }
}

ExactTime exactAt(const TempoSegment& segment, std::uint64_t tick) {
    return advance({segment.startWholeUs, segment.startRemainder}, tick - segment.startTick, segment.numerator,
                   segment.denominator);
}

// The waiting tracks form a heap whose top is the track whose next event comes first: the
// earlier tick, then the lower track.
struct LaterFirst {
    const TimelineWalk& walk;
    bool operator()(std::uint16_t a, std::uint16_t b) const {
        const std::uint64_t tickA = walk.next[a].tick;
        const std::uint64_t tickB = walk.next[b].tick;
        return tickA != tickB ? tickA > tickB : a > b;
    }
};

// Reads the track on to its next kept event and puts it back among the waiting ones.
void queueNextOf(TimelineWalk& walk, std::uint16_t track) {
    TrackEvent event;
    MidiError ignored;  // the reader has checked every event before
    while (readTrackEvent(walk.readers[track], event, ignored) > 0) {
        if (!keptEvent(event, walk.next[track])) continue;
        walk.waiting.push_back(track);
        std::push_heap(walk.waiting.begin(), walk.waiting.end(), LaterFirst{walk});
        return;
    }
}

std::uint16_t takeFirstWaiting(TimelineWalk& walk) {
    std::pop_heap(walk.waiting.begin(), walk.waiting.end(), LaterFirst{walk});
    const std::uint16_t track = walk.waiting.back();
    walk.waiting.pop_back();
    return track;
}

}  // namespace

std::uint64_t microsecondsAt(const TempoSegment& segment, std::uint64_t tick) {
    return roundedHalfUp(exactAt(segment, tick), segment.denominator);
}

// From here on the new tempo holds.
void changeTempo(TempoSegment& segment, std::uint64_t tick, std::uint32_t microsecondsPerQuarter) {
    const ExactTime start = exactAt(segment, tick);
    segment.startTick = tick;
    segment.startWholeUs = start.whole;
    segment.startRemainder = start.remainder;
    segment.numerator = microsecondsPerQuarter;
}

TempoSegment startTempoMap(const Timebase& timebase) {
    TempoSegment segment;
    microsecondsPerTick(timebase, DefaultMicrosecondsPerQuarter, segment.numerator, segment.denominator);
    return segment;
}

TimelineWalk startTimeline(const MidiFile& file) {
    TimelineWalk walk;
    walk.smpte = file.timebase.smpte;
    walk.tempo = startTempoMap(file.timebase);
    walk.readers.reserve(file.tracks.size());
    for (const MidiTrack& track : file.tracks) {
        walk.readers.push_back(startTrackReading(file.bytes, track));
        walk.lastTick = std::max(walk.lastTick, track.lastTick);
    }
    walk.next.resize(file.tracks.size());
    walk.waiting.reserve(file.tracks.size());
    for (std::size_t t = 0; t < file.tracks.size(); ++t) queueNextOf(walk, static_cast<std::uint16_t>(t));
    return walk;
}

bool nextTimedEvent(TimelineWalk& walk, TimedEvent& timed) {
    if (walk.waiting.empty()) return false;
    const std::uint16_t track = takeFirstWaiting(walk);
    const MidiEvent event = walk.next[track];
    if (event.kind == MidiEventKind::Tempo && !walk.smpte) changeTempo(walk.tempo, event.tick, event.value);
    timed = {microsecondsAt(walk.tempo, event.tick), event.value, track, event.channel, event.number, event.kind};
    queueNextOf(walk, track);
    return true;
}

std::uint64_t timelineEndUs(const TimelineWalk& walk) { return microsecondsAt(walk.tempo, walk.lastTick); }

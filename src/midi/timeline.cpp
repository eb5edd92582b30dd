// Tracks merged into one timeline, ticks turned into microseconds through the tempo map.
#include <algorithm>

#include "midi/midi.h"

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

struct MergedEvent {
    const MidiEvent* event;
    std::uint16_t track;
};

// Every kept event by tick; one tick's events by track number, then in file order.
std::vector<MergedEvent> mergeTracks(const MidiFile& file) {
    std::vector<MergedEvent> merged;
    for (std::size_t t = 0; t < file.tracks.size(); ++t) {
        for (const MidiEvent& event : file.tracks[t].events) merged.push_back({&event, static_cast<std::uint16_t>(t)});
    }
    std::stable_sort(merged.begin(), merged.end(),
                     [](const MergedEvent& a, const MergedEvent& b) { return a.event->tick < b.event->tick; });
    return merged;
}

// Walks the tempo segments forward: the exact time at a segment's start and its rate.
struct TempoWalk {
    Timebase timebase;
    std::uint64_t segmentTick = 0;
    ExactTime segmentStart{};
    std::uint64_t numerator = 0;
    std::uint64_t denominator = 1;

    ExactTime exactAt(std::uint64_t tick) const {
        return advance(segmentStart, tick - segmentTick, numerator, denominator);
    }
    std::uint64_t microsecondsAt(std::uint64_t tick) const { return roundedHalfUp(exactAt(tick), denominator); }

    // From here on the new tempo holds; SMPTE time ignores tempo events.
    void changeTempo(std::uint64_t tick, std::uint32_t microsecondsPerQuarter) {
        if (timebase.smpte) return;
        segmentStart = exactAt(tick);
        segmentTick = tick;
        numerator = microsecondsPerQuarter;
    }
};

TempoWalk startTempoWalk(const Timebase& timebase) {
    TempoWalk walk{timebase};
    microsecondsPerTick(timebase, DefaultMicrosecondsPerQuarter, walk.numerator, walk.denominator);
    return walk;
}

}  // namespace

Timeline buildTimeline(const MidiFile& file) {
    Timeline timeline;
    TempoWalk walk = startTempoWalk(file.timebase);
    std::uint64_t lastTick = 0;
    for (const MidiTrack& track : file.tracks) lastTick = std::max(lastTick, track.lastTick);
    for (const MergedEvent& merged : mergeTracks(file)) {
        const MidiEvent& event = *merged.event;
        if (event.kind == MidiEventKind::Tempo) walk.changeTempo(event.tick, event.value);
        timeline.events.push_back({walk.microsecondsAt(event.tick), event.value, merged.track, event.channel,
                                   event.number, event.kind});
    }
    timeline.endUs = walk.microsecondsAt(lastTick);
    return timeline;
}

// Tracks merged event by event, each event's bytes made whole again.
#include "midi/event_walk.h"

#include <algorithm>

namespace {

// The standard heap functions keep the greatest element on top, so "greater" here means later and
// the earliest event rises. At one tick the lower track index wins, whatever order the tracks were
// given in.
struct LaterFirst {
    const EventWalk& walk;
    bool operator()(std::size_t a, std::size_t b) const {
        const std::uint64_t tickA = walk.next[a].event.tick;
        const std::uint64_t tickB = walk.next[b].event.tick;
        return tickA != tickB ? tickA > tickB : walk.tracks[a] > walk.tracks[b];
    }
};

// A channel event's status and data; a meta or system exclusive event as it lies in the file.
void collectBytes(const EventWalk& walk, WalkedEvent& walked) {
    const TrackEvent& event = walked.event;
    walked.bytes.clear();
    if (event.type != TrackEventType::Channel) {
        // Starts at the status byte, so the delta time before it is left out.
        const auto begin = walk.fileBytes.begin() + static_cast<std::ptrdiff_t>(event.statusAt);
        walked.bytes.assign(begin, walk.fileBytes.begin() + static_cast<std::ptrdiff_t>(walked.end));
        return;
    }
    const int kind = event.status & 0xF0;
    // The status comes from the decoded event because under running status the file holds none at
    // this place.
    walked.bytes = {event.status, event.data[0]};
    // Program change (0xC0) and channel pressure (0xD0) carry one data byte: status 0xC5 gives two
    // bytes, 0x95 three.
    if (kind != 0xC0 && kind != 0xD0) walked.bytes.push_back(event.data[1]);
}

void queueNextOf(EventWalk& walk, std::size_t reader) {
    MidiError ignored;  // the reader has checked every event before
    WalkedEvent& next = walk.next[reader];
    // A reader at its end is not pushed again and so drops out of the merge.
    if (readTrackEvent(walk.readers[reader], next.event, ignored) <= 0) return;
    next.track = walk.tracks[reader];
    // Must be set before collectBytes, which copies metas and system exclusive events up to it.
    next.end = walk.readers[reader].cursor.position;
    collectBytes(walk, next);
    walk.waiting.push_back(reader);
    std::push_heap(walk.waiting.begin(), walk.waiting.end(), LaterFirst{walk});
}

}  // namespace

EventWalk startEventWalk(const MidiFile& file, std::span<const std::uint16_t> tracks) {
    EventWalk walk;
    walk.fileBytes = file.bytes;
    walk.tracks.assign(tracks.begin(), tracks.end());
    for (const std::uint16_t track : tracks) walk.readers.push_back(startTrackReading(file.bytes, file.tracks[track]));
    // Sized before anything is queued, since queueNextOf writes into these slots and the heap's
    // comparison reads them.
    walk.next.resize(tracks.size());
    for (std::size_t reader = 0; reader < tracks.size(); ++reader) queueNextOf(walk, reader);
    return walk;
}

bool nextWalkedEvent(EventWalk& walk, WalkedEvent& event) {
    if (walk.waiting.empty()) return false;
    std::pop_heap(walk.waiting.begin(), walk.waiting.end(), LaterFirst{walk});
    const std::size_t reader = walk.waiting.back();
    walk.waiting.pop_back();
    // Copied out before queueNextOf overwrites the slot with the same reader's following event.
    event = walk.next[reader];
    queueNextOf(walk, reader);
    return true;
}

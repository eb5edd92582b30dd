// What each track of a file holds, counted by pairing its notes once.
#include "midi/track_summary.h"

#include <algorithm>

#include "midi/note_pairing.h"

TrackListing listTracks(const MidiFile& file, bool holdWithPedal) {
    TrackListing listing;
    listing.tracks.resize(file.tracks.size());
    NotePairing pairing = startPairing(file, holdWithPedal);
    PairedNote note{};
    while (nextPairedNote(pairing, note)) {
        TrackSummary& track = listing.tracks[note.track];
        ++track.notes;
        track.channels |= 1u << note.channel;
        track.endUs = std::max(track.endUs, note.endUs);
    }
    listing.endUs = pairing.endUs;
    return listing;
}

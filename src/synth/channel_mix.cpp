// Each channel summed block by block: the floor and every sounding note, each sum saturated
// once; the frames handed on as they are finished.
#include <algorithm>
#include <functional>
#include <span>

#include "synth/placed_tones.h"

namespace {

// Every note contributes at most twice its amplitude to a sample, so a block's sums fit 32 bits.
static_assert(DefaultNoteCapacity * 2.0 * NoteAmplitude + 3.0 < 2147483647.0);
constexpr std::size_t BlockSamples = 4096;

// Stores each sum saturated to 16 bits; returns how many were saturated.
std::uint32_t storeSaturated(std::span<const std::int32_t> sums, std::int16_t* samples) {
    std::uint32_t saturated = 0;
    for (std::size_t j = 0; j < sums.size(); ++j) {
        const std::int32_t stored = std::clamp(sums[j], -32768, 32767);
        saturated += static_cast<std::uint32_t>(stored != sums[j]);
        samples[j] = static_cast<std::int16_t>(stored);
    }
    return saturated;
}

// One channel's way through the piece, block by block.
struct ChannelCursor {
    std::vector<const PlacedTone*> waiting;   // by onset, not yet sounding
    std::vector<const PlacedTone*> sounding;
    std::size_t next = 0;                     // first of waiting not yet sounding
    NoiseStream* noise = nullptr;             // where its floor draws come from
    std::uint64_t clipped = 0;                // samples saturated so far
};

ChannelCursor channelCursor(std::span<const PlacedTone> tones, std::size_t channel, NoiseStream* noise) {
    ChannelCursor cursor;
    for (const PlacedTone& tone : tones) {
        if (tone.channel == channel && tone.n > 0) cursor.waiting.push_back(&tone);
    }
    std::stable_sort(cursor.waiting.begin(), cursor.waiting.end(), [](auto* a, auto* b) { return a->offset < b->offset; });
    cursor.noise = noise;
    return cursor;
}

// Samples start to end of the channel into out: the floor plus every sounding note, each sum
// saturated once.
void sumBlock(const FloorTable& floor, ChannelCursor& cursor, std::uint64_t start, std::uint64_t end,
              std::int16_t* out) {
    const auto n = static_cast<std::size_t>(end - start);
    while (cursor.next < cursor.waiting.size() && cursor.waiting[cursor.next]->offset < end) {
        cursor.sounding.push_back(cursor.waiting[cursor.next++]);
    }
    if (cursor.sounding.empty()) {
        fillFloorSamples(floor, *cursor.noise, out, start, n);
        return;
    }
    std::array<std::int32_t, BlockSamples> sums;
    const std::span<std::int32_t> block(sums.data(), n);
    fillFloorSamples(floor, *cursor.noise, block.data(), start, n);
    for (const PlacedTone* tone : cursor.sounding) addToneToBlock(block, start, *tone);
    cursor.clipped += storeSaturated(block, out);
    std::erase_if(cursor.sounding, [end](const PlacedTone* tone) { return tone->offset + tone->n <= end; });
}

void sumChannelIntoBuffer(const FloorTable& floor, ChannelCursor& cursor, std::uint64_t samples, std::int16_t* buffer) {
    for (std::uint64_t start = 0; start < samples; start += BlockSamples) {
        sumBlock(floor, cursor, start, std::min<std::uint64_t>(start + BlockSamples, samples), buffer + start);
    }
}

// The floor's draws of channel c start c × samples draws after the seeding. Where the draws can
// be split, every channel gets its own stream and none is held; elsewhere every channel but the
// last is summed whole into its buffer first, drawing in order.
std::vector<ChannelCursor> streamChannels(const FloorTable& floor, std::span<const PlacedTone> tones,
                                          ChannelTable& room, std::uint64_t samples, NoiseStream& seeded,
                                          std::vector<NoiseStream>& streams, std::vector<bool>& held) {
    const std::size_t count = room.size();
    streams.resize(count);
    held.assign(count, false);
    bool split = true;
    for (std::size_t channel = 1; channel < count && split; ++channel) {
        split = splitNoiseDraws(seeded, samples * channel, streams[channel]);
    }
    std::vector<ChannelCursor> cursors;
    for (std::size_t channel = 0; channel < count; ++channel) {
        const bool fromSeeded = !split || channel == 0;
        cursors.push_back(channelCursor(tones, channel, fromSeeded ? &seeded : &streams[channel]));
        if (split || channel + 1 == count) continue;
        held[channel] = true;
        room[channel].resize(samples);  // within the room reserved for it
        sumChannelIntoBuffer(floor, cursors.back(), samples, room[channel].data());
    }
    return cursors;
}

std::vector<std::uint64_t> clippedCounts(std::span<const ChannelCursor> cursors) {
    std::vector<std::uint64_t> clipped;
    for (const ChannelCursor& cursor : cursors) clipped.push_back(cursor.clipped);
    return clipped;
}

}  // namespace

std::vector<std::uint64_t> renderFloorAndNotes(std::span<const PlacedTone> placed, ChannelTable& room,
                                               std::uint64_t totalSamples, NoiseStream& seeded,
                                               const FinishedBlock& finished) {
    std::vector<PlacedTone> tones(placed.begin(), placed.end());
    SharedTable shared;
    shareValues(tones, shared);
    const FloorTable floor = buildFloorTable();
    std::vector<NoiseStream> streams;
    std::vector<bool> held;
    std::vector<ChannelCursor> cursors = streamChannels(floor, tones, room, totalSamples, seeded, streams, held);
    std::vector<std::array<std::int16_t, BlockSamples>> blocks(room.size());
    std::vector<const std::int16_t*> frames(room.size());
    for (std::uint64_t start = 0; start < totalSamples; start += BlockSamples) {
        const std::uint64_t end = std::min<std::uint64_t>(start + BlockSamples, totalSamples);
        for (std::size_t channel = 0; channel < room.size(); ++channel) {
            if (held[channel]) {
                frames[channel] = room[channel].data() + start;
                continue;
            }
            sumBlock(floor, cursors[channel], start, end, blocks[channel].data());
            frames[channel] = blocks[channel].data();
        }
        if (!finished(start, static_cast<std::size_t>(end - start), frames.data())) break;
    }
    return clippedCounts(cursors);
}

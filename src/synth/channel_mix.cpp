// Each channel summed block by block: the floor or what the buffer holds, every sounding note,
// each sum saturated once; the frames into the buffers or handed on as they are finished.
#include <algorithm>
#include <functional>
#include <span>

#include "placed_tones.h"

namespace {

// Every note contributes at most twice its amplitude to a sample, so a block's sums fit 32 bits.
static_assert(MaxNotes * 2.0 * NoteAmplitude + 3.0 < 2147483647.0);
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

// What lies under the notes: the samples already in the buffer, or the floor made block by block.
enum class Under { Buffer, Floor };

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

// Samples start to end of the channel into out: what lies under the notes plus every sounding
// note, each sum saturated once.
void sumBlock(ChannelCursor& cursor, std::uint64_t start, std::uint64_t end, Under under, std::int16_t* out) {
    const auto n = static_cast<std::size_t>(end - start);
    while (cursor.next < cursor.waiting.size() && cursor.waiting[cursor.next]->offset < end) {
        cursor.sounding.push_back(cursor.waiting[cursor.next++]);
    }
    if (cursor.sounding.empty()) {
        if (under == Under::Floor) fillFloorSamples(*cursor.noise, out, start, n);
        return;
    }
    std::array<std::int32_t, BlockSamples> sums;
    const std::span<std::int32_t> block(sums.data(), n);
    if (under == Under::Floor) {
        fillFloorSamples(*cursor.noise, block.data(), start, n);
    } else {
        std::copy(out, out + n, block.begin());
    }
    for (const PlacedTone* tone : cursor.sounding) addToneToBlock(block, start, *tone);
    cursor.clipped += storeSaturated(block, out);
    std::erase_if(cursor.sounding, [end](const PlacedTone* tone) { return tone->offset + tone->n <= end; });
}

void sumChannelIntoBuffer(ChannelCursor& cursor, std::uint64_t samples, Under under, std::int16_t* buffer) {
    for (std::uint64_t start = 0; start < samples; start += BlockSamples) {
        sumBlock(cursor, start, std::min<std::uint64_t>(start + BlockSamples, samples), under, buffer + start);
    }
}

// The floor's draws of channel c start c × samples draws after the seeding. Where the draws can
// be split, every channel gets its own stream and none is held; elsewhere every channel but the
// last is summed whole into its buffer first, drawing in order.
std::vector<ChannelCursor> streamChannels(std::span<const PlacedTone> tones, ChannelTable& channels,
                                          std::uint64_t samples, std::vector<NoiseStream>& streams,
                                          std::vector<bool>& held) {
    const std::size_t count = channels.size();
    streams.assign(count, NoiseStream{});
    held.assign(count, false);
    bool split = true;
    for (std::size_t channel = 1; channel < count && split; ++channel) {
        split = splitNoiseDraws(samples * channel, streams[channel]);
    }
    std::vector<ChannelCursor> cursors;
    for (std::size_t channel = 0; channel < count; ++channel) {
        const bool fromSeeded = !split || channel == 0;
        cursors.push_back(channelCursor(tones, channel, fromSeeded ? &seededNoise() : &streams[channel]));
        if (split || channel + 1 == count) continue;
        held[channel] = true;
        channels[channel].resize(samples);  // within the room reserved for it
        sumChannelIntoBuffer(cursors.back(), samples, Under::Floor, channels[channel].data());
    }
    return cursors;
}

std::vector<std::uint64_t> clippedCounts(std::span<const ChannelCursor> cursors) {
    std::vector<std::uint64_t> clipped;
    for (const ChannelCursor& cursor : cursors) clipped.push_back(cursor.clipped);
    return clipped;
}

std::vector<std::uint64_t> render(const NoteList& noteList, ChannelTable& channels, std::uint64_t samples, Under under,
                                  const FinishedBlock& finished) {
    std::vector<PlacedTone> tones = placeTones(noteList, samples);
    SharedTable shared;
    shareValues(tones, shared);
    if (!finished) {
        std::vector<ChannelCursor> cursors;
        for (std::size_t channel = 0; channel < channels.size(); ++channel) {
            cursors.push_back(channelCursor(tones, channel, &seededNoise()));
            sumChannelIntoBuffer(cursors.back(), samples, under, channels[channel].data());
        }
        return clippedCounts(cursors);
    }
    std::vector<NoiseStream> streams;
    std::vector<bool> held;
    std::vector<ChannelCursor> cursors = streamChannels(tones, channels, samples, streams, held);
    std::vector<std::array<std::int16_t, BlockSamples>> blocks(channels.size());
    std::vector<const std::int16_t*> frames(channels.size());
    for (std::uint64_t start = 0; start < samples; start += BlockSamples) {
        const std::uint64_t end = std::min<std::uint64_t>(start + BlockSamples, samples);
        for (std::size_t channel = 0; channel < channels.size(); ++channel) {
            if (held[channel]) {
                frames[channel] = channels[channel].data() + start;
                continue;
            }
            sumBlock(cursors[channel], start, end, under, blocks[channel].data());
            frames[channel] = blocks[channel].data();
        }
        if (!finished(start, static_cast<std::size_t>(end - start), frames.data())) break;
    }
    return clippedCounts(cursors);
}

}  // namespace

std::vector<std::uint64_t> renderNotes(const NoteList& noteList, ChannelTable& channels) {
    return render(noteList, channels, channels.empty() ? 0 : channels[0].size(), Under::Buffer, nullptr);
}

std::vector<std::uint64_t> renderFloorAndNotes(const NoteList& noteList, ChannelTable& channels,
                                               std::uint64_t totalSamples, const FinishedBlock& finished) {
    return render(noteList, channels, totalSamples, Under::Floor, finished);
}

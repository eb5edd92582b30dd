// Each channel summed block by block: the floor and every sounding note, each sum saturated
// once; the frames handed on as they are finished.
#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <span>

#include "synth/floor.h"
#include "synth/placed_tones.h"
#include "synth/render.h"

namespace {

// Every note contributes at most twice its amplitude to a sample (where a sine's attack and release
// meet) and the floor at most 3: as many notes as the note list holds by default fit 32-bit sums.
static_assert(DefaultNoteCapacity * 2.0 * MaxPeakGain * NoteAmplitude + LargestFloor < 2147483647.0);
constexpr std::size_t BlockSamples = 4096;

// Stores each sum saturated to 16 bits; returns how many were saturated.
template <typename Sum>
std::uint32_t storeSaturated(std::span<const Sum> sums, std::int16_t* samples) {
    std::uint32_t saturated = 0;
    for (std::size_t j = 0; j < sums.size(); ++j) {
        const Sum stored = std::clamp<Sum>(sums[j], -32768, 32767);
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
    bool wideSums = false;                    // its notes at once can pass 32-bit sums
    std::size_t channel = 0;
    const BlockSums* seen = nullptr;          // shown each block's sums, where asked
};

ChannelCursor channelCursor(std::span<const PlacedTone> tones, std::size_t channel, NoiseStream* noise,
                            const BlockSums* seen) {
    ChannelCursor cursor;
    double loudest = 0.0;
    for (const PlacedTone& tone : tones) {
        if (tone.channel != channel || tone.n == 0) continue;
        cursor.waiting.push_back(&tone);
        loudest = std::max(loudest, std::fabs(tone.amplitude));
    }
    std::stable_sort(cursor.waiting.begin(), cursor.waiting.end(), [](auto* a, auto* b) { return a->offset < b->offset; });
    cursor.noise = noise;
    cursor.channel = channel;
    cursor.seen = seen;
    const double largest = static_cast<double>(mostAtOnce(cursor.waiting)) * 2.0 * loudest + LargestFloor;
    cursor.wideSums = largest > static_cast<double>(std::numeric_limits<std::int32_t>::max());
    return cursor;
}

template <typename Sum>
void showSums(const ChannelCursor& cursor, std::uint64_t start, std::span<const Sum> block) {
    if (cursor.seen == nullptr) return;
    std::array<std::int64_t, BlockSamples> wide;
    std::copy(block.begin(), block.end(), wide.begin());
    (*cursor.seen)(cursor.channel, start, std::span<const std::int64_t>(wide.data(), block.size()));
}

template <typename Sum>
void sumSounding(const FloorTable& floor, ChannelCursor& cursor, std::uint64_t start, std::size_t n, std::int16_t* out) {
    std::array<Sum, BlockSamples> sums;
    const std::span<Sum> block(sums.data(), n);
    fillFloorSamples(floor, *cursor.noise, block.data(), start, n);
    for (const PlacedTone* tone : cursor.sounding) addToneToBlock(block, start, *tone);
    showSums<Sum>(cursor, start, block);
    cursor.clipped += storeSaturated<Sum>(block, out);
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
    if (cursor.wideSums) {
        sumSounding<std::int64_t>(floor, cursor, start, n, out);
    } else {
        sumSounding<std::int32_t>(floor, cursor, start, n, out);
    }
    std::erase_if(cursor.sounding, [end](const PlacedTone* tone) { return soundingEnd(*tone) <= end; });
}

// The floor's draws of channel c start c × samples draws after the seeding: each channel takes
// its own stream of them.
std::vector<ChannelCursor> streamChannels(std::span<const PlacedTone> tones, std::size_t count, std::uint64_t samples,
                                          const NoiseStream& seeded, std::vector<NoiseStream>& streams,
                                          const BlockSums* seen) {
    streams.clear();
    for (std::size_t channel = 0; channel < count; ++channel) streams.push_back(noiseDrawsAhead(seeded, samples * channel));
    std::vector<ChannelCursor> cursors;
    for (std::size_t channel = 0; channel < count; ++channel) cursors.push_back(channelCursor(tones, channel, &streams[channel], seen));
    return cursors;
}

std::vector<std::uint64_t> clippedCounts(std::span<const ChannelCursor> cursors) {
    std::vector<std::uint64_t> clipped;
    for (const ChannelCursor& cursor : cursors) clipped.push_back(cursor.clipped);
    return clipped;
}

}  // namespace

RenderResult renderPiece(Rendering& rendering, std::span<const PlacedTone> placed, const SoundSettings& sound,
                         const NoiseStream& seeded, const FinishedBlock& finished, const BlockSums* sums) {
    std::vector<PlacedTone> tones(placed.begin(), placed.end());
    SharedTable shared;
    shareValues(tones, shared);
    const FloorTable floor = buildFloorTable(sound.sampleRate);
    const std::size_t channels = rendering.room.size();
    std::vector<NoiseStream> streams;
    std::vector<ChannelCursor> cursors = streamChannels(tones, channels, rendering.size.samples, seeded, streams, sums);
    const std::uint64_t totalSamples = rendering.size.samples;
    std::vector<std::array<std::int16_t, BlockSamples>> blocks(channels);
    std::vector<const std::int16_t*> frames(channels);
    for (std::uint64_t start = 0; start < totalSamples; start += BlockSamples) {
        const std::uint64_t end = std::min<std::uint64_t>(start + BlockSamples, totalSamples);
        for (std::size_t channel = 0; channel < channels; ++channel) {
            sumBlock(floor, cursors[channel], start, end, blocks[channel].data());
            frames[channel] = blocks[channel].data();
        }
        if (!finished(start, static_cast<std::size_t>(end - start), frames.data())) break;
    }
    return {clippedCounts(cursors)};
}

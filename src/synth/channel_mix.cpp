// Each channel summed block by block: the floor and every sounding note, each sum saturated
// once; the frames handed on as they are finished.
#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <new>
#include <span>

#include "synth/channel_sums.h"
#include "synth/floor.h"
#include "synth/placed_tones.h"
#include "synth/render.h"
#include "synth/threaded_render.h"
#include "synth/vector_loops.h"
#include "synth/work_threads.h"

namespace {

// Every note contributes at most twice its amplitude to a sample (where a sine's attack and release
// meet) and the floor at most 3: as many notes as the note list holds by default fit 32-bit sums.
static_assert(DefaultNoteCapacity * 2.0 * MaxPeakGain * NoteAmplitude + LargestFloor < 2147483647.0);

}  // namespace

// Prepares one channel for sumBlock: picks out its tones, orders them by onset and decides how
// wide its sums must be. The cursor keeps pointers to the tones, the shared table, the noise
// stream and the observer, so these must outlive it and stay where they are.
ChannelCursor channelCursor(std::span<const PlacedTone> tones, const SharedTable& shared, std::size_t channel,
                            NoiseStream* noise, const BlockSums* seen, VectorUnit vectors) {
    ChannelCursor cursor;
    cursor.tones = tones.data();
    cursor.shared = &shared;
    double loudest = 0.0;
    for (std::size_t i = 0; i < tones.size(); ++i) {
        // A tone of no samples is left out here and so never counts towards the bound on the sums.
        if (tones[i].channel != channel || tones[i].n == 0) continue;
        cursor.waiting.push_back(static_cast<ToneIndex>(i));
        loudest = std::max(loudest, std::fabs(tones[i].amplitude));
    }
    // A note list is mostly in order already: looked at once, it is sorted only where it is not.
    const auto byOnset = [tones](ToneIndex a, ToneIndex b) { return tones[a].offset < tones[b].offset; };
    // sumBlock takes tones from the front and stops at the first that starts too late, so an onset
    // out of order would hold back those behind it.
    if (!std::is_sorted(cursor.waiting.begin(), cursor.waiting.end(), byOnset)) {
        std::stable_sort(cursor.waiting.begin(), cursor.waiting.end(), byOnset);
    }
    cursor.noise = noise;
    cursor.channel = channel;
    cursor.seen = seen;
    cursor.vectors = vectors;
    // An upper bound for any sum of this channel, taking each simultaneous tone at twice the
    // loudest amplitude. 1000 tones at once of amplitude 10000 give about 20 million and fit 32
    // bits; 200000 of them give about 4 billion and need 64.
    const double largest = static_cast<double>(mostAtOnce(tones, cursor.waiting)) * 2.0 * loudest + LargestFloor;
    cursor.wideSums = largest > static_cast<double>(std::numeric_limits<std::int32_t>::max());
    return cursor;
}

namespace {

template <typename Sum>
void showSums(const ChannelCursor& cursor, std::uint64_t start, std::span<const Sum> block) {
    // The observer takes 64-bit sums whichever width the channel uses, so they are widened into a
    // copy, made only when someone looks.
    if (cursor.seen == nullptr) return;
    std::array<std::int64_t, BlockSamples> wide;
    std::copy(block.begin(), block.end(), wide.begin());
    (*cursor.seen)(cursor.channel, start, std::span<const std::int64_t>(wide.data(), block.size()));
}

template <typename Sum>
void sumSounding(const FloorTable& floor, ChannelCursor& cursor, std::uint64_t start, std::size_t n, std::int16_t* out) {
    std::array<Sum, BlockSamples> sums;
    const std::span<Sum> block(sums.data(), n);
    // The array starts uninitialised: the floor has to be written first, and the tones are then
    // added onto it.
    fillFloorSamples(floor, *cursor.noise, block.data(), start, n, cursor.vectors);
    for (const SoundingTone& sounding : cursor.sounding) {
        addToneToBlock(block, start, *sounding.tone, sounding.shared, sounding.partials.get(), cursor.vectors);
    }
    // Shown ahead of the saturation, so the observer gets the sums at their full size, beyond the
    // 16-bit range too.
    showSums<Sum>(cursor, start, block);
    cursor.clipped += storeSaturated(cursor.vectors, block.data(), block.size(), out);
}

}  // namespace

// The blocks of a channel must come in order and without gaps, since the cursor moves its noise
// stream, its next waiting tone and its sounding tones forward with each call. A block holds at
// most BlockSamples samples, the room of the arrays of sums.
void sumBlock(const FloorTable& floor, ChannelCursor& cursor, std::uint64_t start, std::uint64_t end,
              std::int16_t* out) {
    const auto n = static_cast<std::size_t>(end - start);
    // A tone joins as soon as its onset lies anywhere before the end of the block; one that starts
    // exactly at the end waits for the next block.
    while (cursor.next < cursor.waiting.size() && cursor.tones[cursor.waiting[cursor.next]].offset < end) {
        const PlacedTone* tone = &cursor.tones[cursor.waiting[cursor.next++]];
        // Only tones other than sines need a partial setup. It belongs to the sounding entry and
        // is freed when that entry is erased.
        cursor.sounding.push_back({tone, sharedValuesOf(*cursor.shared, *tone),
                                   tone->tone == Tone::Sine ? nullptr : std::make_unique<PartialSetup>(partialSetup(*tone))});
    }
    // With no tone sounding, the floor alone goes straight into the output: it is far too small to
    // need saturating, so the clipped count stays as it is.
    if (cursor.sounding.empty()) {
        fillFloorSamples(floor, *cursor.noise, out, start, n, cursor.vectors);
        return;
    }
    if (cursor.wideSums) {
        sumSounding<std::int64_t>(floor, cursor, start, n, out);
    } else {
        sumSounding<std::int32_t>(floor, cursor, start, n, out);
    }
    // The end of a tone is exclusive, so one that ends exactly with this block has nothing left
    // for the next and is dropped now.
    std::erase_if(cursor.sounding, [end](const SoundingTone& s) { return soundingEnd(*s.tone) <= end; });
}

namespace {

// The floor's draws of channel c start c × samples draws after the seeding: each channel takes
// its own stream of them.
std::vector<ChannelCursor> streamChannels(std::span<const PlacedTone> tones, const SharedTable& shared,
                                          std::size_t count, std::uint64_t samples, const NoiseStream& seeded,
                                          std::vector<NoiseStream>& streams, const BlockSums* seen, VectorUnit vectors) {
    streams.clear();
    // All streams are made before any cursor points into the vector, because a later push_back
    // could move them and leave those pointers dangling. With 1000 samples, channel 2 starts 2000
    // draws in, just as if the channels were drawn one after the other.
    for (std::size_t channel = 0; channel < count; ++channel) streams.push_back(noiseDrawsAhead(seeded, samples * channel));
    std::vector<ChannelCursor> cursors;
    for (std::size_t channel = 0; channel < count; ++channel) {
        cursors.push_back(channelCursor(tones, shared, channel, &streams[channel], seen, vectors));
    }
    return cursors;
}

std::vector<std::uint64_t> clippedCounts(std::span<const ChannelCursor> cursors) {
    std::vector<std::uint64_t> clipped;
    for (const ChannelCursor& cursor : cursors) clipped.push_back(cursor.clipped);
    return clipped;
}

}  // namespace

RenderResult renderPiece(Rendering& rendering, std::span<const PlacedTone> tones, const SoundSettings& sound,
                         const NoiseStream& seeded, const FinishedBlock& finished, const BlockSums* sums,
                         const RenderWork& work) {
    if (tones.size() > MaxRenderedTones) throw std::bad_alloc();  // more than the renderer can name
    SharedTable shared;
    // The table must be filled before the cursors are made, and lives in this function because
    // they keep its address.
    shareValues(tones, shared, work.threads, work.vectors);
    const FloorTable floor = buildFloorTable(sound.sampleRate);
    const std::size_t channels = rendering.room.size();
    // The sums before saturation are shown in order from the calling thread alone.
    if (ThreadsCanStart && work.threads > 1 && sums == nullptr) {
        std::vector<ChannelCursor> cursors;
        for (std::size_t channel = 0; channel < channels; ++channel) {
            // These cursors get no noise stream of their own; renderOnThreads is handed the seeded
            // one instead.
            cursors.push_back(channelCursor(tones, shared, channel, nullptr, nullptr, work.vectors));
        }
        RenderResult result;
        // When this returns false, the piece is rendered below on the calling thread, with new
        // cursors that start from the first sample.
        if (renderOnThreads(floor, cursors, seeded, rendering.size.samples, work.threads, finished, result)) return result;
    }
    // Declared ahead of the cursors and left untouched after them, since each cursor draws its
    // noise through a pointer into this vector.
    std::vector<NoiseStream> streams;
    std::vector<ChannelCursor> cursors =
        streamChannels(tones, shared, channels, rendering.size.samples, seeded, streams, sums, work.vectors);
    const std::uint64_t totalSamples = rendering.size.samples;
    std::vector<std::array<std::int16_t, BlockSamples>> blocks(channels);
    std::vector<const std::int16_t*> frames(channels);
    for (std::uint64_t start = 0; start < totalSamples; start += BlockSamples) {
        // The last block is cut to the samples that remain, so its length may be below
        // BlockSamples.
        const std::uint64_t end = std::min<std::uint64_t>(start + BlockSamples, totalSamples);
        for (std::size_t channel = 0; channel < channels; ++channel) {
            sumBlock(floor, cursors[channel], start, end, blocks[channel].data());
            // The same buffers serve every block, so the receiver has to use or copy the frames
            // before it returns.
            frames[channel] = blocks[channel].data();
        }
        // A false from the receiver ends the rendering early; the clipped counts then cover only
        // the blocks summed so far, this one included.
        if (!finished(start, static_cast<std::size_t>(end - start), frames.data())) break;
    }
    return {clippedCounts(cursors)};
}

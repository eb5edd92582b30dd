// Inside the renderer: one channel's way through the piece block by block, and each block's sums.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "synth/floor.h"
#include "synth/noise.h"
#include "synth/partials.h"
#include "synth/placed_tones.h"
#include "synth/placement.h"
#include "synth/render.h"
#include "synth/vector_unit.h"

inline constexpr std::size_t BlockSamples = 4096;

// A tone while it sounds, with the values it shares and what its partials take from cos and exp,
// worked out once.
struct SoundingTone {
    const PlacedTone* tone;
    const SharedValues* shared;
    std::unique_ptr<PartialSetup> partials;  // none for a sine
};

struct ChannelCursor {
    const PlacedTone* tones = nullptr;        // the piece's
    std::vector<ToneIndex> waiting;           // of tones, by onset, not yet sounding
    std::vector<SoundingTone> sounding;
    std::size_t next = 0;                     // first of waiting not yet sounding
    NoiseStream* noise = nullptr;             // where its floor draws come from
    std::uint64_t clipped = 0;                // samples saturated so far
    bool wideSums = false;                    // its notes at once can pass 32-bit sums
    std::size_t channel = 0;
    const BlockSums* seen = nullptr;          // shown each block's sums, where asked
    VectorUnit vectors = VectorUnit::Plain;
    const SharedTable* shared = nullptr;      // the values the notes of one frequency share
};

// The channel's sounding tones by onset, from the start of the piece, its floor drawn from noise,
// each tone's shared values from shared.
ChannelCursor channelCursor(std::span<const PlacedTone> tones, const SharedTable& shared, std::size_t channel,
                            NoiseStream* noise, const BlockSums* seen, VectorUnit vectors);

// Samples start to end of the channel into out: the floor plus every sounding note, each sum
// saturated once. The cursor moves on to end.
void sumBlock(const FloorTable& floor, ChannelCursor& cursor, std::uint64_t start, std::uint64_t end, std::int16_t* out);

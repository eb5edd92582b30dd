// Rendering a whole piece: the floor and every placed note, each channel summed block by block
// and saturated once, the finished frames handed on as they are made.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <vector>

#include "notes/note_list.h"
#include "synth/noise.h"
#include "synth/placement.h"
#include "synth/sound.h"

// The piece's channels and its samples, up to the end of its last note, and for a tone of partials
// the release after it.
struct PieceSize {
    int channelCount = 1;
    std::uint64_t samples = 0;
};
PieceSize pieceSize(const NoteList& noteList, const SoundSettings& sound);

// What a rendering holds from before anything is shown until its last block: room for every
// sample of every channel, reserved and never filled: reserving it first refuses a piece whose
// samples cannot be held before anything is written. One preparation serves any number of
// renderings of its size.
struct Rendering {
    PieceSize size;
    std::vector<std::vector<std::int16_t>> room;
};
// 0, or -1 when the room cannot be had, the rendering then left empty.
int prepareRendering(const PieceSize& size, Rendering& rendering);

// Takes each finished block of frames: its first frame, its length and, by channel, where its
// samples lie. Answers false to stop the rendering.
using FinishedBlock = std::function<bool(std::uint64_t first, std::size_t count, const std::int16_t* const* channels)>;

struct RenderResult {
    std::vector<std::uint64_t> clipped;  // per channel, how many samples were saturated
};

// Sees the sums of a block of one channel before they are saturated: the channel, the block's first
// sample and its sums. A block in which no note sounds holds the floor alone and is not shown.
using BlockSums = std::function<void(std::size_t channel, std::uint64_t first, std::span<const std::int64_t> sums)>;

// The floor and the tones, as placeTones placed them within the rendering's samples, in one pass:
// every sample of every channel, each channel's floor taking the draws that the seeded noise gives
// it, channel 0 first. The frames go block by block to finished, and their sums to sums where given.
RenderResult renderPiece(Rendering& rendering, std::span<const PlacedTone> tones, const SoundSettings& sound,
                         const NoiseStream& seeded, const FinishedBlock& finished, const BlockSums* sums = nullptr);

// Inside the renderer: a piece rendered on several threads, its frames handed on in order.
#pragma once

#include <vector>

#include "synth/channel_sums.h"
#include "synth/render.h"

// Every channel of the piece from the cursors' tones (their noise unused), each channel's floor
// from the seeded draws jumped to its place, summed on up to threads workers; finished hears the
// blocks in order, as the sequential renderer hands them. 0 workers started: false, nothing done.
bool renderOnThreads(const FloorTable& floor, std::span<const ChannelCursor> channels, const NoiseStream& seeded,
                     std::uint64_t samples, int threads, const FinishedBlock& finished, RenderResult& result);

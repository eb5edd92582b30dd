// A rendered piece as a WAV file: its header, then its frames block by block as they are rendered.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <vector>

#include "synth/render.h"
#include "wav/wav_writer.h"

// The bytes of the piece's samples, 16 bits each.
std::uint64_t wavDataBytes(const PieceSize& size);

struct WavRendering {
    bool written = false;                // every byte reached the sink
    std::vector<std::uint64_t> clipped;  // per channel, how many samples were saturated
};

// The header, then every block of frames into the sink as the piece is rendered; done hears how
// many frames are finished after each block. A failed write stops the rendering. The piece's data
// bytes fit the header's 32 bits.
WavRendering renderWav(Rendering& rendering, std::span<const PlacedTone> tones, const SoundSettings& sound,
                       const NoiseStream& noise, const ByteSink& sink, const std::function<void(std::uint64_t)>& done);

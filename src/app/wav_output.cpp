// A rendered piece as a WAV file: its header, then its frames block by block as they are rendered.
#include "app/wav_output.h"

// Streams a piece into a sink as 16-bit WAV: renderWav writes the header with the size computed
// here, then has renderPiece pass it each block. 44100 samples in two channels make 176400 bytes.
std::uint64_t wavDataBytes(const PieceSize& size) {
    return size.samples * static_cast<std::uint64_t>(size.channelCount) * 2;
}

WavRendering renderWav(Rendering& rendering, std::span<const PlacedTone> tones, const SoundSettings& sound,
                       const NoiseStream& noise, const ByteSink& sink, const std::function<void(std::uint64_t)>& done) {
    const int channelCount = rendering.size.channelCount;
    WavRendering wav;
    wav.written = writeWavHeader(sink, sound.sampleRate, channelCount, 16,
                                 static_cast<std::uint32_t>(wavDataBytes(rendering.size)));
    wav.clipped = renderPiece(rendering, tones, sound, noise,
                              [&](std::uint64_t first, std::size_t count, const std::int16_t* const* frames) {
                                  // After a failed write, the header's included, no more frames
                                  // are written, and the false returned below stops the rendering.
                                  wav.written = wav.written && writeFrames(sink, channelCount, count, frames);
                                  done(first + count);
                                  return wav.written;
                              }).clipped;
    return wav;
}

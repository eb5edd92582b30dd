// The WAV file: its 44-byte header and its frames of 16-bit samples.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>

// The RIFF size field is 32 bits and counts the 36 bytes after it besides the samples.
inline constexpr std::uint64_t MaxWavDataBytes = 0xFFFFFFFFull - 36;

using WavHeader = std::array<std::uint8_t, 44>;

WavHeader buildWavHeader(std::int32_t sampleRate, std::int32_t channelCount, std::int32_t bitsPerSample,
                         std::uint32_t dataSize);
// Where the file's bytes go, in order: answers false when they could not all be written.
using ByteSink = std::function<bool(const void* bytes, std::size_t size)>;

// The header; false when the write failed.
bool writeWavHeader(const ByteSink& sink, std::int32_t sampleRate, std::int32_t channelCount,
                    std::int32_t bitsPerSample, std::uint32_t dataSize);
// Frame i holds sample i of each channel in channel order: left, then right.
void interleaveSamples(const std::int16_t* const* channels, int channelCount, std::uint32_t frameCount,
                       std::int16_t* destination);
// One block of frames, its samples given by channel; false when a write failed.
bool writeFrames(const ByteSink& sink, int channelCount, std::size_t count, const std::int16_t* const* channels);

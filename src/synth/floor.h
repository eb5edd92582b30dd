// The background floor: a 16 Hz hum of amplitude 2 plus integer noise.
#pragma once

#include <cstdint>
#include <vector>

#include "synth/noise.h"
#include "synth/sound.h"

inline constexpr double LargestFloor = 3.0;  // the most the floor adds to a sample

// Floor sample i with the draw r, by the formula.
std::int16_t backgroundFloorSample(std::uint64_t i, int r, int sampleRate);
// The samples after which the hum starts again at the same phase: rate / gcd(rate, 16), a whole
// number of hum periods (250 at 4000, 11025 at 44100).
std::uint32_t humRepeatSamples(int sampleRate);
// The hum's truncated part by phase, worked out once per run, and the phases where the hum lies so
// near a whole number that only the formula can say which side it falls.
struct FloorTable {
    int sampleRate = SampleRate;
    std::vector<std::int32_t> bases;          // one per phase, humRepeatSamples of them
    std::vector<std::uint32_t> exactPhases;   // ascending, then bases.size()
};
FloorTable buildFloorTable(int sampleRate);
// The floor's samples first to first + count − 1, the next count draws taken in order.
void fillFloorSamples(const FloorTable& table, NoiseStream& noise, std::int16_t* samples, std::uint64_t first,
                      std::uint64_t count);
void fillFloorSamples(const FloorTable& table, NoiseStream& noise, std::int32_t* sums, std::uint64_t first,
                      std::uint64_t count);
void fillFloorSamples(const FloorTable& table, NoiseStream& noise, std::int64_t* sums, std::uint64_t first,
                      std::uint64_t count);

// The renderer's simple loops, each in a version for every vector unit: the same integers on all.
#pragma once

#include <cstddef>
#include <cstdint>

#include "synth/vector_unit.h"

// out[t] = w + (w < 0) for w = draws[t] mod 5 + bases[t]: the floor where the hum is clear of
// whole numbers.
void floorRun(VectorUnit unit, const int* draws, const std::int32_t* bases, std::size_t count, std::int16_t* out);
void floorRun(VectorUnit unit, const int* draws, const std::int32_t* bases, std::size_t count, std::int32_t* out);
void floorRun(VectorUnit unit, const int* draws, const std::int32_t* bases, std::size_t count, std::int64_t* out);

// samples[j] = sums[j] saturated to 16 bits; how many were saturated.
std::uint32_t storeSaturated(VectorUnit unit, const std::int32_t* sums, std::size_t count, std::int16_t* samples);
std::uint32_t storeSaturated(VectorUnit unit, const std::int64_t* sums, std::size_t count, std::int16_t* samples);

// dest[j] += values[j]: a tone's shared values added into the sums.
void addValues(VectorUnit unit, const std::int16_t* values, std::size_t count, std::int32_t* dest);
void addValues(VectorUnit unit, const std::int16_t* values, std::size_t count, std::int64_t* dest);

// Products of gains and wave values truncated and added into sums, as truncateToInt32 gives them.
#pragma once

#include <cstddef>
#include <cstdint>

#include "synth/vector_unit.h"

// dest[j] += truncateToInt32(gains[j] · wave[j]) for j below count, the same on every unit.
void addTruncatedProducts(VectorUnit unit, const double* gains, const double* wave, std::size_t count, std::int32_t* dest);
void addTruncatedProducts(VectorUnit unit, const double* gains, const double* wave, std::size_t count, std::int64_t* dest);
// The same with one gain for every value.
void addTruncatedProducts(VectorUnit unit, double gain, const double* wave, std::size_t count, std::int32_t* dest);
void addTruncatedProducts(VectorUnit unit, double gain, const double* wave, std::size_t count, std::int64_t* dest);

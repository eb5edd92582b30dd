// Truncated sine values, each the integer the formula gives with the C library's sin, which is
// called only where a cheaper value lies too near a whole number to tell which way it truncates.
#pragma once

#include <cstddef>
#include <cstdint>

#include "synth/vector_unit.h"

inline constexpr std::size_t SineRun = 256;  // values made at a time

// out[j] = truncateToInt32(gains[j] · sin(step · k)) for k = k0 + j and j below count, at most
// SineRun: to the last bit what std::sin gives, for every step, gain and k, on every unit. out has
// room for SineRun values; those past count are left undefined.
void truncatedSines(VectorUnit unit, double step, std::uint64_t k0, std::size_t count, const double* gains,
                    std::int32_t* out);

// sin(x) within 2^-46 for |x| up to 2^30, from x reduced by multiples of π and a polynomial.
double nearSine(double x);

// The vector units the renderer's inner loops may use: the plain code, or the same code built for
// AVX2 or AVX-512, which gives the same bits (no fused multiply-add, each operation as written).
#pragma once

#include <array>

enum class VectorUnit : unsigned char { Plain, Avx2, Avx512 };
inline constexpr std::array<VectorUnit, 3> VectorUnits{VectorUnit::Plain, VectorUnit::Avx2, VectorUnit::Avx512};

// Whether this build and this processor have the unit; the plain code runs everywhere.
bool hasVectorUnit(VectorUnit unit);
// The widest unit that both have.
VectorUnit widestVectorUnit();

// What the units' versions of a function are built with, where the compiler can build them.
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define VELKARESONYTH_VECTOR_UNITS 1
#define VELKARESONYTH_AVX2 __attribute__((target("avx2")))
#define VELKARESONYTH_AVX512 __attribute__((target("avx512f,avx512dq,avx512bw,avx512vl")))
#endif

// The vector units this processor has, as it reports them.
#include "synth/vector_unit.h"

// Answers for build and processor together: without the compiled versions, both wider units are
// refused whatever the processor offers.
bool hasVectorUnit(VectorUnit unit) {
    switch (unit) {
    case VectorUnit::Plain: return true;
#ifdef VELKARESONYTH_VECTOR_UNITS
    case VectorUnit::Avx2: return __builtin_cpu_supports("avx2");
    case VectorUnit::Avx512:
        // All four are required because the AVX-512 versions are built with all four enabled and
        // may use instructions from each.
        return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512dq") &&
               __builtin_cpu_supports("avx512bw") && __builtin_cpu_supports("avx512vl");
#else
    case VectorUnit::Avx2:
    case VectorUnit::Avx512: return false;
#endif
    }
    return false;
}

// Asks from widest to narrowest, so the first match wins.
VectorUnit widestVectorUnit() {
    if (hasVectorUnit(VectorUnit::Avx512)) return VectorUnit::Avx512;
    if (hasVectorUnit(VectorUnit::Avx2)) return VectorUnit::Avx2;
    return VectorUnit::Plain;
}

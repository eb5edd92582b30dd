// MIDI keys to absolute cents through a scale and a keyboard mapping, as Scala lays them out.
#include <cmath>

#include "notes/note_list_contract.h"
#include "scala/scala.h"

namespace {

// Rounds the quotient down, where C++ division truncates toward zero: -1 / 12 gives 0 with
// remainder -1, and the correction makes it -1. Keys below the middle key need this to land in the
// period below. b must not be 0.
std::int64_t floorDivide(std::int64_t a, std::int64_t b) { return a / b - (a % b != 0 && (a < 0) != (b < 0)); }
// For a positive b the result lies in 0 to b - 1, also for a negative a: floorModulo(-1, 12) is -1
// + 12 = 11.
std::int64_t floorModulo(std::int64_t a, std::int64_t b) { return a - floorDivide(a, b) * b; }

// Cents of a degree above degree 0: whole periods, then the degree within the period.
double pitchOfDegree(const Scale& scale, std::int64_t degree) {
    const auto n = static_cast<std::int64_t>(scale.cents.size());
    const double period = scale.cents.back();
    const std::int64_t m = floorModulo(degree, n);
    // Degree 0 is not stored, so degree m sits at index m - 1, and the last entry counts only as
    // the period. With twelve steps of 100 cents, degree -1 has m = 11 and gives -1200 + 1100 =
    // -100.
    const double withinPeriod = m == 0 ? 0.0 : scale.cents[static_cast<std::size_t>(m - 1)];
    return static_cast<double>(floorDivide(degree, n)) * period + withinPeriod;
}

// Cents of the key above degree 0; each repeat of the mapping adds the formal octave.
bool mappedPitch(const Scale& scale, const KeyboardMap& map, int key, double& pitch) {
    const std::int64_t offset = key - map.middleKey;
    // Size 0 has to leave here, since the divisions below would divide by it.
    if (map.mapSize == 0) {
        pitch = pitchOfDegree(scale, offset);
        return true;
    }
    const std::int64_t m = floorModulo(offset, map.mapSize);
    // The list may be shorter than the map size; the keys it does not reach count as unmapped.
    if (m >= static_cast<std::int64_t>(map.degrees.size())) return false;
    const int degree = map.degrees[static_cast<std::size_t>(m)];
    if (degree == UnmappedKey) return false;
    const std::int64_t octaveDegree = map.octaveDegree == 0 ? static_cast<std::int64_t>(scale.cents.size())
                                                            : map.octaveDegree;
    pitch = pitchOfDegree(scale, degree) +
            static_cast<double>(floorDivide(offset, map.mapSize)) * pitchOfDegree(scale, octaveDegree);
    return true;
}

}  // namespace

int prepareRetuning(const Scale& scale, const KeyboardMap& map, Retuning& retuning, ScalaError& error) {
    if (scale.cents.empty()) {
        error = {ScalaFault::ZeroPitches, 0, 0};
        return -1;
    }
    retuning = {scale, map, 0.0};
    // The reference pitch ignores firstKey and lastKey, so the reference key may lie outside the
    // retuned range. On failure the retuning has already been overwritten.
    if (!mappedPitch(scale, map, map.referenceKey, retuning.referencePitch)) {
        error = {ScalaFault::UnmappedReference, map.referenceKeyLine, ReferenceKeyField};
        return -1;
    }
    return 0;
}

bool retuneKey(const Retuning& retuning, int key, double& cents) { return retuneKeyAt(retuning, key, 440.0, cents); }

bool retuneKeyAt(const Retuning& retuning, int key, double standardHz, double& cents) {
    const KeyboardMap& map = retuning.map;
    if (key < map.firstKey || key > map.lastKey) {
        cents = 100.0 * key;
        return true;
    }
    double pitch = 0.0;
    if (!mappedPitch(retuning.scale, map, key, pitch)) return false;
    // Only the distance from the reference key counts, so the key that is degree 0 cancels out.
    // With referenceHz 220 and standardHz 440 the logarithm is -1, and the reference key itself
    // comes out at 6900 - 1200 = 5700.
    cents = 6900.0 + 1200.0 * std::log2(map.referenceHz / standardHz) + (pitch - retuning.referencePitch);
    return true;
}

double centsToHz(double cents) { return centsToHz(cents, 440.0f); }

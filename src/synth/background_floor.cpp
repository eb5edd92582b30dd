// The background floor under every note: a 16 Hz hum of amplitude 2 plus integer noise.
#include <algorithm>
#include <cmath>
#include <numeric>

#include "numeric/conversions.h"
#include "synth/floor.h"

namespace {

constexpr int HumHz = 16;

// The angle of any sample below 2^32 strays from its phase's by less than 1e-7 rad (roundings and
// the 2π literal's residue added up over the periods), moving the hum by less than 2e-7: a hum
// further than this from a whole number truncates alike wherever the phase recurs.
constexpr double WholeNumberMargin = 1e-6;

double humAt(std::uint64_t i, int sampleRate) {
    const double angle = ((static_cast<double>(i) * 16.0) * 6.283185307179586) / static_cast<double>(sampleRate);
    return std::sin(angle) + std::sin(angle);
}

}  // namespace

std::int16_t backgroundFloorSample(std::uint64_t i, int r, int sampleRate) {
    // "+ -2.0" and "sin + sin", not "- 2.0" and "2 * sin": the truncation of every sample near
    // the hum's zeros depends on these exact roundings.
    const double noise = static_cast<double>(r % 5) + -2.0;
    return static_cast<std::int16_t>(truncateToInt32(noise + humAt(i, sampleRate)));
}

std::uint32_t humRepeatSamples(int sampleRate) {
    return static_cast<std::uint32_t>(sampleRate / std::gcd(sampleRate, HumHz));
}

// Away from whole numbers the hum h gives, with m = r mod 5, a sum noise + hum strictly between
// w = m − 2 + floor(h) and w + 1: truncated toward zero it is w, or w + 1 below zero. There the
// truncation does not depend on the angle's last bits, so one repeat of floor(h) − 2 serves the
// whole piece; the phases near whole numbers (the zeros, and at some rates the peaks and the
// halves) take the exact formula.
FloorTable buildFloorTable(int sampleRate) {
    FloorTable table;
    table.sampleRate = sampleRate;
    const std::uint32_t repeat = humRepeatSamples(sampleRate);
    table.bases.resize(repeat);
    for (std::uint32_t p = 0; p < repeat; ++p) {
        const double h = humAt(p, sampleRate);
        if (std::fabs(h - std::nearbyint(h)) < WholeNumberMargin) table.exactPhases.push_back(p);
        table.bases[p] = backgroundFloorSample(p, 4, sampleRate) - 4;  // w >= 0 for m = 4
    }
    table.exactPhases.push_back(repeat);
    return table;
}

namespace {

// The runs between the exact phases come from the table.
template <typename Sample>
void fillFloor(const FloorTable& table, NoiseStream& noise, Sample* samples, std::uint64_t first, std::uint64_t count) {
    constexpr std::size_t Chunk = 4000;  // draws taken at a time
    const std::uint64_t repeat = table.bases.size();
    std::array<int, Chunk> draws;
    for (std::uint64_t done = 0; done < count; done += Chunk) {
        const auto n = static_cast<std::size_t>(std::min<std::uint64_t>(Chunk, count - done));
        drawNoise(noise, draws.data(), n);
        Sample* out = samples + done;
        for (std::size_t j = 0; j < n;) {
            const std::uint64_t i = first + done + j;
            const auto p = static_cast<std::uint32_t>(i % repeat);
            const std::uint32_t exact = *std::lower_bound(table.exactPhases.begin(), table.exactPhases.end(), p);
            if (exact == p) {
                out[j] = backgroundFloorSample(i, draws[j], table.sampleRate);
                ++j;
                continue;
            }
            const std::size_t run = std::min<std::size_t>(exact - p, n - j);
            const std::int32_t* bases = &table.bases[p];
            const int* r = &draws[j];
            for (std::size_t t = 0; t < run; ++t) {
                const std::int32_t w = static_cast<std::int32_t>(static_cast<std::uint32_t>(r[t]) % 5) + bases[t];
                out[j + t] = static_cast<Sample>(w + (w < 0));
            }
            j += run;
        }
    }
}

}  // namespace

void fillFloorSamples(const FloorTable& table, NoiseStream& noise, std::int16_t* samples, std::uint64_t first,
                      std::uint64_t count) {
    fillFloor(table, noise, samples, first, count);
}

void fillFloorSamples(const FloorTable& table, NoiseStream& noise, std::int32_t* sums, std::uint64_t first,
                      std::uint64_t count) {
    fillFloor(table, noise, sums, first, count);
}

void fillFloorSamples(const FloorTable& table, NoiseStream& noise, std::int64_t* sums, std::uint64_t first,
                      std::uint64_t count) {
    fillFloor(table, noise, sums, first, count);
}

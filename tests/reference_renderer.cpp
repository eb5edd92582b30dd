// The reference renderer: each formula written out once, plainly, in double precision.
#include "reference_renderer.h"

#include <cmath>
#include <cstdlib>

namespace {

constexpr double Rate = 4000.0;
constexpr double Amplitude = 10000.0;

// Truncation toward zero, with NaN as 0 and saturation beyond 32 bits.
std::int64_t truncated(double x) {
    if (std::isnan(x)) return 0;
    if (x >= 2147483647.0) return 2147483647;
    if (x <= -2147483648.0) return -2147483648LL;
    return static_cast<std::int64_t>(x);
}

std::int16_t saturated(std::int64_t sum) {
    return static_cast<std::int16_t>(sum > 32767 ? 32767 : sum < -32768 ? -32768 : sum);
}

void putLe(std::string& bytes, std::uint64_t value, int width) {
    for (int i = 0; i < width; ++i) bytes += static_cast<char>(value >> (8 * i) & 0xFF);
}

}  // namespace

double referenceFrequency(float noteValue, const std::array<float, 12>& offsets, float highSharp, float pitchStandard) {
    double cents = noteValue;
    if (noteValue < 128.0f) {
        const int n = static_cast<int>(truncated(noteValue));
        cents = n < 0 || n > 127 ? 0.0
                                 : (n * 100.0 + static_cast<double>(offsets[static_cast<std::size_t>(n % 12)])) +
                                       static_cast<double>(highSharp) * ((n - 69.0) / 12.0);
    }
    if (cents < 0.0) return 0.0;
    return (static_cast<double>(pitchStandard) / 53.81737057623914) * std::exp((0.6931471805599453 * cents) / 1200.0);
}

std::uint32_t referencePeriod(double frequency) {
    if (!(frequency > 0.0) || !std::isfinite(frequency)) return 0;
    const double P = Rate / frequency;
    return P >= 4294967295.0 ? 4294967295u : static_cast<std::uint32_t>(P);
}

// Attack over the first 8P samples, release over the last 4P; where they overlap on a short
// note both are added, and the sustain lies between them.
std::vector<std::int64_t> referenceTone(double frequency, std::uint64_t n) {
    const double step = (frequency * 6.283185307179586) * 0.00025;
    const std::uint64_t P = referencePeriod(frequency);
    const std::uint64_t releaseStart = n >= 4 * P ? n - 4 * P : 0;
    std::vector<std::int64_t> tone(n);
    for (std::uint64_t k = 0; k < n; ++k) {
        const double sine = std::sin(step * static_cast<double>(k));
        const bool inAttack = k < 8 * P;
        const bool inRelease = P > 0 && k >= releaseStart;
        if (inAttack) tone[k] += truncated((Amplitude / 8.0) * (static_cast<double>(k + 1) / static_cast<double>(P)) * sine);
        if (!inAttack && !inRelease) tone[k] += truncated(Amplitude * sine);
        if (inRelease) {
            tone[k] += truncated(Amplitude * (static_cast<double>(n - k) / (static_cast<double>(P) * 4.0)) * sine);
        }
    }
    return tone;
}

std::vector<std::vector<std::int16_t>> referenceChannels(const std::vector<ReferenceNote>& notes, int channelCount,
                                                         std::uint64_t samples, unsigned seed,
                                                         std::vector<std::uint64_t>* clipped) {
    std::vector<std::vector<std::int64_t>> sums(static_cast<std::size_t>(channelCount), std::vector<std::int64_t>(samples));
    std::srand(seed);
    for (auto& channel : sums) {
        for (std::uint64_t i = 0; i < samples; ++i) {
            const double noise = static_cast<double>(std::rand() % 5) + -2.0;
            const double angle = ((static_cast<double>(i) * 16.0) * 6.283185307179586) / Rate;
            channel[i] = truncated(noise + (std::sin(angle) + std::sin(angle)));
        }
    }
    for (const ReferenceNote& note : notes) {
        const std::uint64_t first = std::uint64_t{note.onset} * 4;
        const std::vector<std::int64_t> tone = referenceTone(note.frequency, std::uint64_t{note.duration} * 4);
        for (std::uint64_t k = 0; k < tone.size() && first + k < samples; ++k) {
            sums[static_cast<std::size_t>(note.channel)][first + k] += tone[k];
        }
    }
    std::vector<std::vector<std::int16_t>> channels;
    if (clipped != nullptr) clipped->clear();
    for (const auto& channel : sums) {
        channels.emplace_back();
        std::uint64_t outside = 0;
        for (const std::int64_t sum : channel) {
            channels.back().push_back(saturated(sum));
            outside += sum > 32767 || sum < -32768;
        }
        if (clipped != nullptr) clipped->push_back(outside);
    }
    return channels;
}

std::string referenceWavBytes(const std::vector<std::vector<std::int16_t>>& channels) {
    const std::uint64_t frames = channels.empty() ? 0 : channels[0].size();
    const std::uint64_t dataBytes = frames * channels.size() * 2;
    std::string bytes = "RIFF";
    putLe(bytes, dataBytes + 36, 4);
    bytes += "WAVEfmt ";
    putLe(bytes, 16, 4);
    putLe(bytes, 1, 2);
    putLe(bytes, channels.size(), 2);
    putLe(bytes, 4000, 4);
    putLe(bytes, 4000 * channels.size() * 2, 4);
    putLe(bytes, channels.size() * 2, 2);
    putLe(bytes, 16, 2);
    bytes += "data";
    putLe(bytes, dataBytes, 4);
    for (std::uint64_t i = 0; i < frames; ++i) {
        for (const auto& channel : channels) putLe(bytes, static_cast<std::uint16_t>(channel[i]), 2);
    }
    return bytes;
}

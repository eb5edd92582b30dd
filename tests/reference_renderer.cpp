// The reference renderer: each formula written out once, plainly, in double precision.
#include "reference_renderer.h"

#include <cmath>
#include <cstdlib>

namespace {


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

constexpr double Pi = 3.141592653589793;

// Partial h's level before the levels are divided by the sum of their sizes: the organ's table; a
// string plucked at a seventh of its length, whose mode h pulls on the bridge with sin(h π / 7) / h.
std::vector<double> partialLevels(ReferenceTone tone) {
    switch (tone) {
    case ReferenceTone::Sine: return {1.0};
    case ReferenceTone::Organ: return {1.0, 0.6, 0.4, 0.25, 0.2, 0.12, 0.08, 0.05};
    case ReferenceTone::Harpsichord: {
        std::vector<double> levels;
        for (int h = 1; h <= 16; ++h) levels.push_back(std::sin(h * Pi / 7.0) / h);
        return levels;
    }
    }
    return {};
}

// exp(−t / τ) at t = k / rate for partial h of a harpsichord note of F Hz, τ = 1.2 s for the 261.63 Hz
// of middle C and as 1 / √(h F) elsewhere; the others do not decay.
double decay(ReferenceTone tone, int h, double frequency, std::uint64_t k, int rate) {
    if (tone != ReferenceTone::Harpsichord || !(frequency > 0.0)) return 1.0;
    const double middleC = 440.0 * std::pow(2.0, -9.0 / 12.0);
    const double tau = 1.2 * std::sqrt(middleC / (h * frequency));
    return std::exp(-(static_cast<double>(k) / rate) / tau);
}

// The milliseconds of a tone of partials' rise from its start and of its fall after its written end.
int attackMs(ReferenceTone tone) { return tone == ReferenceTone::Organ ? 10 : 1; }
int releaseMs(ReferenceTone tone) { return tone == ReferenceTone::Organ ? 20 : 30; }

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

std::uint32_t referencePeriod(double frequency, int rate) {
    if (!(frequency > 0.0) || !std::isfinite(frequency)) return 0;
    const double P = rate / frequency;
    return P >= 4294967295.0 ? 4294967295u : static_cast<std::uint32_t>(P);
}

std::size_t referencePartialCount(double frequency, const ReferenceSound& sound) {
    const std::vector<double> levels = partialLevels(sound.tone);
    if (sound.tone == ReferenceTone::Sine) return 1;
    std::size_t count = 0;
    for (std::size_t h = 1; h <= levels.size(); ++h) count += h * frequency < sound.rate / 2.0;
    return count;
}

// A sine: attack over the first 8P samples, release over the last 4P; where they overlap on a
// short note both apply, each truncated on its own, and the sustain lies between them.
std::vector<std::int64_t> referenceSine(double frequency, std::uint64_t n, int rate, double A) {
    const double step = (frequency * 6.283185307179586) * (1.0 / rate);
    const std::uint64_t P = referencePeriod(frequency, rate);
    const std::uint64_t releaseStart = n >= 4 * P ? n - 4 * P : 0;
    std::vector<std::int64_t> tone(n);
    for (std::uint64_t k = 0; k < n; ++k) {
        const bool inAttack = k < 8 * P;
        const bool inRelease = P > 0 && k >= releaseStart;
        const double attackGain = (A / 8.0) * (static_cast<double>(k + 1) / static_cast<double>(P));
        const double releaseGain = A * (static_cast<double>(n - k) / (static_cast<double>(P) * 4.0));
        const double sine = std::sin(step * static_cast<double>(k));
        if (inAttack) tone[k] += truncated(attackGain * sine);
        if (!inAttack && !inRelease) tone[k] += truncated(A * sine);
        if (inRelease) tone[k] += truncated(releaseGain * sine);
    }
    return tone;
}

// A tone of partials: a straight rise to the full amplitude over its attack, held to the written
// end, then a straight fall from the level reached to nothing over its release; each sample the sum
// over its partials of amplitude × gain × decay × sin(h × step × k), truncated once.
std::vector<std::int64_t> referencePartials(double frequency, std::uint64_t n, const ReferenceSound& sound, double A) {
    if (n == 0) return {};
    const double step = (frequency * 6.283185307179586) * (1.0 / sound.rate);
    const std::uint64_t attack = std::uint64_t(attackMs(sound.tone)) * std::uint64_t(sound.rate) / 1000;
    const std::uint64_t release = std::uint64_t(releaseMs(sound.tone)) * std::uint64_t(sound.rate) / 1000;
    const auto held = [&](std::uint64_t k) {
        return k < attack ? A * static_cast<double>(k + 1) / static_cast<double>(attack) : A;
    };
    const std::vector<double> levels = partialLevels(sound.tone);
    double levelSum = 0.0;
    for (double level : levels) levelSum += std::fabs(level);
    const std::size_t partials = referencePartialCount(frequency, sound);
    std::vector<std::int64_t> tone(n + release);
    for (std::uint64_t k = 0; k < tone.size(); ++k) {
        const double gain = k < n ? held(k) : held(n - 1) * static_cast<double>(n + release - k) / static_cast<double>(release);
        double value = 0.0;
        for (std::size_t i = 0; i < partials; ++i) {
            const int h = static_cast<int>(i + 1);
            value += (levels[i] / levelSum * gain) * decay(sound.tone, h, frequency, k, sound.rate) *
                     std::sin((h * step) * static_cast<double>(k));
        }
        tone[k] = truncated(value);
    }
    return tone;
}

std::vector<std::int64_t> referenceTone(double frequency, std::uint64_t n, const ReferenceSound& sound, double amplitude) {
    return sound.tone == ReferenceTone::Sine ? referenceSine(frequency, n, sound.rate, amplitude)
                                             : referencePartials(frequency, n, sound, amplitude);
}

std::uint64_t referenceReleaseSamples(const ReferenceSound& sound) {
    return sound.tone == ReferenceTone::Sine ? 0 : std::uint64_t(releaseMs(sound.tone)) * std::uint64_t(sound.rate) / 1000;
}

std::vector<std::vector<std::int16_t>> referenceChannels(const std::vector<ReferenceNote>& notes, int channelCount,
                                                         std::uint64_t samples, unsigned seed,
                                                         std::vector<std::uint64_t>* clipped, const ReferenceSound& sound) {
    std::vector<std::vector<std::int64_t>> sums(static_cast<std::size_t>(channelCount), std::vector<std::int64_t>(samples));
    std::srand(seed);
    for (auto& channel : sums) {
        for (std::uint64_t i = 0; i < samples; ++i) {
            const double noise = static_cast<double>(std::rand() % 5) + -2.0;
            const double angle = ((static_cast<double>(i) * 16.0) * 6.283185307179586) / sound.rate;
            channel[i] = truncated(noise + (std::sin(angle) + std::sin(angle)));
        }
    }
    const auto rate = static_cast<std::uint64_t>(sound.rate);
    for (const ReferenceNote& note : notes) {
        const std::uint64_t first = note.onset * rate / 1000;
        const std::vector<std::int64_t> tone =
            referenceTone(note.frequency, note.duration * rate / 1000, sound, note.amplitude);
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

std::string referenceWavBytes(const std::vector<std::vector<std::int16_t>>& channels, int rate) {
    const std::uint64_t frames = channels.empty() ? 0 : channels[0].size();
    const std::uint64_t dataBytes = frames * channels.size() * 2;
    std::string bytes = "RIFF";
    putLe(bytes, dataBytes + 36, 4);
    bytes += "WAVEfmt ";
    putLe(bytes, 16, 4);
    putLe(bytes, 1, 2);
    putLe(bytes, channels.size(), 2);
    putLe(bytes, static_cast<std::uint64_t>(rate), 4);
    putLe(bytes, static_cast<std::uint64_t>(rate) * channels.size() * 2, 4);
    putLe(bytes, channels.size() * 2, 2);
    putLe(bytes, 16, 2);
    bytes += "data";
    putLe(bytes, dataBytes, 4);
    for (std::uint64_t i = 0; i < frames; ++i) {
        for (const auto& channel : channels) putLe(bytes, static_cast<std::uint16_t>(channel[i]), 2);
    }
    return bytes;
}

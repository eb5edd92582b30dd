// The bytes of the tuning messages: frequencies in 1/16384 of a semitone, deviations in 1/8192 of
// 100 cents, the checksum as the exclusive or of the bytes between F0 and it.
#include "midi/mts_messages.h"

#include <algorithm>
#include <cmath>

#include "midi/midi_bytes.h"

namespace {

// Turns key pitches in cents into whole system exclusive messages, and three-byte frequencies back
// into cents. The bulk dump encodes its keys one by one through mtsFrequency; octaveDeviations
// finds out whether twelve deviations can say the same, and its result has the form
// scaleOctaveTuning takes. Nothing is kept between calls, and values are cut into groups of seven
// bits, since a set high bit would be read as a status byte.
constexpr std::uint8_t AllDevices = 0x7F;
constexpr double FractionSteps = 16384.0;  // of a semitone
constexpr double DeviationSteps = 8192.0;  // of 100 cents, either way from 0x2000
constexpr double SameDeviation = 0.001;    // cents

}  // namespace

std::array<std::uint8_t, 3> mtsFrequency(double cents) {
    constexpr std::array<std::uint8_t, 3> NoChange{0x7F, 0x7F, 0x7F};
    // Written as a negated test so that NaN, which fails every comparison, also asks for no
    // change.
    if (!(cents >= 0.0 && cents < 12800.0)) return NoChange;
    long semitone = static_cast<long>(std::floor(cents / 100.0));
    long fraction = std::lround((cents - 100.0 * static_cast<double>(semitone)) * FractionSteps / 100.0);
    // Rounding can reach a full semitone: 6999.999 cents leaves 99.999 above key 69, which rounds
    // to 16384 steps and so becomes key 70 with fraction 0. Uncarried, the upper byte would be
    // 128, too large for seven bits.
    if (fraction >= static_cast<long>(FractionSteps)) {
        ++semitone;
        fraction = 0;
    }
    // Only the carry gets here, as from 12799.999 cents.
    if (semitone > 127) return NoChange;
    if (semitone == 127 && fraction == 0x3FFF) fraction = 0x3FFE;  // the highest step would read as no change
    return {static_cast<std::uint8_t>(semitone), static_cast<std::uint8_t>(fraction >> 7),
            static_cast<std::uint8_t>(fraction & 0x7F)};
}

std::optional<double> centsOfMtsFrequency(const std::array<std::uint8_t, 3>& bytes) {
    if (bytes[0] == 0x7F && bytes[1] == 0x7F && bytes[2] == 0x7F) return std::nullopt;
    const int fraction = bytes[1] << 7 | bytes[2];
    return 100.0 * bytes[0] + 100.0 * fraction / FractionSteps;
}

std::vector<std::uint8_t> bulkTuningDump(std::string_view name, const KeyPitches& pitches, int program) {
    std::vector<std::uint8_t> message{SysexStart, UniversalNonRealTime, AllDevices, MidiTuningStandard, BulkDump,
                                      static_cast<std::uint8_t>(program & 0x7F)};
    for (std::size_t i = 0; i < MtsNameBytes; ++i) {
        const char c = i < name.size() ? name[i] : ' ';
        message.push_back(c >= ' ' && c <= '~' ? static_cast<std::uint8_t>(c) : static_cast<std::uint8_t>('?'));
    }
    for (const double cents : pitches) {
        const std::array<std::uint8_t, 3> frequency = mtsFrequency(cents);
        message.insert(message.end(), frequency.begin(), frequency.end());
    }
    std::uint8_t checksum = 0;
    // Starts at 1 to leave out F0; F7 is not yet appended.
    for (std::size_t i = 1; i < message.size(); ++i) checksum ^= message[i];
    message.push_back(checksum & 0x7F);
    message.push_back(SysexEnd);
    return message;
}

std::optional<std::array<double, 12>> octaveDeviations(const KeyPitches& pitches) {
    std::array<double, 12> deviations{};
    std::array<bool, 12> seen{};
    for (std::size_t key = 0; key < pitches.size(); ++key) {
        if (std::isnan(pitches[key])) continue;
        const double deviation = pitches[key] - 100.0 * static_cast<double>(key);
        const std::size_t pitchClass = key % 12;
        // Later keys are compared with the first one of their class, not with their neighbour, so
        // small differences cannot add up.
        if (!seen[pitchClass]) deviations[pitchClass] = deviation;
        if (seen[pitchClass] && std::fabs(deviation - deviations[pitchClass]) > SameDeviation) return std::nullopt;
        seen[pitchClass] = true;
    }
    for (std::size_t c = 0; c < 12; ++c) {
        if (!seen[c] || !(std::fabs(deviations[c]) <= 100.0)) return std::nullopt;
    }
    return deviations;
}

std::vector<std::uint8_t> scaleOctaveTuning(const std::array<double, 12>& deviations, std::uint16_t channels) {
    std::vector<std::uint8_t> message{SysexStart, UniversalNonRealTime, AllDevices, MidiTuningStandard, Scale2Byte,
                                      static_cast<std::uint8_t>(channels >> 14 & 0x03),
                                      static_cast<std::uint8_t>(channels >> 7 & 0x7F),
                                      static_cast<std::uint8_t>(channels & 0x7F)};
    for (const double cents : deviations) {
        // 50 cents gives 8192 + 4096 = 0x3000, sent as 60 00. +100 cents would give 0x4000, one
        // past 14 bits, so it is clamped to 0x3FFF.
        const long value = std::clamp(0x2000L + std::lround(cents * DeviationSteps / 100.0), 0L, 0x3FFFL);
        message.push_back(static_cast<std::uint8_t>(value >> 7));
        message.push_back(static_cast<std::uint8_t>(value & 0x7F));
    }
    message.push_back(SysexEnd);
    return message;
}

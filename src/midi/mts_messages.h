// The MIDI Tuning Standard's messages that set a temperament: the bulk tuning dump and the
// scale/octave tuning in its 2-byte form.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

// Cents of each key above MIDI note 0, with A4 (key 69) at 440 Hz as MIDI instruments are tuned;
// NaN for a key to leave as it is.
using KeyPitches = std::array<double, 128>;

inline constexpr std::size_t MtsNameBytes = 16;

// A frequency as three bytes: the equal-tempered key at or below it, then 14 bits of a semitone.
// 7F 7F 7F, which asks for no change, for NaN and for a pitch outside keys 0 to 127.
std::array<std::uint8_t, 3> mtsFrequency(double cents);
// The cents the three bytes stand for, or none for 7F 7F 7F.
std::optional<double> centsOfMtsFrequency(const std::array<std::uint8_t, 3>& bytes);

// F0 7E 7F 08 01, the tuning program, 16 bytes of name, 128 frequencies, the checksum, F7.
std::vector<std::uint8_t> bulkTuningDump(std::string_view name, const KeyPitches& pitches, int program = 0);

// Each pitch class's deviation from equal temperament, C to B, when every key of the class has
// the same one within a thousandth of a cent and all lie within the 2-byte form's ±100 cents.
std::optional<std::array<double, 12>> octaveDeviations(const KeyPitches& pitches);
// F0 7E 7F 08 09, the channels as three bytes of bits, 12 deviations of 14 bits each, F7.
std::vector<std::uint8_t> scaleOctaveTuning(const std::array<double, 12>& deviations, std::uint16_t channels);

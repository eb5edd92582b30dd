// What a file says of its notes' pitch besides their keys: each channel's pitch bend with its
// range (RPN 0), and the tuning that the MIDI Tuning Standard's messages give the keys, by tuning
// program and bank (RPN 3 and 4) where the file chooses them, for every channel where it does not.
#pragma once

#include <array>
#include <bitset>
#include <cstddef>
#include <cstdint>
#include <map>
#include <span>
#include <vector>

#include "midi/midi_file.h"


struct ChannelTuning {
    std::uint8_t parameterMsb = 127;  // the registered parameter selected (CC 101, 100); 127, 127: none
    std::uint8_t parameterLsb = 127;
    std::uint8_t bendSemitones = 2;  // the bend's range either way, until RPN 0 says otherwise
    std::uint8_t bendCents = 0;
    std::int32_t bend = 0;  // -8192 to 8191 from the centre
    std::uint8_t tuningProgram = 0;
    std::uint8_t tuningBank = 0;
    bool scaleTuned = false;
    std::array<double, 12> scaleCents{};  // each pitch class's offset, from scale/octave tuning
};

// The keys one tuning program sets, in cents from key 0, 100 per equal-tempered semitone.
struct KeyTuning {
    std::array<double, 128> cents{};
    std::bitset<128> set;
};

enum class TuningMessageFault : std::uint8_t { CutShort, Malformed, ChecksumDiffers };
inline constexpr std::size_t TuningMessageFaultCount = 3;

struct TuningMessageWarning {
    TuningMessageFault fault;
    std::size_t offset;  // of the first such message's 0xF0 byte
    std::uint64_t count = 1;
};

struct FileTuning {
    std::span<const std::uint8_t> bytes;  // the file's, where the tuning messages lie
    bool bySelection = false;             // programs and banks as the channels choose them
    std::array<ChannelTuning, MidiChannels> channels{};
    std::map<std::uint16_t, KeyTuning> programs;  // by bank × 128 + program; only 0 when not by selection
    std::vector<TuningMessageWarning> warnings;
};

FileTuning startFileTuning(const MidiFile& file);
// A controller (data entry, parameter selection, reset), a pitch bend or a tuning message.
void applyPitchBend(FileTuning& tuning, std::uint8_t channel, std::uint32_t value);
void applyController(FileTuning& tuning, std::uint8_t channel, std::uint8_t number, std::uint8_t value);
void applyTuningMessage(FileTuning& tuning, std::size_t offset);

// The bend in force on the channel, in cents.
double bendCents(const FileTuning& tuning, std::uint8_t channel);
// The cents the file's tuning gives the key on the channel; false when it gives none.
bool fileTunedCents(const FileTuning& tuning, std::uint8_t channel, std::uint8_t key, double& cents);

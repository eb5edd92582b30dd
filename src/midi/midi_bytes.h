// The bytes that name MIDI messages and a file's events, for the reader and the writers alike.
#pragma once

#include <cstdint>

// Channel messages, by the status byte's high half.
inline constexpr std::uint8_t NoteOff = 0x80;
inline constexpr std::uint8_t NoteOn = 0x90;
inline constexpr std::uint8_t PolyPressure = 0xA0;
inline constexpr std::uint8_t ControlChange = 0xB0;
inline constexpr std::uint8_t ProgramChange = 0xC0;
inline constexpr std::uint8_t ChannelPressure = 0xD0;
inline constexpr std::uint8_t PitchBend = 0xE0;
inline constexpr int BendCentre = 0x2000;  // of the 14-bit bend value: no bend

// System exclusive messages; in a file, F7 also begins an escaped event.
inline constexpr std::uint8_t SysexStart = 0xF0;
inline constexpr std::uint8_t SysexEnd = 0xF7;
inline constexpr std::uint8_t UniversalNonRealTime = 0x7E;
inline constexpr std::uint8_t UniversalRealTime = 0x7F;
inline constexpr std::uint8_t MidiTuningStandard = 0x08;  // a universal message's first sub-ID

// The MIDI Tuning Standard's forms, by the second sub-ID; the others (dump requests) tune nothing.
enum MtsForm : std::uint8_t {
    BulkDump = 0x01, SingleNote = 0x02, KeyDumpInBank = 0x04, ScaleDump1Byte = 0x05, ScaleDump2Byte = 0x06,
    SingleNoteInBank = 0x07, Scale1Byte = 0x08, Scale2Byte = 0x09
};

// A file's meta events: FF, then their type.
inline constexpr std::uint8_t MetaStatus = 0xFF;
inline constexpr std::uint8_t MetaText = 0x01;
inline constexpr std::uint8_t MetaTrackName = 0x03;
inline constexpr std::uint8_t MetaEndOfTrack = 0x2F;
inline constexpr std::uint8_t MetaTempo = 0x51;

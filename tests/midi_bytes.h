// A tiny Standard MIDI File writer for test fixtures: files built byte by byte, in the test.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

using Bytes = std::vector<std::uint8_t>;

inline Bytes operator+(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

inline Bytes be16(unsigned v) { return {static_cast<std::uint8_t>(v >> 8), static_cast<std::uint8_t>(v)}; }
inline Bytes be32(std::uint32_t v) { return be16(v >> 16) + be16(v & 0xFFFF); }
inline Bytes le32(std::uint32_t v) {
    return {static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8), static_cast<std::uint8_t>(v >> 16),
            static_cast<std::uint8_t>(v >> 24)};
}
inline Bytes text(const std::string& s) { return Bytes(s.begin(), s.end()); }

inline Bytes varLen(std::uint32_t n) {
    Bytes groups{static_cast<std::uint8_t>(n & 0x7F)};
    for (n >>= 7; n > 0; n >>= 7) groups.insert(groups.begin(), static_cast<std::uint8_t>((n & 0x7F) | 0x80));
    return groups;
}

inline Bytes chunk(const std::string& tag, const Bytes& body) {
    return text(tag) + be32(static_cast<std::uint32_t>(body.size())) + body;
}

// Division: ticks per quarter note, or 0x10000 - (frames << 8) + ticks per frame for SMPTE.
inline Bytes header(unsigned format, unsigned tracks, unsigned division) {
    return chunk("MThd", be16(format) + be16(tracks) + be16(division));
}

inline unsigned smpte(int framesPerSecond, int ticksPerFrame) {
    return static_cast<unsigned>((256 - framesPerSecond) << 8 | ticksPerFrame);
}

// Events, each with its delta time in ticks.
inline Bytes on(std::uint32_t delta, int channel, int key, int velocity = 80) {
    return varLen(delta) + Bytes{static_cast<std::uint8_t>(0x90 | channel), static_cast<std::uint8_t>(key),
                                 static_cast<std::uint8_t>(velocity)};
}
inline Bytes off(std::uint32_t delta, int channel, int key) {
    return varLen(delta) + Bytes{static_cast<std::uint8_t>(0x80 | channel), static_cast<std::uint8_t>(key), 64};
}
inline Bytes controller(std::uint32_t delta, int channel, int number, int value) {
    return varLen(delta) + Bytes{static_cast<std::uint8_t>(0xB0 | channel), static_cast<std::uint8_t>(number),
                                 static_cast<std::uint8_t>(value)};
}
inline Bytes pitchBend(std::uint32_t delta, int channel, int value) {
    return varLen(delta) + Bytes{static_cast<std::uint8_t>(0xE0 | channel), static_cast<std::uint8_t>(value & 0x7F),
                                 static_cast<std::uint8_t>(value >> 7 & 0x7F)};
}
// Two data bytes under the running status.
inline Bytes running(std::uint32_t delta, int first, int second) {
    return varLen(delta) + Bytes{static_cast<std::uint8_t>(first), static_cast<std::uint8_t>(second)};
}
inline Bytes meta(std::uint32_t delta, int type, const Bytes& data) {
    return varLen(delta) + Bytes{0xFF, static_cast<std::uint8_t>(type)} + varLen(static_cast<std::uint32_t>(data.size())) + data;
}
inline Bytes tempo(std::uint32_t delta, std::uint32_t microsecondsPerQuarter) {
    return meta(delta, 0x51, Bytes{static_cast<std::uint8_t>(microsecondsPerQuarter >> 16),
                                   static_cast<std::uint8_t>(microsecondsPerQuarter >> 8),
                                   static_cast<std::uint8_t>(microsecondsPerQuarter)});
}
inline Bytes trackName(const std::string& name) { return meta(0, 0x03, text(name)); }
inline Bytes endOfTrack(std::uint32_t delta = 0) { return meta(delta, 0x2F, {}); }
inline Bytes sysex(std::uint32_t delta, std::uint32_t length) {
    return varLen(delta) + Bytes{0xF0} + varLen(length) + Bytes(length - 1, 0x11) + Bytes{0xF7};
}

// A registered parameter set by data entry: CC 101 and 100 select it, CC 6 (and 38) give its value.
inline Bytes registeredParameter(std::uint32_t delta, int channel, int parameter, int value, int fine = -1) {
    Bytes events = controller(delta, channel, 101, 0) + controller(0, channel, 100, parameter) + controller(0, channel, 6, value);
    return fine < 0 ? events : events + controller(0, channel, 38, fine);
}
// A sysex event holding these bytes after 0xF0, its end byte 0xF7 included where the message has one.
inline Bytes sysexMessage(std::uint32_t delta, const Bytes& message) {
    return varLen(delta) + Bytes{0xF0} + varLen(static_cast<std::uint32_t>(message.size())) + message;
}

inline Bytes track(const Bytes& events) { return chunk("MTrk", events); }

// A format 0 file of one track at 480 ticks per quarter note: 500 ms per 480 ticks until a tempo event.
inline Bytes singleTrack(const Bytes& events) { return header(0, 1, 480) + track(events + endOfTrack()); }

// count notes of 10 ms, one after another, cycling over four keys.
inline Bytes notesInARow(int count) {
    Bytes events = tempo(0, 100000);  // 480 ticks of 100 ms, so 48 ticks of 10 ms
    for (int i = 0; i < count; ++i) events = events + on(0, 0, 60 + i % 4) + off(48, 0, 60 + i % 4);
    return singleTrack(events);
}

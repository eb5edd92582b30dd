// A read position over file bytes that cannot pass its end: every read fails instead.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

struct ByteCursor {
    std::span<const std::uint8_t> bytes;  // the whole file, so offsets stay absolute
    std::size_t position = 0;
    std::size_t end = 0;                  // one past the last byte this cursor may read

    std::size_t remaining() const { return end - position; }
};

inline ByteCursor cursorOver(std::span<const std::uint8_t> bytes) { return {bytes, 0, bytes.size()}; }

// The next length bytes as a cursor of their own; false when fewer remain.
inline bool enterBlock(ByteCursor& cursor, std::size_t length, ByteCursor& block) {
    if (length > cursor.remaining()) return false;
    block = {cursor.bytes, cursor.position, cursor.position + length};
    cursor.position += length;
    return true;
}

inline bool skipBytes(ByteCursor& cursor, std::size_t count) {
    if (count > cursor.remaining()) return false;
    cursor.position += count;
    return true;
}

inline bool readU8(ByteCursor& cursor, std::uint8_t& value) {
    if (cursor.remaining() < 1) return false;
    value = cursor.bytes[cursor.position++];
    return true;
}

inline bool peekU8(const ByteCursor& cursor, std::uint8_t& value) {
    if (cursor.remaining() < 1) return false;
    value = cursor.bytes[cursor.position];
    return true;
}

inline bool readU16be(ByteCursor& cursor, std::uint16_t& value) {
    if (cursor.remaining() < 2) return false;
    const std::size_t p = cursor.position;
    value = static_cast<std::uint16_t>(cursor.bytes[p] << 8 | cursor.bytes[p + 1]);
    cursor.position += 2;
    return true;
}

inline bool readU32be(ByteCursor& cursor, std::uint32_t& value) {
    if (cursor.remaining() < 4) return false;
    value = 0;
    for (std::size_t i = 0; i < 4; ++i) value = value << 8 | cursor.bytes[cursor.position + i];
    cursor.position += 4;
    return true;
}

inline bool readU32le(ByteCursor& cursor, std::uint32_t& value) {
    if (cursor.remaining() < 4) return false;
    value = 0;
    for (std::size_t i = 4; i-- > 0;) value = value << 8 | cursor.bytes[cursor.position + i];
    cursor.position += 4;
    return true;
}

// True when the next four bytes are the tag; the cursor moves past them only then.
inline bool takeTag(ByteCursor& cursor, std::string_view tag) {
    if (cursor.remaining() < 4) return false;
    for (std::size_t i = 0; i < 4; ++i) {
        if (cursor.bytes[cursor.position + i] != static_cast<std::uint8_t>(tag[i])) return false;
    }
    cursor.position += 4;
    return true;
}

enum class VarLenResult { Read, PastEnd, TooLong };

// Seven bits per byte, high bit set on every byte but the last; at most 4 bytes.
inline VarLenResult readVarLen(ByteCursor& cursor, std::uint32_t& value) {
    value = 0;
    for (int i = 0; i < 4; ++i) {
        std::uint8_t byte = 0;
        if (!readU8(cursor, byte)) return VarLenResult::PastEnd;
        value = value << 7 | (byte & 0x7Fu);
        if ((byte & 0x80u) == 0) return VarLenResult::Read;
    }
    return VarLenResult::TooLong;
}

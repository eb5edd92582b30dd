// Diagnostics of both programs: one line each on standard error, after the program's name.
#include "messages/diagnostic_line.h"

#include <cerrno>
#include <cstdio>

namespace {

// Zero stands for no failure yet, so noteStandardOutputFailure stores EIO when it is handed 0.
int StandardOutputFailure = 0;  // of the one standard output there is

}  // namespace

void noteStandardOutputFailure(int error) {
    if (StandardOutputFailure == 0) StandardOutputFailure = error != 0 ? error : EIO;
}

int firstStandardOutputError() { return StandardOutputFailure; }

int flushStandardOutput() {
    // Cleared first, so that a value left by an earlier call is not reported as the reason for
    // this failure.
    errno = 0;
    if (std::fflush(stdout) == 0) return 0;
    const int error = errno != 0 ? errno : EIO;
    noteStandardOutputFailure(error);
    errno = error;
    return -1;
}

void printDiagnosticLine(const char* program, std::string_view text) {
    // The result is dropped on purpose: a failure is already noted, and the diagnostic still goes
    // to standard error.
    flushStandardOutput();
    std::fprintf(stderr, "%s: %.*s\n", program, static_cast<int>(text.size()), text.data());
}

namespace {

std::string formattedText(const char* format, std::va_list arguments) {
    // Measuring uses up an argument list, so it works on a copy and leaves the caller's list for
    // the pass that writes.
    std::va_list counting;
    va_copy(counting, arguments);
    const int length = std::vsnprintf(nullptr, 0, format, counting);
    va_end(counting);
    if (length <= 0) return {};
    // vsnprintf writes a terminator too: the extra byte holds it, and pop_back takes it off again.
    std::string text(static_cast<std::size_t>(length) + 1, '\0');
    std::vsnprintf(text.data(), text.size(), format, arguments);
    text.pop_back();
    return text;
}

}  // namespace

void printDiagnosticV(const char* program, const char* format, std::va_list arguments) {
    printDiagnosticLine(program, formattedText(format, arguments));
}

namespace {

constexpr std::size_t MostBytesOfAnEscape = 4;  // "\\x1b"

// One byte as the diagnostics show it, written at out; its length.
std::size_t escapeByte(unsigned char c, char* out) {
    static constexpr char Hex[] = "0123456789abcdef";
    const char named = c == '\n' ? 'n' : c == '\t' ? 't' : c == '\r' ? 'r' : c == '"' || c == '\\' ? static_cast<char>(c) : '\0';
    if (named != '\0') {
        out[0] = '\\';
        out[1] = named;
        return 2;
    }
    if (c < 0x20 || c >= 0x7F) {
        out[0] = '\\';
        out[1] = 'x';
        // The high four bits, then the low: 0x1b gives Hex[1] and Hex[11], shown as \x1b.
        out[2] = Hex[c >> 4];
        out[3] = Hex[c & 15];
        return 4;
    }
    out[0] = static_cast<char>(c);
    return 1;
}

}  // namespace

std::string escapedText(std::string_view bytes) {
    std::string text;
    char escape[MostBytesOfAnEscape];
    // The escape is written while the arguments are evaluated, so append finds it complete; it has
    // no terminator, only the returned length.
    for (const char byte : bytes) text.append(escape, escapeByte(static_cast<unsigned char>(byte), escape));
    return text;
}

std::size_t quoteInto(std::string_view bytes, std::size_t maxBytes, char* text, std::size_t size) {
    if (size == 0) return 0;
    const std::string_view ending = bytes.size() > maxBytes ? "\"..." : "\"";
    std::size_t at = 0;
    const auto put = [&](const char* from, std::size_t length) {
        // A piece goes in whole or not at all, so no escape is cut in half, and >= keeps a byte
        // for the terminator.
        if (at + length >= size) return false;
        for (std::size_t i = 0; i < length; ++i) text[at++] = from[i];
        return true;
    };
    bool fits = put("\"", 1);
    char escape[MostBytesOfAnEscape];
    for (std::size_t i = 0; fits && i < bytes.size() && i < maxBytes; ++i) {
        fits = put(escape, escapeByte(static_cast<unsigned char>(bytes[i]), escape));
    }
    if (fits) put(ending.data(), ending.size());
    text[at] = '\0';
    return at;
}

std::string quotedText(std::string_view bytes, std::size_t maxBytes) {
    const std::size_t shown = bytes.size() < maxBytes ? bytes.size() : maxBytes;
    // With 50 bytes and a bound of 40 that is 4 * 40 + 6 = 166: even if each byte takes four, the
    // ending fits.
    std::string text(MostBytesOfAnEscape * shown + 6, '\0');  // the quote, "\"...", the terminator
    text.resize(quoteInto(bytes, maxBytes, text.data(), text.size()));
    return text;
}

bool holdsControlByte(std::string_view bytes) {
    for (const char byte : bytes) {
        const auto c = static_cast<unsigned char>(byte);
        // Bytes from 0x80 up do not count, so a UTF-8 name without control bytes is shown as it
        // is.
        if (c < 0x20 || c == 0x7F) return true;
    }
    return false;
}

std::string shownName(std::string_view name) {
    // The bound is the name's own length, so the quoted form never ends in "...".
    return holdsControlByte(name) ? quotedText(name, name.size()) : std::string(name);
}

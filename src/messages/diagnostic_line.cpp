// Diagnostics of both programs: one line each on standard error, after the program's name.
#include "messages/diagnostic_line.h"

#include <cerrno>
#include <cstdio>

namespace {

int StandardOutputFailure = 0;  // of the one standard output there is

}  // namespace

void noteStandardOutputFailure(int error) {
    if (StandardOutputFailure == 0) StandardOutputFailure = error != 0 ? error : EIO;
}

int firstStandardOutputError() { return StandardOutputFailure; }

int flushStandardOutput() {
    errno = 0;
    if (std::fflush(stdout) == 0) return 0;
    const int error = errno != 0 ? errno : EIO;
    noteStandardOutputFailure(error);
    errno = error;
    return -1;
}

void printDiagnosticLine(const char* program, std::string_view text) {
    flushStandardOutput();
    std::fprintf(stderr, "%s: %.*s\n", program, static_cast<int>(text.size()), text.data());
}

namespace {

std::string formattedText(const char* format, std::va_list arguments) {
    std::va_list counting;
    va_copy(counting, arguments);
    const int length = std::vsnprintf(nullptr, 0, format, counting);
    va_end(counting);
    if (length <= 0) return {};
    std::string text(static_cast<std::size_t>(length) + 1, '\0');
    std::vsnprintf(text.data(), text.size(), format, arguments);
    text.pop_back();
    return text;
}

}  // namespace

void printDiagnosticV(const char* program, const char* format, std::va_list arguments) {
    printDiagnosticLine(program, formattedText(format, arguments));
}

std::string escapedText(std::string_view bytes) {
    static constexpr char Hex[] = "0123456789abcdef";
    std::string text;
    for (const char byte : bytes) {
        const auto c = static_cast<unsigned char>(byte);
        if (c == '"' || c == '\\') {
            text.append(1, '\\').append(1, byte);
        } else if (c == '\n') {
            text += "\\n";
        } else if (c == '\t') {
            text += "\\t";
        } else if (c == '\r') {
            text += "\\r";
        } else if (c < 0x20 || c >= 0x7F) {
            text.append("\\x").append(1, Hex[c >> 4]).append(1, Hex[c & 15]);
        } else {
            text += byte;
        }
    }
    return text;
}

std::string quotedText(std::string_view bytes, std::size_t maxBytes) {
    return "\"" + escapedText(bytes.substr(0, maxBytes)) + (bytes.size() > maxBytes ? "\"..." : "\"");
}

bool holdsControlByte(std::string_view bytes) {
    for (const char byte : bytes) {
        const auto c = static_cast<unsigned char>(byte);
        if (c < 0x20 || c == 0x7F) return true;
    }
    return false;
}

std::string shownName(std::string_view name) {
    return holdsControlByte(name) ? quotedText(name, name.size()) : std::string(name);
}

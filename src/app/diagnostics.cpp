// Diagnostics on standard error: one line each, beginning with the program's name.
#include <cstdarg>
#include <string>
#include <vector>

#include "velkaresonyth.h"

namespace {

constexpr const char* ProgramPrefix = "velkaresonyth: ";

std::vector<std::string> HeldLines;  // shown once the screen has been cleared for the banner

std::string formatted(const char* format, std::va_list arguments) {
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

void writeLine(const std::string& text) {
    std::fflush(stdout);  // keeps both streams in order where they share a file
    std::fprintf(stderr, "%s%s\n", ProgramPrefix, text.c_str());
}

}  // namespace

void diagnose(const char* format, ...) {
    std::va_list arguments;
    va_start(arguments, format);
    const std::string text = formatted(format, arguments);
    va_end(arguments);
    writeLine(text);
}

void holdDiagnostic(const char* format, ...) {
    std::va_list arguments;
    va_start(arguments, format);
    HeldLines.push_back(formatted(format, arguments));
    va_end(arguments);
}

void releaseDiagnostics() {
    for (const std::string& line : HeldLines) writeLine(line);
    HeldLines.clear();
}

std::string quotedText(std::string_view bytes, std::size_t maxBytes) {
    static constexpr char Hex[] = "0123456789abcdef";
    std::string text = "\"";
    for (const char byte : bytes.substr(0, maxBytes)) {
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
    text += bytes.size() > maxBytes ? "\"..." : "\"";
    return text;
}

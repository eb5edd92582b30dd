// Diagnostics of both programs: one line each on standard error, after the program's name.
#pragma once

#include <cstdarg>
#include <cstddef>
#include <string>
#include <string_view>

// "program: text\n" on standard error, with standard output flushed first so that the two keep
// their order where they share a file.
void printDiagnosticLine(const char* program, std::string_view text);
// The same for a printf format and its arguments.
void printDiagnosticV(const char* program, const char* format, std::va_list arguments);

// The bytes in double quotes, at most maxBytes of them, anything but printable ASCII escaped.
std::string quotedText(std::string_view bytes, std::size_t maxBytes = 40);

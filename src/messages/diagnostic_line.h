// Diagnostics of both programs: one line each on standard error, after the program's name.
#pragma once

#include <cstdarg>
#include <cstddef>
#include <string>
#include <string_view>

// Standard output's first failure. A write that fails drops its bytes, so a later flush may find
// nothing left to fail on: the errno of the first failure seen is kept for the end of the run.
void noteStandardOutputFailure(int error);  // keeps only the first
int firstStandardOutputError();             // 0 while none was seen
// Flushes standard output, noting a failure; 0, or -1 with errno set.
int flushStandardOutput();

// "program: text\n" on standard error, with standard output flushed first so that the two keep
// their order where they share a file.
void printDiagnosticLine(const char* program, std::string_view text);
// The same for a printf format and its arguments.
void printDiagnosticV(const char* program, const char* format, std::va_list arguments);

// The bytes in double quotes, at most maxBytes of them, anything but printable ASCII escaped.
std::string quotedText(std::string_view bytes, std::size_t maxBytes = 40);
// The same, written into text of size bytes without allocating, for a program out of memory: what
// does not fit is left out, and the text is terminated. Returns its length.
std::size_t quoteInto(std::string_view bytes, std::size_t maxBytes, char* text, std::size_t size);
// The same escapes, without the quotes and the bound, for a text shown a piece at a time.
std::string escapedText(std::string_view bytes);
// Whether the bytes hold a control byte (0 to 31, or 127), which could drive a terminal.
bool holdsControlByte(std::string_view bytes);
// A name or title for standard output: as it is, or, when it holds a control byte, whole in
// double quotes with its bytes escaped as the diagnostics show them.
std::string shownName(std::string_view name);

// Standard output written through one checked path, so that a report that is lost is noticed.
#pragma once

#include <string_view>

// printf to standard output; a failure leaves the stream's error set for closeStandardOutput.
void PrintOut(const char* format, ...) __attribute__((format(printf, 1, 2)));
// The bytes to standard output and flushed; 0, or -1 with the system's reason.
int writeStandardOutput(std::string_view bytes, int& errorNumber);
// Flushes and closes standard output at exit; -1 with the reason when anything written was lost.
int closeStandardOutput(int& errorNumber);

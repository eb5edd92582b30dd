// Standard output written through one checked path, so that a report that is lost is noticed,
// with the reason of the write that failed, as late as the exit.
#include <cerrno>
#include <cstdarg>
#include <cstdio>

#include "companion/standard_output.h"
#include "messages/diagnostic_line.h"

void PrintOut(const char* format, ...) {
    std::va_list arguments;
    va_start(arguments, format);
    errno = 0;
    // A failure leaves the stream's error set, and its reason noted, for the exit.
    if (std::vprintf(format, arguments) < 0) noteStandardOutputFailure(errno);
    va_end(arguments);
}

int writeStandardOutput(std::string_view bytes, int& errorNumber) {
    errno = 0;
    const bool written = bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), stdout) == bytes.size();
    if (!written) noteStandardOutputFailure(errno);
    if (written && flushStandardOutput() == 0) return 0;
    errorNumber = firstStandardOutputError();
    return -1;
}

// As GNU tools do: a descriptor that was closed fails only when something was to be written on
// it. The reason given is that of the first failure seen.
int closeStandardOutput(int& errorNumber) {
    const bool flushed = flushStandardOutput() == 0;
    const bool failedEarlier = std::ferror(stdout) != 0;
    errno = 0;
    const bool closed = std::fclose(stdout) == 0 || errno == EBADF;
    if (!closed) noteStandardOutputFailure(errno);
    if (flushed && !failedEarlier && closed) return 0;
    errorNumber = firstStandardOutputError() != 0 ? firstStandardOutputError() : EIO;
    return -1;
}

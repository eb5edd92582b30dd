// Standard output written through one checked path, so that a report that is lost is noticed,
// with the reason of the write that failed, as late as the exit.
#include <cerrno>
#include <cstdarg>
#include <cstdio>

#include "companion/standard_output.h"

void PrintOut(const char* format, ...) {
    std::va_list arguments;
    va_start(arguments, format);
    std::vprintf(format, arguments);  // a failure leaves the stream's error set, for the exit
    va_end(arguments);
}

int writeStandardOutput(std::string_view bytes, int& errorNumber) {
    errno = 0;
    const bool written = bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), stdout) == bytes.size();
    if (written && std::fflush(stdout) == 0) return 0;
    errorNumber = errno != 0 ? errno : EIO;
    return -1;
}

// As GNU tools do: a descriptor that was closed fails only when something was to be written on
// it. A write that failed earlier fails again at the flush, with its reason, while its bytes wait.
int closeStandardOutput(int& errorNumber) {
    errno = 0;
    const bool flushed = std::fflush(stdout) == 0;
    const int flushError = errno;
    const bool failedEarlier = std::ferror(stdout) != 0;
    errno = 0;
    const bool closed = std::fclose(stdout) == 0 || errno == EBADF;
    if (flushed && !failedEarlier && closed) return 0;
    errorNumber = !flushed && flushError != 0 ? flushError : !closed && errno != 0 ? errno : EIO;
    return -1;
}

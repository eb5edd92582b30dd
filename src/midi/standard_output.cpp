// Standard output written through one checked path, so that a report that is lost is noticed,
// with the reason of the write that failed, as late as the exit.
#include <cerrno>
#include <cstdarg>
#include <cstdio>

#include "midi/midi.h"

namespace {

int FirstWriteError = 0;  // errno of the first write to standard output that failed

void keepError() {
    if (FirstWriteError == 0) FirstWriteError = errno != 0 ? errno : EIO;
}

}  // namespace

void PrintOut(const char* format, ...) {
    std::va_list arguments;
    va_start(arguments, format);
    errno = 0;
    if (std::vprintf(format, arguments) < 0) keepError();
    va_end(arguments);
}

int writeStandardOutput(std::string_view bytes, int& errorNumber) {
    errno = 0;
    const bool written = bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), stdout) == bytes.size();
    if (!written || std::fflush(stdout) != 0) keepError();
    errorNumber = FirstWriteError;
    return FirstWriteError == 0 ? 0 : -1;
}

// As GNU tools do: a descriptor that was closed fails only when something was to be written on it.
int closeStandardOutput(int& errorNumber) {
    errno = 0;
    if (std::ferror(stdout)) keepError();
    if (std::fflush(stdout) != 0) keepError();
    errno = 0;
    if (std::fclose(stdout) != 0 && errno != EBADF) keepError();
    errorNumber = FirstWriteError;
    return FirstWriteError == 0 ? 0 : -1;
}

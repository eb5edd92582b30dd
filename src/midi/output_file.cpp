// Writing the note list: to standard output, or beside the target and renamed over it when complete.
#include <cerrno>
#include <cstdio>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "midi/midi.h"

namespace {

int failWith(int& errorNumber) {
    errorNumber = errno;
    return -1;
}

bool writeAll(int fd, std::string_view text) {
    while (!text.empty()) {
        const ssize_t written = write(fd, text.data(), text.size());
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return false;
        text.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

mode_t modeForNewFiles() {
    const mode_t mask = umask(0);
    umask(mask);
    return 0666 & ~mask;
}

// A file in the target's directory takes the text; only a complete one replaces the target.
int replaceFile(const char* path, std::string_view text, int& errorNumber) {
    std::string temporary = std::string(path) + ".XXXXXX";
    const int fd = mkstemp(temporary.data());
    if (fd < 0) return failWith(errorNumber);
    bool complete = fchmod(fd, modeForNewFiles()) == 0 && writeAll(fd, text) && fsync(fd) == 0;
    if (!complete) errorNumber = errno;
    if (close(fd) != 0 && complete) {
        errorNumber = errno;
        complete = false;
    }
    if (complete && rename(temporary.c_str(), path) != 0) {
        errorNumber = errno;
        complete = false;
    }
    if (!complete) unlink(temporary.c_str());
    return complete ? 0 : -1;
}

int writeStandardOutput(std::string_view text, int& errorNumber) {
    const bool written = std::fwrite(text.data(), 1, text.size(), stdout) == text.size();
    if (!written || std::fflush(stdout) != 0) return failWith(errorNumber);
    return 0;
}

}  // namespace

int writeNoteList(const char* path, std::string_view text, int& errorNumber) {
    errorNumber = 0;
    return path == nullptr ? writeStandardOutput(text, errorNumber) : replaceFile(path, text, errorNumber);
}

// Writing the note list: to standard output, or beside the target and renamed over it when complete.
#include <cerrno>
#include <cstdio>

#include "midi/midi.h"
#include "files/replacement_file.h"

namespace {

int failWith(int& errorNumber) {
    errorNumber = errno;
    return -1;
}

int replaceFile(const char* path, std::string_view text, int& errorNumber) {
    ReplacementFile file;
    if (openReplacement(path, file) != 0) return failWith(errorNumber);
    std::fwrite(text.data(), 1, text.size(), file.stream);  // a short write fails the commit
    return commitReplacement(file) == 0 ? 0 : failWith(errorNumber);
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

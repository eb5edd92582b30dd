// Writing the note list: to standard output, or beside the target and renamed over it when complete.
#include <cerrno>
#include <cstdio>

#include "midi/midi.h"
#include "files/replacement_file.h"

namespace {

// errno is read here, so call this straight after the step that failed, before another library
// call can overwrite it.
int failWith(WriteFailure& failure) {
    failure.error = errno;
    return -1;
}

// The fault narrows down what errno alone cannot tell, and the directory is filled in just for a
// refused one. With neither case the fault keeps the value writeNoteList gave it.
int failOpening(const ReplacementFile& file, WriteFailure& failure) {
    if (file.failedStep == ReplacementStep::Input) failure.fault = WriteFault::IsTheInput;
    if (directoryRefused(file)) {
        failure.fault = WriteFault::DirectoryNotWritable;
        failure.directory = replacementDirectory(file);
    }
    return failWith(failure);
}

int replaceFile(const char* path, const char* inputPath, std::string_view text, WriteFailure& failure) {
    ReplacementFile file;
    if (openReplacement(path, file, NameOrigin::Given, inputPath) != 0) return failOpening(file, failure);
    std::fwrite(text.data(), 1, text.size(), file.stream);  // a short write fails the commit
    return commitReplacement(file) == 0 ? 0 : failWith(failure);
}

// stdout is buffered, so a full disk may show up only at the flush; both results are checked
// before success is reported.
int writeStandardOutput(std::string_view text, WriteFailure& failure) {
    const bool written = std::fwrite(text.data(), 1, text.size(), stdout) == text.size();
    if (!written || std::fflush(stdout) != 0) return failWith(failure);
    return 0;
}

}  // namespace

int writeNoteList(const char* path, const char* inputPath, std::string_view text, WriteFailure& failure) {
    // Cleared first, so a fault left by an earlier call cannot be read as this one's.
    failure = {};
    return path == nullptr ? writeStandardOutput(text, failure) : replaceFile(path, inputPath, text, failure);
}

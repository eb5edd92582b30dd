// A file written under a temporary name beside its final name and renamed onto it only when
// complete: a failed or interrupted run leaves whatever was there before, never half a file.
#pragma once

#include <cstddef>
#include <cstdio>

inline constexpr std::size_t ReplacementNameSize = 4096 + 16;  // a path and the temporary's suffix

// The step of a replacement that failed.
enum class ReplacementStep : unsigned char { None, Write, Sync, Close, Rename };
inline constexpr std::size_t ReplacementStepCount = 5;

// One replacement in progress. Owned by the caller; closing it without a commit abandons it.
struct ReplacementFile {
    std::FILE* stream = nullptr;  // where the contents go; null once committed or abandoned
    char finalName[ReplacementNameSize] = "";
    char temporaryName[ReplacementNameSize] = "";  // ".NAME.XXXXXX" in the final name's directory
    ReplacementStep failedStep = ReplacementStep::None;
    int error = 0;       // and its errno
    int writeError = 0;  // errno of the first write through writeReplacement that failed

    ReplacementFile() = default;
    ReplacementFile(const ReplacementFile&) = delete;
    ReplacementFile& operator=(const ReplacementFile&) = delete;
    ~ReplacementFile();
};

// Creates the temporary file beside finalName, exclusively and with mode 0666 less the umask.
// From here until the commit or abandonment, SIGINT, SIGTERM and SIGHUP remove it before they
// end the program, and SIGXFSZ is ignored so that an over-size write fails like any other.
// A directory or special file at finalName is refused (EISDIR, EEXIST); a symbolic link there
// will be replaced, never followed. Returns 0, or -1 with errno set.
int openReplacement(const char* finalName, ReplacementFile& file);

// Writes the bytes to the stream; the errno of the first write that fails is kept, so that the
// commit reports the system's own reason. Returns 0, or -1 with errno set.
int writeReplacement(ReplacementFile& file, const void* bytes, std::size_t size);

// Flushes, syncs and closes the stream, then renames the temporary onto the final name. A stream
// that saw a write error is not committed. On any failure the temporary is removed, the final
// name is left as it was and failedStep and error say why. Returns 0, or -1 with errno set.
int commitReplacement(ReplacementFile& file);

// Closes the stream and removes the temporary; the final name is left as it was. Does nothing
// when nothing is in progress. Keeps errno.
void abandonReplacement(ReplacementFile& file);

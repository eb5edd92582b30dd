// A file written as a temporary beside its final name and put in its place only when complete: a
// failed or interrupted run leaves whatever was there before, never half a file. Where the file
// system allows, the temporary has no name at all until then, so that not even a death no signal
// handler sees (SIGKILL) leaves it behind.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>
#include <vector>

#include "files/input_files.h"

inline constexpr std::size_t ReplacementNameSize = 4096;  // PATH_MAX: a path and its terminator
inline constexpr std::size_t TemporaryNameSize = 16;      // ".vkXXXXXX" and its terminator

// Who chose the name: what already stands there is treated differently.
enum class NameOrigin : unsigned char {
    Made,   // composed by the program: a link there is replaced, never followed
    Given,  // named by the user: a device, pipe or socket is written in place, a link is followed
};

// Where a replacement failed.
enum class ReplacementStep : unsigned char {
    None,
    Name,    // what stands at the final name cannot be replaced or opened; errno says why
    Input,   // the final file is one of the inputs the caller protects
    Create,  // the temporary file cannot be made in the final file's directory
    Write,
    Sync,
    Close,
    Rename,
};
inline constexpr std::size_t ReplacementStepCount = 8;

// One replacement in progress. Owned by the caller; closing it without a commit abandons it.
struct ReplacementFile {
    std::FILE* stream = nullptr;  // where the contents go; null once committed or abandoned
    char finalName[ReplacementNameSize] = "";  // the file replaced: for a given link, its final target
    int directory = -1;  // the final file's directory, open while the temporary file exists
    char temporaryName[TemporaryNameSize] = "";  // in that directory, while the temporary has a name
    int unnamed = -1;  // while it has none: a descriptor of it, kept to give it its name at the commit
    bool inPlace = false;  // a device, pipe or socket written directly: nothing to rename or remove
    ReplacementStep failedStep = ReplacementStep::None;
    int error = 0;       // and its errno
    int writeError = 0;  // errno of the first write through writeReplacement that failed
    std::string input;   // for the step Input: the name of the input the final file is
    std::vector<char> buffer;  // the stream's, from bufferReplacement until the stream is closed

    ReplacementFile() = default;
    ReplacementFile(const ReplacementFile&) = delete;
    ReplacementFile& operator=(const ReplacementFile&) = delete;
    ~ReplacementFile();
};

// A write over the file-size limit (RLIMIT_FSIZE) fails with EFBIG instead of ending the program:
// each program calls this first, and openReplacement again.
void ignoreFileSizeSignal();

// Creates the temporary file in the final file's directory: unnamed (O_TMPFILE) where the file
// system allows it and /proc/self/fd can give it a name later, otherwise ".vkXXXXXX", created
// exclusively. It gets the permission bits of the file it replaces (set-id and sticky bits left
// out), or for a new file 0666 less the umask. From here until the commit or abandonment, every
// terminating signal that can be caught removes a named temporary before it ends the program (a
// signal inherited as ignored stays ignored), and SIGXFSZ is ignored so that an over-size write
// fails like any other.
//
// A made name: a directory or special file there is refused (EISDIR, EEXIST); a symbolic link
// is replaced, never followed. A given name: links are followed to their final target, which is
// replaced and the links kept; an existing character device, pipe or socket is opened and
// written in place; a directory or block device is refused (EISDIR, EEXIST); a link whose text
// does not lead to the file it opens, as those of /proc do for a file, is refused (EXDEV).
// A final file that is one of the inputs, by any name, is refused (step Input, EINVAL).
// On failure failedStep and error say why, and finalName holds the final file once it is known.
// Returns 0, or -1 with errno set.
int openReplacement(const char* finalName, ReplacementFile& file, NameOrigin origin = NameOrigin::Made,
                    const InputFiles& inputs = {});

// A descriptor already open for writing, such as standard output's, written in place under the
// name given for the messages: nothing to rename or remove, and the commit flushes and closes it.
// Returns 0, or -1 with errno set, the descriptor then closed.
int openReplacementOnDescriptor(int fd, const char* name, ReplacementFile& file);

// Gives the stream a buffer of size bytes, before its first write, so that many small writes reach
// the file in writes of that size; the file holds it until the stream is closed. The allocation
// throws std::bad_alloc when refused. Returns 0, or -1 with errno set when nothing is in progress
// or the stream already has one.
int bufferReplacement(ReplacementFile& file, std::size_t size);

// Writes the bytes to the stream; the errno of the first write that fails is kept, so that the
// commit reports the system's own reason. Returns 0, or -1 with errno set.
int writeReplacement(ReplacementFile& file, const void* bytes, std::size_t size);

// Flushes, syncs and closes the stream, then renames the temporary onto the final name; written
// in place, only flushes and closes. An unnamed temporary is linked straight to the final name
// when that is free, or else to a ".vkXXXXXX" name renamed over it at once. A stream that saw a
// write error is not committed. On any failure the temporary is removed, the final name is left
// as it was and failedStep and error say why (a failed link is the step Rename). Returns 0, or
// -1 with errno set.
int commitReplacement(ReplacementFile& file);

// Closes the stream and removes the temporary; the final name is left as it was. Does nothing
// when nothing is in progress. Keeps errno.
void abandonReplacement(ReplacementFile& file);

// What a terminating signal that can be caught writes to standard error before it ends the
// program, such as what clears a line left unfinished there; null for nothing. The text must
// outlive its use. The signals are caught from here on, as for a temporary file.
void setSignalFarewell(const char* text);

// Removes the temporary file of a replacement in progress, if one has a name, without allocating
// and from any context: for a program that must end at once, as when memory has run out.
void removePendingTemporary();

// Whether the open failed because the directory takes no new file (EACCES, EPERM, EROFS).
bool directoryRefused(const ReplacementFile& file);

// The directory the temporary file goes in: that of finalName, "." for a bare name, "" when
// finalName is not known.
std::string replacementDirectory(const ReplacementFile& file);

// Whether a replacement under the given name later, made once one under earlier is committed,
// would write the file that one wrote: the same file by device and inode where both stand, or the
// same name in the same directory, links followed as each origin follows them. A character
// device that both reach is no clash: nothing is replaced there, and both are written in place.
bool writesOverOutput(const char* later, const char* earlier, NameOrigin earlierOrigin);
// The same for a file written through a descriptor, such as standard output's.
bool writesOverDescriptor(const char* later, int fd);

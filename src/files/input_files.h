// The files a run reads, known by device and inode, so that what it writes is never one of them,
// by whatever name either is reached.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include <sys/types.h>

struct InputFile {
    dev_t device = 0;
    ino_t inode = 0;
    std::string name;  // as the user gave it, for the message
};

using InputFiles = std::vector<InputFile>;

// Adds the file open on fd, as it is read: a file by name, standard input, any input to come. A
// character device (a terminal, /dev/null) is left out: writing one overwrites nothing, and
// reading the notes from a terminal and writing to it is a run of its own. So is a descriptor
// that cannot be examined.
void noteInputFile(int fd, std::string_view name, InputFiles& inputs);

// The same for a file the run is still to read, known by its name until then; nothing where no
// file stands there.
void noteInputPath(const char* path, InputFiles& inputs);

// The input that is the file of this device and inode, or null.
const InputFile* findInputFile(const InputFiles& inputs, dev_t device, ino_t inode);

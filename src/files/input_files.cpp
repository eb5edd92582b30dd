// The files a run reads, by device and inode.
#include "files/input_files.h"

#include <sys/stat.h>

void noteInputFile(int fd, std::string_view name, InputFiles& inputs) {
    struct stat status {};
    if (fstat(fd, &status) != 0 || S_ISCHR(status.st_mode)) return;
    inputs.push_back({status.st_dev, status.st_ino, std::string(name)});
}

// stat follows links, so a symbolic link is recorded by its target's device and inode.
void noteInputPath(const char* path, InputFiles& inputs) {
    struct stat status {};
    if (stat(path, &status) != 0 || S_ISCHR(status.st_mode)) return;
    inputs.push_back({status.st_dev, status.st_ino, path});
}

// The pointer leads into the vector, so adding an input may invalidate it; among duplicates the
// first added wins.
const InputFile* findInputFile(const InputFiles& inputs, dev_t device, ino_t inode) {
    for (const InputFile& input : inputs) {
        // An inode number is unique only within its device.
        if (input.device == device && input.inode == inode) return &input;
    }
    return nullptr;
}

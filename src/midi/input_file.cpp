// Reading an input file whole, with its size checked before anything is allocated for it.
#include <cerrno>
#include <cstdio>
#include <memory>

#include <sys/stat.h>

#include "midi/midi.h"

namespace {

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};

}  // namespace

InputResult readInputFile(const char* path, std::vector<std::uint8_t>& bytes, int& errorNumber) {
    bytes.clear();
    const std::unique_ptr<std::FILE, FileCloser> file{std::fopen(path, "rb")};
    if (!file) {
        errorNumber = errno;
        return InputResult::Failed;
    }
    struct stat status {};
    if (fstat(fileno(file.get()), &status) == 0 && S_ISREG(status.st_mode) &&
        static_cast<std::uint64_t>(status.st_size) > MaxInputBytes) {
        return InputResult::TooLarge;
    }
    // Devices and pipes tell no size: read in blocks, and stop as soon as the limit is passed.
    std::array<std::uint8_t, 65536> block;
    std::size_t got = 0;
    while ((got = std::fread(block.data(), 1, block.size(), file.get())) > 0) {
        if (bytes.size() + got > MaxInputBytes) return InputResult::TooLarge;
        bytes.insert(bytes.end(), block.begin(), block.begin() + static_cast<std::ptrdiff_t>(got));
    }
    if (std::ferror(file.get())) {
        errorNumber = errno;
        return InputResult::Failed;
    }
    return InputResult::Read;
}

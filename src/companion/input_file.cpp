// Reading an input file whole, with its size checked before anything is allocated for it.
#include <cerrno>
#include <cstdio>
#include <memory>
#include <string_view>

#include <sys/stat.h>

#include "companion/input_file.h"

namespace {

// Standard input is read, never closed.
struct FileCloser {
    void operator()(std::FILE* file) const {
        if (file != stdin) std::fclose(file);
    }
};

InputResult readAppending(std::FILE* file, std::size_t maxBytes, std::vector<std::uint8_t>& bytes) {
    std::array<std::uint8_t, 65536> block;
    std::size_t got = 0;
    while ((got = std::fread(block.data(), 1, block.size(), file)) > 0) {
        if (bytes.size() + got > maxBytes) return InputResult::TooLarge;
        bytes.insert(bytes.end(), block.begin(), block.begin() + static_cast<std::ptrdiff_t>(got));
    }
    return std::ferror(file) ? InputResult::Failed : InputResult::Read;
}

}  // namespace

InputResult readInputFile(const char* path, std::size_t maxBytes, std::vector<std::uint8_t>& bytes,
                          int& errorNumber) {
    bytes.clear();
    const bool standardInput = std::string_view(path) == "-";
    const std::unique_ptr<std::FILE, FileCloser> file{standardInput ? stdin : std::fopen(path, "rb")};
    if (!file) {
        errorNumber = errno;
        return InputResult::Failed;
    }
    struct stat status {};
    const bool regular = fstat(fileno(file.get()), &status) == 0 && S_ISREG(status.st_mode);
    if (regular && static_cast<std::uint64_t>(status.st_size) > maxBytes) return InputResult::TooLarge;
    // One allocation, never grown by doubling: the size a regular file tells, or for devices and
    // pipes the most that is read, of which only what arrives is ever touched.
    bytes.reserve(regular ? static_cast<std::size_t>(status.st_size) : maxBytes);
    const InputResult result = readAppending(file.get(), maxBytes, bytes);
    if (result == InputResult::Failed) errorNumber = errno;
    return result;
}

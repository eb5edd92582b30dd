// Reading an input file whole into storage that grows as its bytes come, refused as soon as it
// holds more than it may.
#include <algorithm>
#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "midi/midi.h"

namespace {

constexpr std::size_t FirstRoom = std::size_t{1} << 16;  // for a pipe or device, whose size is unknown

class Descriptor {
public:
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor() {
        if (fd_ >= 0) close(fd_);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return fd_; }

private:
    int fd_;
};

// Reads straight into bytes until the end, doubling its room when it is full but never past
// maxBytes + 1, the byte that shows a file too large.
InputResult readGrowing(int fd, std::size_t room, std::size_t maxBytes, std::vector<std::uint8_t>& bytes,
                        int& errorNumber) {
    std::size_t got = 0;
    bytes.resize(std::min(room, maxBytes + 1));
    while (true) {
        if (got == bytes.size()) {
            if (got > maxBytes) return InputResult::TooLarge;
            bytes.resize(std::min(std::max(2 * got, FirstRoom), maxBytes + 1));
        }
        const ssize_t read = ::read(fd, bytes.data() + got, bytes.size() - got);
        if (read < 0 && errno == EINTR) continue;
        if (read < 0) {
            errorNumber = errno;
            bytes.clear();
            return InputResult::Failed;
        }
        if (read == 0) break;
        got += static_cast<std::size_t>(read);
    }
    bytes.resize(got);
    return got > maxBytes ? InputResult::TooLarge : InputResult::Read;
}

}  // namespace

InputResult readInputFile(const char* path, std::size_t maxBytes, std::vector<std::uint8_t>& bytes,
                          InputFiles& inputs, int& errorNumber) {
    bytes.clear();
    const Descriptor file{open(path, O_RDONLY | O_NOCTTY | O_CLOEXEC)};
    if (file.get() < 0) {
        errorNumber = errno;
        return InputResult::Failed;
    }
    struct stat status {};
    const bool regular = fstat(file.get(), &status) == 0 && S_ISREG(status.st_mode);
    if (regular && static_cast<std::uint64_t>(status.st_size) > maxBytes) return InputResult::TooLarge;
    noteInputFile(file.get(), path, inputs);
    // A regular file tells its size, which is all the room it takes unless it grows meanwhile; a
    // read at the end then finds it ended.
    const std::size_t room = regular ? static_cast<std::size_t>(status.st_size) + 1 : FirstRoom;
    return readGrowing(file.get(), room, maxBytes, bytes, errorNumber);
}

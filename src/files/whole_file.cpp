// A file read whole, straight into storage that grows as its bytes come.
#include "files/whole_file.h"

#include <algorithm>
#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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

// Reads until the end, doubling the room when it is full but never past maxBytes + 1, the byte
// that shows a file too large.
WholeFileResult readGrowing(int fd, std::size_t room, std::size_t maxBytes, std::vector<std::uint8_t>& bytes,
                            int& error) {
    std::size_t got = 0;
    bytes.resize(std::min(room, maxBytes + 1));
    while (true) {
        if (got == bytes.size()) {
            if (got > maxBytes) return WholeFileResult::TooLarge;
            bytes.resize(std::min(std::max(2 * got, FirstRoom), maxBytes + 1));
        }
        const ssize_t read = ::read(fd, bytes.data() + got, bytes.size() - got);
        if (read < 0 && errno == EINTR) continue;
        if (read < 0) {
            error = errno;
            bytes.clear();
            return WholeFileResult::Failed;
        }
        if (read == 0) break;
        got += static_cast<std::size_t>(read);
    }
    bytes.resize(got);
    return got > maxBytes ? WholeFileResult::TooLarge : WholeFileResult::Read;
}

}  // namespace

WholeFileResult readWholeFile(const char* path, std::size_t maxBytes, std::vector<std::uint8_t>& bytes,
                              InputFiles& inputs, int& error) {
    bytes.clear();
    const Descriptor file{open(path, O_RDONLY | O_NOCTTY | O_CLOEXEC)};
    if (file.get() < 0) {
        error = errno;
        return WholeFileResult::Failed;
    }
    return readWholeDescriptor(file.get(), path, maxBytes, bytes, inputs, error);
}

WholeFileResult readWholeDescriptor(int fd, const char* name, std::size_t maxBytes, std::vector<std::uint8_t>& bytes,
                                    InputFiles& inputs, int& error) {
    bytes.clear();
    struct stat status {};
    const bool regular = fstat(fd, &status) == 0 && S_ISREG(status.st_mode);
    if (regular && static_cast<std::uint64_t>(status.st_size) > maxBytes) return WholeFileResult::TooLarge;
    noteInputFile(fd, name, inputs);
    // A regular file tells its size, which is all the room it takes unless it grows meanwhile; a
    // read at the end then finds it ended.
    const std::size_t room = regular ? static_cast<std::size_t>(status.st_size) + 1 : FirstRoom;
    return readGrowing(fd, room, maxBytes, bytes, error);
}

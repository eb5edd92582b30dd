// Writing beside the final name, unnamed where the file system allows, then putting the file in
// place; signals remove a named temporary file.
#include "files/replacement_file.h"

#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <ctime>

#include <fcntl.h>
#include <sys/random.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

// Every signal whose default ends the program and that can be caught, but for the faults the
// program causes itself (SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGTRAP, SIGSYS), which stay with
// their default and with the sanitizers.
constexpr int CleanupSignals[] = {SIGHUP,  SIGINT,  SIGQUIT, SIGABRT, SIGPIPE, SIGALRM,   SIGTERM,
                                  SIGUSR1, SIGUSR2, SIGPOLL, SIGPROF, SIGVTALRM, SIGXCPU};
constexpr char TemporaryPrefix[] = ".vk";
constexpr std::size_t TemporaryLetters = 6;
constexpr char NameLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
constexpr int TemporaryAttempts = 100;  // names already taken before giving up with EEXIST
constexpr int MaxLinksFollowed = 40;    // as the system's own limit for one path
static_assert(sizeof TemporaryPrefix - 1 + TemporaryLetters < TemporaryNameSize);

// The one temporary file a signal must remove; only changed while those signals are blocked.
struct PendingFile {
    int directory;
    char name[TemporaryNameSize];
};
PendingFile PendingTemporary;
volatile std::sig_atomic_t PendingSet = 0;
const char* volatile PendingFarewell = nullptr;  // written to standard error before the end

extern "C" void removeTemporaryAndEnd(int signal) {
    removePendingTemporary();
    if (const char* farewell = PendingFarewell) {
        const ssize_t ignored = write(STDERR_FILENO, farewell, std::strlen(farewell));
        static_cast<void>(ignored);
    }
    std::signal(signal, SIG_DFL);
    std::raise(signal);  // delivered with the default action once the handler returns
}

// Blocks the cleanup signals for as long as it lives.
class CleanupSignalsBlocked {
public:
    CleanupSignalsBlocked() {
        sigset_t blocked;
        sigemptyset(&blocked);
        for (const int signal : CleanupSignals) sigaddset(&blocked, signal);
        sigprocmask(SIG_BLOCK, &blocked, &previous_);
    }
    ~CleanupSignalsBlocked() { sigprocmask(SIG_SETMASK, &previous_, nullptr); }
    CleanupSignalsBlocked(const CleanupSignalsBlocked&) = delete;
    CleanupSignalsBlocked& operator=(const CleanupSignalsBlocked&) = delete;

private:
    sigset_t previous_;
};

// A signal the caller's parent ignored (nohup) stays ignored; installing again changes nothing.
void installCleanupHandlers() {
    ignoreFileSizeSignal();
    for (const int signal : CleanupSignals) {
        struct sigaction action {};
        sigaction(signal, nullptr, &action);
        if (action.sa_handler == SIG_IGN) continue;
        action = {};
        action.sa_handler = removeTemporaryAndEnd;
        sigemptyset(&action.sa_mask);
        sigaction(signal, &action, nullptr);
    }
}

mode_t ordinaryCreationMode() {
    const mode_t mask = umask(0);
    umask(mask);
    return 0666 & ~mask;
}

// The bytes of name up to and with its last slash; 0 for a bare name.
std::size_t directoryBytes(const char* name) {
    const char* slash = std::strrchr(name, '/');
    return slash == nullptr ? 0 : static_cast<std::size_t>(slash - name) + 1;
}

// Why a name cannot stand for a file at all, or 0: it is empty, ends in a slash or passes PATH_MAX.
int nameFormError(const char* name) {
    const std::size_t length = std::strlen(name);
    if (length == 0) return ENOENT;
    if (name[length - 1] == '/') return EISDIR;
    return length >= ReplacementNameSize ? ENAMETOOLONG : 0;
}

int checkNameForm(const char* name) {
    const int error = nameFormError(name);
    if (error == 0) return 0;
    errno = error;
    return -1;
}

// What stands at the final name, and what the replacement does with it.
struct FinalFile {
    bool exists = false;   // device and inode name it
    bool inPlace = false;  // a device, pipe or socket, written directly
    bool socket = false;
    dev_t device = 0;
    ino_t inode = 0;
    mode_t mode = 0;  // for the file that replaces it
};

bool isWrittenInPlace(const struct stat& status) {
    return S_ISCHR(status.st_mode) || S_ISFIFO(status.st_mode) || S_ISSOCK(status.st_mode);
}

// A regular file is replaced with its permission bits, a made name's link with a new file's;
// a given name's device, pipe or socket is written; anything else is refused.
int classify(const struct stat& status, NameOrigin origin, FinalFile& final) {
    const bool inPlace = origin == NameOrigin::Given && isWrittenInPlace(status);
    if (S_ISDIR(status.st_mode)) {
        errno = EISDIR;
        return -1;
    }
    if (!S_ISREG(status.st_mode) && !S_ISLNK(status.st_mode) && !inPlace) {
        errno = EEXIST;
        return -1;
    }
    final.exists = true;
    final.inPlace = inPlace;
    final.socket = S_ISSOCK(status.st_mode);
    final.device = status.st_dev;
    final.inode = status.st_ino;
    if (S_ISREG(status.st_mode)) final.mode = status.st_mode & 0777;
    return 0;
}

// Reads target's links until what it names is no link, each relative one against the directory
// of the link that holds it; a missing target ends the chain too.
int followLinks(char* target) {
    for (int followed = 0;; ++followed) {
        struct stat status {};
        if (lstat(target, &status) != 0) return errno == ENOENT ? 0 : -1;
        if (!S_ISLNK(status.st_mode)) return 0;
        char text[ReplacementNameSize];
        const ssize_t length = readlink(target, text, sizeof text);
        if (length < 0) return -1;
        const std::size_t kept = length > 0 && text[0] == '/' ? 0 : directoryBytes(target);
        if (followed == MaxLinksFollowed || kept + static_cast<std::size_t>(length) >= ReplacementNameSize) {
            errno = followed == MaxLinksFollowed ? ELOOP : ENAMETOOLONG;
            return -1;
        }
        std::memcpy(target + kept, text, static_cast<std::size_t>(length));
        target[kept + static_cast<std::size_t>(length)] = '\0';
    }
}

int inspectMadeName(const char* name, FinalFile& final) {
    struct stat status {};
    if (lstat(name, &status) != 0) return errno == ENOENT ? 0 : -1;
    return classify(status, NameOrigin::Made, final);
}

// What the name opens is compared with where its links lead, so that the file replaced is the
// file the name stands for.
int inspectGivenName(const char* name, char* finalName, FinalFile& final) {
    struct stat opened {};
    const bool exists = stat(name, &opened) == 0;
    if (!exists && errno != ENOENT) return -1;
    if (exists && isWrittenInPlace(opened)) return classify(opened, NameOrigin::Given, final);
    if (followLinks(finalName) != 0 || checkNameForm(finalName) != 0) return -1;
    struct stat reached {};
    const bool found = lstat(finalName, &reached) == 0;
    if (!found && errno != ENOENT) return -1;
    if (found != exists || (exists && (reached.st_dev != opened.st_dev || reached.st_ino != opened.st_ino))) {
        errno = EXDEV;
        return -1;
    }
    return exists ? classify(reached, NameOrigin::Given, final) : 0;
}

const InputFile* inputAt(const FinalFile& final, const InputFiles& inputs) {
    return final.exists ? findInputFile(inputs, final.device, final.inode) : nullptr;
}

int connectToSocket(const char* name) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (std::strlen(name) >= sizeof address.sun_path) {
        errno = ENAMETOOLONG;
        return -1;
    }
    std::memcpy(address.sun_path, name, std::strlen(name) + 1);
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0 || connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) return fd;
    const int savedErrno = errno;
    close(fd);
    errno = savedErrno;
    return -1;
}

int openStream(int fd, ReplacementFile& file) {
    file.stream = fdopen(fd, "wb");
    if (file.stream != nullptr) return 0;
    const int savedErrno = errno;
    close(fd);
    errno = savedErrno;
    return -1;
}

int openInPlace(const char* name, const FinalFile& final, ReplacementFile& file) {
    const int fd = final.socket ? connectToSocket(name) : open(name, O_WRONLY | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return -1;
    file.inPlace = true;
    return openStream(fd, file);
}

int openDirectoryOf(const char* finalName) {
    const std::size_t bytes = directoryBytes(finalName);
    char directory[ReplacementNameSize] = ".";
    if (bytes > 0) {
        std::memcpy(directory, finalName, bytes);
        directory[bytes] = '\0';
    }
    return open(directory, O_PATH | O_DIRECTORY | O_CLOEXEC);  // search permission is all it needs
}

// Six letters from the system's random source, or from the clock and the process without one;
// the exclusive creation makes a clash harmless either way.
void drawTemporaryName(int attempt, char* name) {
    std::uint64_t draw = 0;
    if (getentropy(&draw, sizeof draw) != 0) {
        timespec now{};
        clock_gettime(CLOCK_REALTIME, &now);
        draw = (static_cast<std::uint64_t>(now.tv_nsec) + static_cast<std::uint64_t>(attempt)) * 0x9E3779B97F4A7C15u ^
               static_cast<std::uint64_t>(getpid()) << 32;
    }
    std::memcpy(name, TemporaryPrefix, sizeof TemporaryPrefix - 1);
    for (std::size_t i = 0; i < TemporaryLetters; ++i, draw /= sizeof NameLetters - 1) {
        name[sizeof TemporaryPrefix - 1 + i] = NameLetters[draw % (sizeof NameLetters - 1)];
    }
    name[sizeof TemporaryPrefix - 1 + TemporaryLetters] = '\0';
}

// Only while the cleanup signals are blocked.
void setPending(const ReplacementFile& file) {
    PendingTemporary.directory = file.directory;
    std::memcpy(PendingTemporary.name, file.temporaryName, sizeof file.temporaryName);
    PendingSet = 1;
}

// The file is pending for the signals from the moment it exists.
int createTemporary(ReplacementFile& file) {
    const CleanupSignalsBlocked blocked;
    for (int attempt = 0; attempt < TemporaryAttempts; ++attempt) {
        drawTemporaryName(attempt, file.temporaryName);
        const int fd = openat(file.directory, file.temporaryName, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd >= 0) {
            setPending(file);
            return fd;
        }
        if (errno != EEXIST) break;
    }
    file.temporaryName[0] = '\0';
    return -1;
}

// The name through which a file open on fd can be linked without privileges.
struct DescriptorPath {
    char text[32];
};

DescriptorPath descriptorPath(int fd) {
    DescriptorPath path{};
    std::snprintf(path.text, sizeof path.text, "/proc/self/fd/%d", fd);
    return path;
}

bool sameFile(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// An unnamed file in the directory, and a second descriptor of it kept to link it once the stream
// is closed; -1 where the file system takes no O_TMPFILE or /proc/self/fd does not reach it.
int createUnnamed(ReplacementFile& file) {
    const int fd = openat(file.directory, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
    if (fd < 0) return -1;
    const int kept = fcntl(fd, F_DUPFD_CLOEXEC, 0);
    struct stat opened {};
    struct stat reached {};
    if (kept >= 0 && fstat(fd, &opened) == 0 && stat(descriptorPath(kept).text, &reached) == 0 &&
        sameFile(opened, reached)) {
        file.unnamed = kept;
        return fd;
    }
    if (kept >= 0) close(kept);
    close(fd);
    return -1;
}

void closeUnnamed(ReplacementFile& file) {
    if (file.unnamed < 0) return;
    const int savedErrno = errno;
    close(file.unnamed);
    file.unnamed = -1;
    errno = savedErrno;
}

int createBeside(const FinalFile& final, ReplacementFile& file) {
    file.directory = openDirectoryOf(file.finalName);
    if (file.directory < 0) return -1;
    installCleanupHandlers();
    int fd = createUnnamed(file);
    if (fd < 0) fd = createTemporary(file);  // today's way, with today's reasons for a failure
    if (fd < 0) return -1;
    if (fchmod(fd, final.mode) != 0) {
        const int savedErrno = errno;
        close(fd);
        errno = savedErrno;
        return -1;
    }
    return openStream(fd, file);
}

void removeTemporary(ReplacementFile& file) {
    if (file.temporaryName[0] == '\0') return;
    const int savedErrno = errno;
    {
        const CleanupSignalsBlocked blocked;
        unlinkat(file.directory, file.temporaryName, 0);
        PendingSet = 0;
    }
    file.temporaryName[0] = '\0';
    errno = savedErrno;
}

// Only once nothing is pending: the signal handler may use it until then.
void closeDirectory(ReplacementFile& file) {
    if (file.directory < 0) return;
    const int savedErrno = errno;
    close(file.directory);
    file.directory = -1;
    errno = savedErrno;
}

// Flushes, syncs and closes; the first step that failed, with errno set, or None.
ReplacementStep closeStream(std::FILE* stream, int writeError, bool sync) {
    ReplacementStep failed = ReplacementStep::None;
    int error = 0;
    if (writeError != 0 || std::ferror(stream)) {
        failed = ReplacementStep::Write;
        error = writeError != 0 ? writeError : EIO;
    } else if (std::fflush(stream) != 0) {
        failed = ReplacementStep::Write;
        error = errno;
    } else if (sync && fsync(fileno(stream)) != 0) {
        failed = ReplacementStep::Sync;
        error = errno;
    }
    if (std::fclose(stream) != 0 && failed == ReplacementStep::None) {
        failed = ReplacementStep::Close;
        error = errno;
    }
    errno = error;
    return failed;
}

// The unnamed file gets the final name itself when that is free, so that no moment leaves it
// under another; otherwise a temporary name, which the rename then puts in place. 1 when it
// stands under the final name, 0 under a temporary name, -1 with errno set.
int linkUnnamed(ReplacementFile& file, const char* finalBase) {
    const DescriptorPath from = descriptorPath(file.unnamed);
    if (linkat(AT_FDCWD, from.text, file.directory, finalBase, AT_SYMLINK_FOLLOW) == 0) return 1;
    if (errno != EEXIST) return -1;
    for (int attempt = 0; attempt < TemporaryAttempts; ++attempt) {
        drawTemporaryName(attempt, file.temporaryName);
        if (linkat(AT_FDCWD, from.text, file.directory, file.temporaryName, AT_SYMLINK_FOLLOW) == 0) {
            setPending(file);
            return 0;
        }
        if (errno != EEXIST) break;
    }
    file.temporaryName[0] = '\0';
    return -1;
}

ReplacementStep linkAndRename(ReplacementFile& file, const char* finalBase) {
    if (file.unnamed >= 0) {
        const int linked = linkUnnamed(file, finalBase);
        if (linked != 0) return linked > 0 ? ReplacementStep::None : ReplacementStep::Rename;
    }
    if (renameat(file.directory, file.temporaryName, file.directory, finalBase) != 0) return ReplacementStep::Rename;
    PendingSet = 0;
    file.temporaryName[0] = '\0';
    return ReplacementStep::None;
}

ReplacementStep renameIntoPlace(ReplacementFile& file) {
    const char* finalBase = file.finalName + directoryBytes(file.finalName);
    const CleanupSignalsBlocked blocked;
    // The unnamed file is closed after the rename: a SIGKILL between the link to a temporary
    // name and the rename leaves that name behind, so nothing else may stand between them.
    const ReplacementStep step = linkAndRename(file, finalBase);
    closeUnnamed(file);
    return step;
}

int failOpening(ReplacementFile& file, ReplacementStep step) {
    file.failedStep = step;
    file.error = errno;
    if (step == ReplacementStep::Name) file.finalName[0] = '\0';
    abandonReplacement(file);
    return -1;
}

}  // namespace

ReplacementFile::~ReplacementFile() { abandonReplacement(*this); }

void ignoreFileSizeSignal() { std::signal(SIGXFSZ, SIG_IGN); }

void setSignalFarewell(const char* text) {
    installCleanupHandlers();
    PendingFarewell = text;
}

void removePendingTemporary() {
    if (PendingSet != 0) unlinkat(PendingTemporary.directory, PendingTemporary.name, 0);
}

int openReplacement(const char* finalName, ReplacementFile& file, NameOrigin origin, const InputFiles& inputs) {
    abandonReplacement(file);
    file.finalName[0] = '\0';
    file.inPlace = false;
    file.failedStep = ReplacementStep::None;
    file.error = 0;
    file.writeError = 0;
    file.input.clear();
    if (checkNameForm(finalName) != 0) return failOpening(file, ReplacementStep::Name);
    std::memcpy(file.finalName, finalName, std::strlen(finalName) + 1);
    FinalFile final;
    final.mode = ordinaryCreationMode();
    const int inspected = origin == NameOrigin::Given ? inspectGivenName(finalName, file.finalName, final)
                                                      : inspectMadeName(finalName, final);
    if (inspected != 0) return failOpening(file, ReplacementStep::Name);
    if (const InputFile* input = inputAt(final, inputs)) {
        file.input = input->name;
        errno = EINVAL;
        return failOpening(file, ReplacementStep::Input);
    }
    if (final.inPlace) return openInPlace(finalName, final, file) == 0 ? 0 : failOpening(file, ReplacementStep::Name);
    return createBeside(final, file) == 0 ? 0 : failOpening(file, ReplacementStep::Create);
}

int openReplacementOnDescriptor(int fd, const char* name, ReplacementFile& file) {
    abandonReplacement(file);
    file.failedStep = ReplacementStep::None;
    file.error = 0;
    file.writeError = 0;
    std::snprintf(file.finalName, sizeof file.finalName, "%s", name);
    file.inPlace = true;
    if (openStream(fd, file) == 0) return 0;
    return failOpening(file, ReplacementStep::Name);
}

int bufferReplacement(ReplacementFile& file, std::size_t size) {
    if (file.stream == nullptr || !file.buffer.empty() || size == 0) {
        errno = file.stream == nullptr ? EBADF : EINVAL;
        return -1;
    }
    file.buffer.resize(size);
    if (std::setvbuf(file.stream, file.buffer.data(), _IOFBF, file.buffer.size()) == 0) return 0;
    std::vector<char>().swap(file.buffer);
    errno = EINVAL;
    return -1;
}

int writeReplacement(ReplacementFile& file, const void* bytes, std::size_t size) {
    if (file.stream == nullptr) {
        errno = EBADF;
        return -1;
    }
    errno = 0;
    if (size == 0 || std::fwrite(bytes, 1, size, file.stream) == size) return 0;
    if (file.writeError == 0) file.writeError = errno != 0 ? errno : EIO;
    return -1;
}

int commitReplacement(ReplacementFile& file) {
    ReplacementStep failed = ReplacementStep::Write;
    errno = EBADF;
    if (file.stream != nullptr) failed = closeStream(file.stream, file.writeError, !file.inPlace);
    file.stream = nullptr;
    if (failed == ReplacementStep::None && !file.inPlace) failed = renameIntoPlace(file);
    const int error = errno;
    abandonReplacement(file);
    if (failed == ReplacementStep::None) return 0;
    file.failedStep = failed;
    file.error = error;
    errno = error;
    return -1;
}

void abandonReplacement(ReplacementFile& file) {
    const int savedErrno = errno;
    if (file.stream != nullptr) std::fclose(file.stream);
    file.stream = nullptr;
    std::vector<char>().swap(file.buffer);  // only once the stream that used it is closed
    removeTemporary(file);
    closeUnnamed(file);
    closeDirectory(file);
    errno = savedErrno;
}

bool directoryRefused(const ReplacementFile& file) {
    return file.failedStep == ReplacementStep::Create &&
           (file.error == EACCES || file.error == EPERM || file.error == EROFS);
}

std::string replacementDirectory(const ReplacementFile& file) {
    const std::string name = file.finalName;
    const std::size_t slash = name.find_last_of('/');
    if (name.empty() || slash == std::string::npos) return name.empty() ? "" : ".";
    const std::size_t end = name.find_last_not_of('/', slash);
    return end == std::string::npos ? "/" : name.substr(0, end + 1);
}

namespace {

// The directory a file of that name lies in, and its name there; not known without the directory.
struct Place {
    bool known = false;
    dev_t directoryDevice = 0;
    ino_t directoryInode = 0;
    std::string name;
};

Place placeOf(const char* name) {
    Place place;
    const int directory = openDirectoryOf(name);
    if (directory < 0) return place;
    struct stat status {};
    if (fstat(directory, &status) == 0) place = {true, status.st_dev, status.st_ino, name + directoryBytes(name)};
    close(directory);
    return place;
}

bool samePlace(const Place& a, const Place& b) {
    return a.known && b.known && a.directoryDevice == b.directoryDevice && a.directoryInode == b.directoryInode &&
           a.name == b.name;
}

bool isCharacterDevice(const char* name) {
    struct stat status {};
    return stat(name, &status) == 0 && S_ISCHR(status.st_mode);
}

// A made name is written where it stands, a link there replaced; a given one where its links lead.
bool inspected(const char* name, NameOrigin origin, char* finalName, FinalFile& final) {
    if (checkNameForm(name) != 0) return false;
    std::memcpy(finalName, name, std::strlen(name) + 1);
    return (origin == NameOrigin::Given ? inspectGivenName(name, finalName, final) : inspectMadeName(name, final)) == 0;
}

}  // namespace

bool writesOverOutput(const char* later, const char* earlier, NameOrigin earlierOrigin) {
    const int savedErrno = errno;
    char laterFinal[ReplacementNameSize];
    char earlierFinal[ReplacementNameSize];
    FinalFile laterFile;
    FinalFile earlierFile;
    bool clash = false;
    // A name that cannot be opened clashes with nothing: its own open fails with its reason.
    if (inspected(later, NameOrigin::Given, laterFinal, laterFile) &&
        inspected(earlier, earlierOrigin, earlierFinal, earlierFile)) {
        if (laterFile.exists && earlierFile.exists && laterFile.device == earlierFile.device &&
            laterFile.inode == earlierFile.inode) {
            clash = !isCharacterDevice(earlier);
        } else if (!earlierFile.inPlace) {
            // The later name as it stands reaches the earlier file once that is renamed there.
            const Place written = placeOf(earlierFinal);
            clash = samePlace(written, placeOf(later)) || samePlace(written, placeOf(laterFinal));
        }
    }
    errno = savedErrno;
    return clash;
}

bool writesOverDescriptor(const char* later, int fd) {
    const int savedErrno = errno;
    struct stat written {};
    struct stat reached {};
    const bool clash = fstat(fd, &written) == 0 && !S_ISCHR(written.st_mode) && stat(later, &reached) == 0 &&
                       written.st_dev == reached.st_dev && written.st_ino == reached.st_ino;
    errno = savedErrno;
    return clash;
}

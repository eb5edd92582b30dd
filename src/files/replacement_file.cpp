// Writing beside the final name, then renaming into place; signals remove the temporary file.
#include "files/replacement_file.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr int CleanupSignals[] = {SIGINT, SIGTERM, SIGHUP};
constexpr const char TemporarySuffix[] = ".XXXXXX";
constexpr std::size_t MaxBaseBytesInTemporary = 200;  // keeps ".NAME.XXXXXX" under NAME_MAX

// The one temporary file a signal must remove; only changed while those signals are blocked.
char PendingTemporary[ReplacementNameSize];
volatile std::sig_atomic_t PendingSet = 0;

extern "C" void removeTemporaryAndEnd(int signal) {
    if (PendingSet != 0) unlink(PendingTemporary);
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
    std::signal(SIGXFSZ, SIG_IGN);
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

// Called with the cleanup signals blocked.
void setPending(const char* temporaryName) {
    std::memcpy(PendingTemporary, temporaryName, std::strlen(temporaryName) + 1);
    PendingSet = 1;
}

void removeTemporary(ReplacementFile& file) {
    if (file.temporaryName[0] == '\0') return;
    const int savedErrno = errno;
    {
        const CleanupSignalsBlocked blocked;
        unlink(file.temporaryName);
        PendingSet = 0;
    }
    file.temporaryName[0] = '\0';
    errno = savedErrno;
}

mode_t ordinaryCreationMode() {
    const mode_t mask = umask(0);
    umask(mask);
    return 0666 & ~mask;
}

// dir/".NAME.XXXXXX" for dir/NAME, with at most MaxBaseBytesInTemporary bytes of NAME.
int composeTemporaryTemplate(const char* finalName, char* temporaryName) {
    const std::size_t length = std::strlen(finalName);
    const char* slash = std::strrchr(finalName, '/');
    const std::size_t directoryBytes = slash == nullptr ? 0 : static_cast<std::size_t>(slash - finalName) + 1;
    const std::size_t baseBytes = std::min(length - directoryBytes, MaxBaseBytesInTemporary);
    if (directoryBytes + 1 + baseBytes + sizeof TemporarySuffix > ReplacementNameSize) {
        errno = ENAMETOOLONG;
        return -1;
    }
    char* out = temporaryName;
    out = std::copy_n(finalName, directoryBytes, out);
    *out++ = '.';
    out = std::copy_n(finalName + directoryBytes, baseBytes, out);
    std::memcpy(out, TemporarySuffix, sizeof TemporarySuffix);
    return 0;
}

// Only a missing name, a regular file or a symbolic link may be replaced.
int checkReplaceable(const char* finalName) {
    const std::size_t length = std::strlen(finalName);
    if (length == 0) {
        errno = ENOENT;
        return -1;
    }
    if (finalName[length - 1] == '/') {
        errno = EISDIR;
        return -1;
    }
    struct stat existing {};
    if (lstat(finalName, &existing) != 0) return errno == ENOENT ? 0 : -1;
    if (S_ISREG(existing.st_mode) || S_ISLNK(existing.st_mode)) return 0;
    errno = S_ISDIR(existing.st_mode) ? EISDIR : EEXIST;
    return -1;
}

int createTemporary(ReplacementFile& file) {
    installCleanupHandlers();
    const CleanupSignalsBlocked blocked;
    const int fd = mkstemp(file.temporaryName);
    if (fd < 0) return -1;
    setPending(file.temporaryName);
    return fd;
}

// Flushes, syncs and closes; the first step that failed, with errno set, or None.
ReplacementStep closeStream(std::FILE* stream, int writeError) {
    ReplacementStep failed = ReplacementStep::None;
    int error = 0;
    if (std::ferror(stream)) {
        failed = ReplacementStep::Write;
        error = writeError != 0 ? writeError : EIO;
    } else if (std::fflush(stream) != 0) {
        failed = ReplacementStep::Write;
        error = errno;
    } else if (fsync(fileno(stream)) != 0) {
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

ReplacementStep renameIntoPlace(ReplacementFile& file) {
    const CleanupSignalsBlocked blocked;
    if (std::rename(file.temporaryName, file.finalName) != 0) return ReplacementStep::Rename;
    PendingSet = 0;
    file.temporaryName[0] = '\0';
    return ReplacementStep::None;
}

}  // namespace

ReplacementFile::~ReplacementFile() { abandonReplacement(*this); }

int openReplacement(const char* finalName, ReplacementFile& file) {
    abandonReplacement(file);
    file.failedStep = ReplacementStep::None;
    file.error = 0;
    file.writeError = 0;
    if (checkReplaceable(finalName) != 0) return -1;
    if (std::strlen(finalName) >= ReplacementNameSize) {
        errno = ENAMETOOLONG;
        return -1;
    }
    if (composeTemporaryTemplate(finalName, file.temporaryName) != 0) return -1;
    const int fd = createTemporary(file);
    if (fd < 0) {
        file.temporaryName[0] = '\0';
        return -1;
    }
    if (fchmod(fd, ordinaryCreationMode()) != 0 || (file.stream = fdopen(fd, "wb")) == nullptr) {
        const int savedErrno = errno;
        close(fd);
        removeTemporary(file);
        errno = savedErrno;
        return -1;
    }
    std::memcpy(file.finalName, finalName, std::strlen(finalName) + 1);
    return 0;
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
    if (file.stream != nullptr) failed = closeStream(file.stream, file.writeError);
    file.stream = nullptr;
    if (failed == ReplacementStep::None) failed = renameIntoPlace(file);
    if (failed == ReplacementStep::None) return 0;
    removeTemporary(file);
    file.failedStep = failed;
    file.error = errno;
    return -1;
}

void abandonReplacement(ReplacementFile& file) {
    const int savedErrno = errno;
    if (file.stream != nullptr) std::fclose(file.stream);
    file.stream = nullptr;
    removeTemporary(file);
    errno = savedErrno;
}

// Writing beside a name and renaming into place: what exists under which name at every step.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <sched.h>
#include <unistd.h>

#include "files/replacement_file.h"
#include "test_support.h"

namespace fs = std::filesystem;

namespace {

std::string contentsOf(const fs::path& path) { return readFileBytes(path); }

// How the temporary is made: with no name where the system allows, as here; with one where it
// does not, as on a file system without O_TMPFILE or a system without /proc.
enum class Way { Unnamed, Named };

// Hides /proc in a mount namespace of the calling process's own, so that an unnamed temporary
// could never be given a name; false where that is not allowed.
bool hideProc() {
    return unshare(CLONE_NEWNS) == 0 && mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
           mount("none", "/proc", "tmpfs", 0, "size=4k") == 0 && access("/proc/self/fd", F_OK) != 0;
}

class Replacement : public ScratchDirectory {
protected:
    std::string path(const std::string& name) const { return (dir / name).string(); }
    void writeFile(const std::string& name, const std::string& text) const {
        std::ofstream(dir / name, std::ios::binary) << text;
    }
    std::vector<std::string> filesHere() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(dir)) names.push_back(entry.path().filename());
        std::sort(names.begin(), names.end());
        return names;
    }
    // The checks, each time in an empty directory: with a named temporary in a child whose /proc
    // is hidden, which reports its failures above and by its status, then with the unnamed one.
    void inBothWays(const std::function<void(Way)>& checks) const {
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            if (!hideProc()) _exit(77);
            checks(Way::Named);
            _exit(::testing::Test::HasFailure() ? 1 : 0);
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        if (WIFEXITED(status) && WEXITSTATUS(status) == 77) {
            std::printf("skipped: a named temporary (no private mount namespace here)\n");
        } else {
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the checks with a named temporary failed";
        }
        for (const std::string& name : filesHere()) fs::remove_all(dir / name);
        checks(Way::Unnamed);
    }
};

using Files = std::vector<std::string>;

// Looked up in the listing: the temporary's own path may be longer than the system takes.
bool standsIn(const fs::path& folder, const std::string& name) {
    for (const auto& entry : fs::directory_iterator(folder)) {
        if (entry.path().filename() == name) return true;
    }
    return false;
}

// Whether the replacement's temporary lies in folder and is made the way expected: named there,
// or unnamed, found by its descriptor, whose link in /proc names the folder and no file in it (or
// for a path too long for that link, lies on the folder's file system).
void expectTemporaryIn(const fs::path& folder, const ReplacementFile& file, Way way) {
    ASSERT_NE(file.stream, nullptr);
    if (way == Way::Named) {
        EXPECT_EQ(file.unnamed, -1);
        EXPECT_EQ(std::string(file.temporaryName).substr(0, 3), ".vk");
        EXPECT_TRUE(standsIn(folder, file.temporaryName)) << "beside the final file";
        return;
    }
    EXPECT_GE(file.unnamed, 0);
    EXPECT_EQ(file.temporaryName[0], '\0');
    const std::string descriptor = "/proc/self/fd/" + std::to_string(fileno(file.stream));
    std::error_code tooLong;
    const fs::path reached = fs::read_symlink(descriptor, tooLong);
    if (tooLong) {
        struct stat opened {};
        struct stat there {};
        ASSERT_EQ(fstat(fileno(file.stream), &opened), 0);
        ASSERT_EQ(stat(folder.c_str(), &there), 0);
        EXPECT_EQ(opened.st_dev, there.st_dev);
    } else {
        EXPECT_TRUE(reached.string().ends_with(" (deleted)")) << reached;
        EXPECT_TRUE(fs::equivalent(reached.parent_path(), folder)) << reached;
    }
    for (const auto& entry : fs::directory_iterator(folder)) {
        EXPECT_FALSE(entry.path().filename().string().starts_with(".vk")) << entry.path();
    }
}

// Over an earlier file and at a free name: the contents appear under the name only at the commit.
TEST_F(Replacement, ContentsAppearUnderTheNameOnlyAtTheCommit) {
    inBothWays([this](Way way) {
        for (const bool earlier : {true, false}) {
            SCOPED_TRACE(earlier ? "over an earlier file" : "at a free name");
            fs::remove(dir / "song.wav");
            if (earlier) writeFile("song.wav", "earlier");
            ReplacementFile file;
            ASSERT_EQ(openReplacement(path("song.wav").c_str(), file), 0);
            std::fputs("new contents", file.stream);
            std::fflush(file.stream);

            expectTemporaryIn(dir, file, way);
            const Files during = filesHere();
            if (way == Way::Named) {
                ASSERT_EQ(during.size(), earlier ? 2u : 1u);
                EXPECT_EQ(during[0].size(), 9u) << "six characters chosen at random";
            } else {
                EXPECT_EQ(during, earlier ? Files{"song.wav"} : Files{});
            }
            EXPECT_GE(file.directory, 0);
            EXPECT_FALSE(file.inPlace);
            if (earlier) {
                EXPECT_EQ(contentsOf(dir / "song.wav"), "earlier");
            }

            ASSERT_EQ(commitReplacement(file), 0);
            EXPECT_EQ(file.stream, nullptr);
            EXPECT_EQ(file.directory, -1) << "the directory is closed with the commit";
            EXPECT_EQ(file.unnamed, -1);
            EXPECT_EQ(filesHere(), Files{"song.wav"});
            EXPECT_EQ(contentsOf(dir / "song.wav"), "new contents");
        }
    });
}

TEST_F(Replacement, AbandoningOrLeavingTheScopeKeepsTheEarlierFile) {
    inBothWays([this](Way) {
        writeFile("song.wav", "earlier");
        {
            ReplacementFile file;
            ASSERT_EQ(openReplacement(path("song.wav").c_str(), file), 0);
            std::fputs("half", file.stream);
            errno = ENOSPC;
            abandonReplacement(file);
            EXPECT_EQ(errno, ENOSPC) << "the caller's reason survives the cleanup";
            EXPECT_EQ(filesHere(), Files{"song.wav"});
            EXPECT_EQ(file.unnamed, -1);
            ASSERT_EQ(openReplacement(path("song.wav").c_str(), file), 0);
            std::fputs("half again", file.stream);
        }
        EXPECT_EQ(filesHere(), Files{"song.wav"});
        EXPECT_EQ(contentsOf(dir / "song.wav"), "earlier");
    });
}

// A name taken by another file after the open, as by a second run: the finished file replaces it.
TEST_F(Replacement, ANameTakenMeanwhileIsReplaced) {
    inBothWays([this](Way) {
        ReplacementFile file;
        ASSERT_EQ(openReplacement(path("song.wav").c_str(), file), 0);
        std::fputs("mine", file.stream);
        writeFile("song.wav", "another run's");
        ASSERT_EQ(commitReplacement(file), 0);
        EXPECT_EQ(filesHere(), Files{"song.wav"});
        EXPECT_EQ(contentsOf(dir / "song.wav"), "mine");
    });
}

// What no handler sees: a SIGKILL while the file is written leaves no unnamed temporary, and a
// named one behind where the system gives no unnamed files.
TEST_F(Replacement, ASigkillLeavesOnlyANamedTemporary) {
    inBothWays([this](Way way) {
        writeFile("song.wav", "earlier");
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ReplacementFile file;
            if (openReplacement(path("song.wav").c_str(), file) != 0) _exit(100);
            std::fputs("half", file.stream);
            std::fflush(file.stream);
            std::raise(SIGKILL);
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;
        const Files left = filesHere();
        if (way == Way::Unnamed) {
            EXPECT_EQ(left, Files{"song.wav"});
        } else {
            ASSERT_EQ(left.size(), 2u);
            EXPECT_TRUE(left[0].starts_with(".vk")) << left[0];
        }
        EXPECT_EQ(contentsOf(dir / "song.wav"), "earlier");
    });
}

// A name the user gives: each link is read against its own directory, the final target is
// replaced with its permission bits, the links stay as they were.
TEST_F(Replacement, AGivenNameFollowsItsLinksToTheFileTheyReach) {
    struct Case {
        const char* name;
        std::vector<std::pair<std::string, std::string>> links;  // link, then its text
        std::string given;
        std::string target;  // the file the links reach, relative to dir
        bool targetExists;
    };
    const Case cases[] = {
        {"an absolute link", {{"song.txt", path("music/target.txt")}}, "song.txt", "music/target.txt", true},
        {"a relative link read against its own directory", {{"music/link.txt", "../scores/target.txt"}},
         "music/link.txt", "scores/target.txt", true},
        {"a chain of links", {{"a.txt", "music/b.txt"}, {"music/b.txt", "c.txt"}, {"music/c.txt", "../target.txt"}},
         "a.txt", "target.txt", true},
        {"a link to a name still free", {{"song.txt", "scores/fresh.txt"}}, "song.txt", "scores/fresh.txt", false},
    };
    const mode_t before = umask(022);
    inBothWays([&](Way way) {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            for (const std::string& name : filesHere()) fs::remove_all(dir / name);
            fs::create_directory(dir / "music");
            fs::create_directory(dir / "scores");
            for (const auto& [link, text] : c.links) fs::create_symlink(text, dir / link);
            if (c.targetExists) {
                writeFile(c.target, "earlier");
                ASSERT_EQ(chmod(path(c.target).c_str(), 0460), 0);
            }
            ReplacementFile file;
            ASSERT_EQ(openReplacement(path(c.given).c_str(), file, NameOrigin::Given), 0);
            EXPECT_TRUE(fs::equivalent(replacementDirectory(file), (dir / c.target).parent_path()));
            expectTemporaryIn((dir / c.target).parent_path(), file, way);
            std::fputs("mine", file.stream);
            ASSERT_EQ(commitReplacement(file), 0);
            for (const auto& [link, text] : c.links) {
                EXPECT_TRUE(fs::is_symlink(dir / link)) << link;
            }
            EXPECT_EQ(contentsOf(dir / c.target), "mine");
            EXPECT_EQ(fs::status(dir / c.target).permissions(), fs::perms(c.targetExists ? 0460 : 0644));
        }
    });
    umask(before);
}

// Replacing keeps what the earlier file let others do, never what it let them become.
TEST_F(Replacement, TheEarlierFileKeepsItsPermissionBits) {
    struct Case {
        mode_t earlier;  // 0 for a link there instead of a file
        mode_t after;
    };
    const Case cases[] = {{0444, 0444}, {0640, 0640}, {0, 0600}, {04755, 0755}, {02775, 0775}, {01777, 0777}};
    const mode_t before = umask(077);  // a new file would be 0600
    inBothWays([&](Way) {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.earlier);
            fs::remove(dir / "song.wav");
            if (c.earlier == 0) {
                writeFile("target.wav", "earlier");
                ASSERT_EQ(chmod(path("target.wav").c_str(), 0444), 0);
                fs::create_symlink(dir / "target.wav", dir / "song.wav");
            } else {
                writeFile("song.wav", "earlier");
                ASSERT_EQ(chmod(path("song.wav").c_str(), c.earlier), 0);
            }
            ReplacementFile file;
            ASSERT_EQ(openReplacement(path("song.wav").c_str(), file), 0);
            std::fputs("mine", file.stream);
            ASSERT_EQ(commitReplacement(file), 0);
            struct stat status {};
            ASSERT_EQ(lstat(path("song.wav").c_str(), &status), 0);
            EXPECT_TRUE(S_ISREG(status.st_mode));
            EXPECT_EQ(status.st_mode & 07777, c.after);
            EXPECT_EQ(contentsOf(dir / "song.wav"), "mine");
        }
    });
    umask(before);
}

// A character device, a pipe and a socket are read by someone, not kept: they are written as
// they stand, and nothing is made or removed beside them. The device is a terminal of the test's
// own, where a faulty replacement could not create a file.
TEST_F(Replacement, AGivenDevicePipeOrSocketIsWrittenInPlace) {
    const int terminal = posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(terminal, 0);
    ASSERT_EQ(grantpt(terminal), 0);
    ASSERT_EQ(unlockpt(terminal), 0);
    const std::string terminalName = ptsname(terminal);
    fs::create_symlink(terminalName, dir / "terminal-link");
    ASSERT_EQ(mkfifo(path("pipe").c_str(), 0600), 0);
    const int listening = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    ASSERT_LT(path("socket").size(), sizeof address.sun_path);
    std::strcpy(address.sun_path, path("socket").c_str());
    ASSERT_EQ(bind(listening, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(listen(listening, 1), 0);
    fs::create_symlink("pipe", dir / "pipe-link");
    // The terminal's other side stays open throughout: when its last descriptor closes, Linux may
    // throw away what the master has not read yet.
    const int terminalKept = open(terminalName.c_str(), O_RDWR | O_NOCTTY);
    ASSERT_GE(terminalKept, 0);
    // Reads what the other end writes, until it closes or the expected text has come; ten
    // seconds without a byte end it too, so that a replacement that writes nothing fails the test.
    const std::string expected = "in place";
    const auto readAll = [&expected](int fd) {
        std::string text;
        char buffer[256];
        pollfd waiting{fd, POLLIN, 0};
        while (text.size() < expected.size() && poll(&waiting, 1, 10000) > 0) {
            const ssize_t got = read(fd, buffer, sizeof buffer);
            if (got <= 0) break;
            text.append(buffer, static_cast<std::size_t>(got));
        }
        close(fd);
        return text;
    };
    // A descriptor's link in /proc names no file: its text, "pipe:[…]", leads nowhere.
    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    // Opening the named pipe both ways and closing it again lets a reader still waiting see its
    // end; through a handle on the pipe itself, which a faulty replacement cannot take away.
    const int pipeHandle = open(path("pipe").c_str(), O_PATH);
    const auto releasePipe = [pipeHandle] { close(open(("/proc/self/fd/" + std::to_string(pipeHandle)).c_str(), O_RDWR)); };
    struct Case {
        std::string name;
        std::function<int()> reader;    // the descriptor the contents arrive at
        std::function<void()> release;  // what lets the reader see the end, whatever the replacement did
    };
    const Case cases[] = {
        {"/proc/self/fd/" + std::to_string(ends[1]), [&ends] { return ends[0]; }, [&ends] { close(ends[1]); }},
        {terminalName, [terminal] { return dup(terminal); }, [] {}},
        {path("terminal-link"), [terminal] { return dup(terminal); }, [] {}},
        {path("pipe"), [this] { return open(path("pipe").c_str(), O_RDONLY); }, releasePipe},
        {path("pipe-link"), [this] { return open(path("pipe").c_str(), O_RDONLY); }, releasePipe},
        {path("socket"), [listening] { return accept(listening, nullptr, nullptr); },
         [listening] { shutdown(listening, SHUT_RDWR); }},
    };
    const Files standing = filesHere();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string received;
        std::thread reading([&] { received = readAll(c.reader()); });
        ReplacementFile file;
        EXPECT_EQ(openReplacement(c.name.c_str(), file, NameOrigin::Given), 0);
        if (file.stream != nullptr) {
            EXPECT_TRUE(file.inPlace);
            EXPECT_EQ(file.temporaryName[0], '\0');
            std::fputs(expected.c_str(), file.stream);
            EXPECT_EQ(commitReplacement(file), 0);
        }
        c.release();
        reading.join();
        EXPECT_EQ(received, expected);
        EXPECT_EQ(filesHere(), standing);
    }
    close(listening);
    close(terminalKept);
    close(terminal);
    close(pipeHandle);
}

// /dev/full is reached through a descriptor's link in /proc, where no file can be made.
TEST_F(Replacement, AFullDeviceFailsTheCommitAndAnAbandonedPipeStays) {
    const int device = open("/dev/full", O_WRONLY);
    ASSERT_GE(device, 0);
    ReplacementFile full;
    ASSERT_EQ(openReplacement(("/proc/self/fd/" + std::to_string(device)).c_str(), full, NameOrigin::Given), 0);
    close(device);
    std::fputs("no room", full.stream);
    EXPECT_EQ(commitReplacement(full), -1);
    EXPECT_EQ(full.failedStep, ReplacementStep::Write);
    EXPECT_EQ(full.error, ENOSPC);

    ASSERT_EQ(mkfifo(path("pipe").c_str(), 0600), 0);
    const int reader = open(path("pipe").c_str(), O_RDONLY | O_NONBLOCK);  // so that a writer need not wait
    ReplacementFile file;
    EXPECT_EQ(openReplacement(path("pipe").c_str(), file, NameOrigin::Given), 0);
    EXPECT_TRUE(file.inPlace);
    abandonReplacement(file);
    close(reader);
    EXPECT_EQ(file.stream, nullptr);
    EXPECT_EQ(filesHere(), Files{"pipe"});
    EXPECT_EQ(fs::status(dir / "pipe").type(), fs::file_type::fifo);
}

// The inputs noted as they are read: by device and inode, a character device left out.
TEST_F(Replacement, InputsAreNotedByWhatTheyAre) {
    writeFile("song.mid", "the input");
    ASSERT_EQ(mkfifo(path("pipe").c_str(), 0600), 0);
    struct Case {
        std::string name;
        bool noted;
    };
    const Case cases[] = {{path("song.mid"), true}, {path("pipe"), true}, {"/dev/null", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int fd = open(c.name.c_str(), O_RDONLY | O_NONBLOCK);
        ASSERT_GE(fd, 0);
        InputFiles inputs;
        noteInputFile(fd, "as given", inputs);
        struct stat status {};
        ASSERT_EQ(fstat(fd, &status), 0);
        close(fd);
        ASSERT_EQ(inputs.size(), c.noted ? 1u : 0u);
        if (!c.noted) continue;
        EXPECT_EQ(inputs[0].name, "as given");
        EXPECT_EQ(findInputFile(inputs, status.st_dev, status.st_ino), &inputs[0]);
        EXPECT_EQ(findInputFile(inputs, status.st_dev, status.st_ino + 1), nullptr);
    }
    InputFiles none;
    noteInputFile(-1, "closed", none);
    EXPECT_TRUE(none.empty()) << "a descriptor that cannot be examined";
    // By name, for a file still to be read: the same identity, nothing for a missing name or a device.
    InputFiles byName;
    for (const std::string& name : {path("song.mid"), path("missing.mid"), std::string("/dev/null")}) {
        noteInputPath(name.c_str(), byName);
    }
    struct stat song {};
    ASSERT_EQ(stat(path("song.mid").c_str(), &song), 0);
    ASSERT_EQ(byName.size(), 1u);
    EXPECT_EQ(byName[0].name, path("song.mid"));
    EXPECT_EQ(findInputFile(byName, song.st_dev, song.st_ino), &byName[0]);
}

// An input, by whatever name it is reached, is refused before anything is made.
TEST_F(Replacement, TheInputIsRefusedByAnyName) {
    writeFile("song.mid", "the input");
    fs::create_hard_link(dir / "song.mid", dir / "hard.mid");
    fs::create_symlink("song.mid", dir / "soft.mid");
    writeFile("other.txt", "another file");
    writeFile("song.scl", "a second input");
    InputFiles inputs;
    for (const char* name : {"song.mid", "song.scl"}) {
        const int fd = open(path(name).c_str(), O_RDONLY);
        ASSERT_GE(fd, 0);
        noteInputFile(fd, name, inputs);
        close(fd);
    }
    struct Case {
        std::string name;
        NameOrigin origin;
        const char* input;  // the one refused, or null
    };
    const Case cases[] = {
        {path("song.mid"), NameOrigin::Given, "song.mid"},
        {path("hard.mid"), NameOrigin::Given, "song.mid"},
        {path("soft.mid"), NameOrigin::Given, "song.mid"},
        {path("./song.mid"), NameOrigin::Made, "song.mid"},
        {path("song.scl"), NameOrigin::Given, "song.scl"},
        {path("other.txt"), NameOrigin::Given, nullptr},
        {path("new.txt"), NameOrigin::Given, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ReplacementFile file;
        errno = 0;
        const int opened = openReplacement(c.name.c_str(), file, c.origin, inputs);
        EXPECT_EQ(opened, c.input != nullptr ? -1 : 0);
        if (c.input != nullptr) {
            EXPECT_EQ(errno, EINVAL);
            EXPECT_EQ(file.failedStep, ReplacementStep::Input);
            EXPECT_EQ(file.input, c.input);
            EXPECT_EQ(file.stream, nullptr);
            EXPECT_EQ(filesHere(), (Files{"hard.mid", "other.txt", "soft.mid", "song.mid", "song.scl"}));
        }
        abandonReplacement(file);
    }
    // A made name's link is replaced, not followed: the input behind it is not at stake.
    ReplacementFile file;
    ASSERT_EQ(openReplacement(path("soft.mid").c_str(), file, NameOrigin::Made, inputs), 0);
    ASSERT_EQ(commitReplacement(file), 0);
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(dir / "soft.mid")));
    EXPECT_EQ(contentsOf(dir / "song.mid"), "the input");
    EXPECT_EQ(contentsOf(dir / "hard.mid"), "the input");
}

TEST_F(Replacement, NamesThatCannotBeReplaced) {
    fs::create_directory(dir / "folder.wav");
    ASSERT_EQ(mkfifo(path("pipe.wav").c_str(), 0600), 0);
    fs::create_symlink("folder.wav", dir / "folder-link");
    fs::create_symlink("loop-b", dir / "loop-a");
    fs::create_symlink("loop-a", dir / "loop-b");
    fs::create_symlink("missing/x.wav", dir / "astray");
    // A descriptor's link in /proc opens a deleted file that its text no longer reaches.
    writeFile("deleted.wav", "gone");
    const int deleted = open(path("deleted.wav").c_str(), O_RDONLY);
    ASSERT_GE(deleted, 0);
    fs::remove(dir / "deleted.wav");
    struct Case {
        std::string name;
        NameOrigin origin;
        ReplacementStep step;
        int error;
    };
    const Case cases[] = {
        {"", NameOrigin::Made, ReplacementStep::Name, ENOENT},
        {path("folder.wav"), NameOrigin::Made, ReplacementStep::Name, EISDIR},
        {path("folder.wav") + "/", NameOrigin::Given, ReplacementStep::Name, EISDIR},
        {path("folder-link"), NameOrigin::Given, ReplacementStep::Name, EISDIR},
        {path("pipe.wav"), NameOrigin::Made, ReplacementStep::Name, EEXIST},
        {path("loop-a"), NameOrigin::Given, ReplacementStep::Name, ELOOP},
        {"/proc/self/fd/" + std::to_string(deleted), NameOrigin::Given, ReplacementStep::Name, EXDEV},
        {path("missing/song.wav"), NameOrigin::Made, ReplacementStep::Create, ENOENT},
        {path("astray"), NameOrigin::Given, ReplacementStep::Create, ENOENT},
        {path(std::string(256, 'n')), NameOrigin::Given, ReplacementStep::Name, ENAMETOOLONG},
        {path(std::string(ReplacementNameSize, 'n')), NameOrigin::Made, ReplacementStep::Name, ENAMETOOLONG},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name.substr(0, 80));
        ReplacementFile file;
        errno = 0;
        EXPECT_EQ(openReplacement(c.name.c_str(), file, c.origin), -1);
        EXPECT_EQ(errno, c.error);
        EXPECT_EQ(file.error, c.error);
        EXPECT_EQ(file.failedStep, c.step);
        EXPECT_EQ(file.stream, nullptr);
        EXPECT_EQ(file.temporaryName[0], '\0');
        EXPECT_EQ(file.directory, -1);
    }
    close(deleted);
    EXPECT_EQ(filesHere(), (Files{"astray", "folder-link", "folder.wav", "loop-a", "loop-b", "pipe.wav"}));
    EXPECT_TRUE(fs::is_empty(dir / "folder.wav"));
}

TEST_F(Replacement, NewFileHasTheModeOfAnOrdinaryCreation) {
    struct Case {
        mode_t mask;
        fs::perms expected;
    };
    const Case cases[] = {{022, fs::perms(0644)}, {077, fs::perms(0600)}, {0, fs::perms(0666)}};
    const mode_t before = umask(0);
    inBothWays([&](Way) {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.mask);
            fs::remove(dir / "song.wav");
            umask(c.mask);
            ReplacementFile file;
            ASSERT_EQ(openReplacement(path("song.wav").c_str(), file), 0);
            ASSERT_EQ(commitReplacement(file), 0);
            EXPECT_EQ(fs::status(dir / "song.wav").permissions(), c.expected);
            EXPECT_EQ(umask(c.mask), c.mask) << "the umask is left as it was";
        }
    });
    umask(before);
}

// The temporary name is shorter than any name the system takes, and is made through the
// directory, so the longest file name and the longest path both work.
TEST_F(Replacement, TheTemporaryFitsWhereverTheFinalNameFits) {
    const std::string longest(255, 'a');
    // Directories of 200 bytes down to a path of exactly 4095 bytes, ending in a name of this length.
    const auto pathOfLength = [this](std::size_t nameBytes) {
        fs::path folder = dir;
        const std::size_t room = 4095 - nameBytes - 1;
        while (folder.string().size() + 201 <= room - 2) folder /= std::string(200, 'd');
        folder /= std::string(room - folder.string().size() - 1, 'e');
        fs::create_directories(folder);
        return (folder / std::string(nameBytes, 'n')).string();
    };
    struct Case {
        const char* name;
        std::string path;
    };
    const Case cases[] = {
        {"a name of 255 bytes", path(longest)},
        {"a path of 4095 bytes ending in a long name", pathOfLength(255)},
        {"a path of 4095 bytes ending in a one-byte name", pathOfLength(1)},
    };
    ASSERT_EQ(cases[1].path.size(), 4095u);
    ASSERT_EQ(cases[2].path.size(), 4095u);
    inBothWays([&](Way way) {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            fs::create_directories(fs::path(c.path).parent_path());
            std::ofstream(c.path) << "earlier";
            ReplacementFile file;
            ASSERT_EQ(openReplacement(c.path.c_str(), file), 0);
            const fs::path folder = fs::path(c.path).parent_path();
            const std::string temporary = file.temporaryName;
            expectTemporaryIn(folder, file, way);
            std::fputs("long", file.stream);
            ASSERT_EQ(commitReplacement(file), 0);
            EXPECT_EQ(contentsOf(c.path), "long");
            EXPECT_TRUE(temporary.empty() || !standsIn(folder, temporary));
        }
    });
}

TEST_F(Replacement, ARelativeNameIsReplacedInItsOwnDirectory) {
    inBothWays([this](Way way) {
        fs::create_directory(dir / "scores");
        const fs::path before = fs::current_path();
        fs::current_path(dir);
        ReplacementFile file;
        ASSERT_EQ(openReplacement("scores/song.wav", file), 0);
        EXPECT_EQ(replacementDirectory(file), "scores");
        expectTemporaryIn(dir / "scores", file, way);
        ASSERT_EQ(commitReplacement(file), 0);
        fs::current_path(before);
        EXPECT_EQ(filesHere(), Files{"scores"});
        EXPECT_EQ(std::distance(fs::directory_iterator(dir / "scores"), fs::directory_iterator()), 1);
        EXPECT_TRUE(fs::exists(dir / "scores" / "song.wav"));
    });
}

TEST(ReplacementDirectory, IsTheDirectoryOfTheFinalName) {
    struct Case {
        const char* finalName;
        const char* directory;
    };
    const Case cases[] = {{"song.wav", "."},      {"scores/song.wav", "scores"}, {"/song.wav", "/"},
                          {"//song.wav", "/"},    {"a//song.wav", "a"},          {"/a/b/song.wav", "/a/b"},
                          {"", ""}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.finalName);
        ReplacementFile file;
        std::strcpy(file.finalName, c.finalName);
        EXPECT_EQ(replacementDirectory(file), c.directory);
    }
}

// Under a file-size limit: a large write fails at once, a small one only when the commit flushes it.
TEST_F(Replacement, AWriteOverTheFileSizeLimitIsNeverCommitted) {
    struct Case {
        std::size_t bytes;
        bool writeFails;
    };
    const Case cases[] = {{1 << 16, true}, {52, false}};
    rlimit saved{};
    getrlimit(RLIMIT_FSIZE, &saved);
    inBothWays([&](Way) {
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bytes);
        writeFile("song.wav", "earlier");
        ReplacementFile file;
        ASSERT_EQ(openReplacement(path("song.wav").c_str(), file), 0);  // SIGXFSZ is ignored from here on
        rlimit small = saved;
        small.rlim_cur = 10;
        ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
        const std::string block(c.bytes, 'x');
        errno = 0;
        const std::size_t written = std::fwrite(block.data(), 1, block.size(), file.stream);
        const int writeError = errno;
        const int committed = commitReplacement(file);
        const int commitError = file.error;
        setrlimit(RLIMIT_FSIZE, &saved);
        EXPECT_EQ(written < block.size(), c.writeFails);
        EXPECT_EQ(c.writeFails ? writeError : commitError, EFBIG) << "fails instead of ending the program";
        EXPECT_EQ(committed, -1);
        EXPECT_EQ(file.failedStep, ReplacementStep::Write);
        EXPECT_EQ(filesHere(), Files{"song.wav"});
        EXPECT_EQ(contentsOf(dir / "song.wav"), "earlier");
    }
    });
}

// A write through the file that fails keeps its reason for the commit, which refuses the file
// even where the stream's error flag was cleared since.
TEST_F(Replacement, AFailedWriteKeepsItsReasonForTheCommit) {
    rlimit saved{};
    getrlimit(RLIMIT_FSIZE, &saved);
    writeFile("song.wav", "earlier");
    ReplacementFile file;
    ASSERT_EQ(openReplacement(path("song.wav").c_str(), file), 0);
    rlimit small = saved;
    small.rlim_cur = 10;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    const std::string block(1 << 16, 'x');
    const int written = writeReplacement(file, block.data(), block.size());
    const int writeError = file.writeError;
    std::clearerr(file.stream);
    errno = 0;
    const int committed = commitReplacement(file);
    setrlimit(RLIMIT_FSIZE, &saved);
    EXPECT_EQ(written, -1);
    EXPECT_EQ(writeError, EFBIG);
    EXPECT_EQ(committed, -1);
    EXPECT_EQ(file.failedStep, ReplacementStep::Write);
    EXPECT_EQ(file.error, EFBIG);
    EXPECT_EQ(filesHere(), Files{"song.wav"});
    EXPECT_EQ(contentsOf(dir / "song.wav"), "earlier");
}

// A buffer given to the stream holds the writes until it fills or the commit flushes it; a stream
// takes one buffer, and none where nothing is in progress.
TEST_F(Replacement, ABufferHoldsTheWritesUntilItFills) {
    ReplacementFile file;
    EXPECT_EQ(bufferReplacement(file, 4096), -1);
    EXPECT_EQ(errno, EBADF);
    ASSERT_EQ(openReplacement(path("song.wav").c_str(), file), 0);
    ASSERT_EQ(bufferReplacement(file, 4096), 0);
    EXPECT_EQ(bufferReplacement(file, 4096), -1);
    const auto bytesInFile = [&file] {
        struct stat status {};
        EXPECT_EQ(fstat(fileno(file.stream), &status), 0);
        return status.st_size;
    };
    const std::string text(1000, 'a');
    ASSERT_EQ(writeReplacement(file, text.data(), text.size()), 0);
    EXPECT_EQ(bytesInFile(), 0);
    for (int i = 0; i < 4; ++i) ASSERT_EQ(writeReplacement(file, text.data(), text.size()), 0);
    EXPECT_EQ(bytesInFile(), 4096) << "one write of the buffer's size";
    ASSERT_EQ(commitReplacement(file), 0);
    EXPECT_TRUE(file.buffer.empty());
    EXPECT_EQ(contentsOf(dir / "song.wav"), std::string(5000, 'a'));
}

// Each step of the commit that can fail here leaves the earlier file, no temporary, and says
// which step it was and why.
TEST_F(Replacement, AFailedStepLeavesTheEarlierFileAndNamesItself) {
    struct Case {
        const char* name;
        void (*prepare)(ReplacementFile& file, const fs::path& dir);
        ReplacementStep step;
        int error;
    };
    const Case cases[] = {
        {"a failed write the caller missed",
         [](ReplacementFile& file, const fs::path&) { std::fgetc(file.stream); },  // reading sets the error flag
         ReplacementStep::Write, EIO},
        {"a stream that cannot be synced",
         [](ReplacementFile& file, const fs::path&) {
             int ends[2];
             ASSERT_EQ(pipe(ends), 0);
             close(ends[0]);
             std::fclose(file.stream);
             file.stream = fdopen(ends[1], "wb");  // a pipe takes the flush but not the sync
         },
         ReplacementStep::Sync, EINVAL},
        {"a directory put at the name meanwhile",
         [](ReplacementFile& file, const fs::path& at) {
             std::fputs("contents", file.stream);
             fs::remove(at / "song.wav");
             fs::create_directory(at / "song.wav");
         },
         ReplacementStep::Rename, EISDIR},
    };
    inBothWays([&](Way) {
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(dir / "song.wav");
        writeFile("song.wav", "earlier");
        ReplacementFile file;
        ASSERT_EQ(openReplacement(path("song.wav").c_str(), file), 0);
        c.prepare(file, dir);
        EXPECT_EQ(commitReplacement(file), -1);
        EXPECT_EQ(file.failedStep, c.step);
        EXPECT_EQ(file.error, c.error);
        EXPECT_EQ(filesHere(), Files{"song.wav"});
        EXPECT_EQ(file.unnamed, -1);
        if (c.step != ReplacementStep::Rename) {
            EXPECT_EQ(contentsOf(dir / "song.wav"), "earlier");
        }
    }
    });
}

TEST_F(Replacement, CommittingTwiceFails) {
    ReplacementFile file;
    ASSERT_EQ(openReplacement(path("song.wav").c_str(), file), 0);
    ASSERT_EQ(commitReplacement(file), 0);
    EXPECT_EQ(commitReplacement(file), -1);
    EXPECT_EQ(errno, EBADF);
    EXPECT_EQ(filesHere(), Files{"song.wav"});
}

// Each terminating signal that can be caught ends the program as it would have, without the
// temporary file; one inherited as ignored stays ignored and the replacement goes on.
TEST_F(Replacement, EveryTerminatingSignalRemovesTheTemporary) {
    const int signals[] = {SIGHUP,  SIGINT,  SIGQUIT, SIGABRT, SIGPIPE,   SIGALRM, SIGTERM,
                           SIGUSR1, SIGUSR2, SIGPOLL, SIGPROF, SIGVTALRM, SIGXCPU};
    inBothWays([&](Way) {
    for (const int signal : signals) {
        for (const bool ignored : {false, true}) {
            SCOPED_TRACE(std::string(strsignal(signal)) + (ignored ? ", ignored" : ""));
            writeFile("song.wav", "earlier");
            const pid_t child = fork();
            ASSERT_GE(child, 0);
            if (child == 0) {
                const rlimit noCore{0, 0};
                setrlimit(RLIMIT_CORE, &noCore);
                std::signal(signal, ignored ? SIG_IGN : SIG_DFL);
                ReplacementFile file;
                if (openReplacement(path("song.wav").c_str(), file) != 0) _exit(100);
                std::fputs("mine", file.stream);
                std::fflush(file.stream);
                std::raise(signal);
                _exit(commitReplacement(file) == 0 ? 0 : 101);
            }
            int status = 0;
            ASSERT_EQ(waitpid(child, &status, 0), child);
            if (ignored) {
                EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
            } else {
                EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal) << status;
            }
            EXPECT_EQ(filesHere(), Files{"song.wav"});
            EXPECT_EQ(contentsOf(dir / "song.wav"), ignored ? "mine" : "earlier");
        }
    }
    });
}

}  // namespace

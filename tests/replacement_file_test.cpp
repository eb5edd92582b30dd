// Writing beside a name and renaming into place: what exists under which name at every step.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include "files/replacement_file.h"
#include "test_support.h"

namespace fs = std::filesystem;

namespace {

std::string contentsOf(const fs::path& path) { return readFileBytes(path); }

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
};

using Files = std::vector<std::string>;

TEST_F(Replacement, ContentsAppearUnderTheNameOnlyAtTheCommit) {
    writeFile("song.wav", "earlier");
    ReplacementFile file;
    ASSERT_EQ(openReplacement(path("song.wav").c_str(), file), 0);
    std::fputs("new contents", file.stream);
    std::fflush(file.stream);

    const Files during = filesHere();
    ASSERT_EQ(during.size(), 2u);
    EXPECT_EQ(during[0].substr(0, 10), ".song.wav.");
    EXPECT_EQ(during[0].size(), 16u) << "six characters chosen by mkstemp";
    EXPECT_EQ(fs::path(file.temporaryName), dir / during[0]);
    EXPECT_EQ(contentsOf(dir / "song.wav"), "earlier");

    ASSERT_EQ(commitReplacement(file), 0);
    EXPECT_EQ(file.stream, nullptr);
    EXPECT_EQ(filesHere(), Files{"song.wav"});
    EXPECT_EQ(contentsOf(dir / "song.wav"), "new contents");
}

TEST_F(Replacement, AbandoningOrLeavingTheScopeKeepsTheEarlierFile) {
    writeFile("song.wav", "earlier");
    {
        ReplacementFile file;
        ASSERT_EQ(openReplacement(path("song.wav").c_str(), file), 0);
        std::fputs("half", file.stream);
        errno = ENOSPC;
        abandonReplacement(file);
        EXPECT_EQ(errno, ENOSPC) << "the caller's reason survives the cleanup";
        EXPECT_EQ(filesHere(), Files{"song.wav"});
        ASSERT_EQ(openReplacement(path("song.wav").c_str(), file), 0);
        std::fputs("half again", file.stream);
    }
    EXPECT_EQ(filesHere(), Files{"song.wav"});
    EXPECT_EQ(contentsOf(dir / "song.wav"), "earlier");
}

TEST_F(Replacement, ALinkAtTheNameIsReplacedAndItsTargetKept) {
    writeFile("target.wav", "someone else's file");
    fs::create_symlink(dir / "target.wav", dir / "song.wav");
    fs::create_symlink(dir / "nowhere" / "x.wav", dir / "dangling.wav");
    for (const char* name : {"song.wav", "dangling.wav"}) {
        SCOPED_TRACE(name);
        ReplacementFile file;
        ASSERT_EQ(openReplacement(path(name).c_str(), file), 0);
        std::fputs("mine", file.stream);
        ASSERT_EQ(commitReplacement(file), 0);
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(dir / name)));
        EXPECT_EQ(contentsOf(dir / name), "mine");
    }
    EXPECT_EQ(contentsOf(dir / "target.wav"), "someone else's file");
    EXPECT_FALSE(fs::exists(dir / "nowhere"));
}

TEST_F(Replacement, NamesThatCannotBeReplaced) {
    fs::create_directory(dir / "folder.wav");
    ASSERT_EQ(mkfifo(path("pipe.wav").c_str(), 0600), 0);
    struct Case {
        std::string name;
        int error;
    };
    const Case cases[] = {
        {"", ENOENT},
        {path("folder.wav"), EISDIR},
        {path("folder.wav") + "/", EISDIR},
        {path("pipe.wav"), EEXIST},
        {path("missing/song.wav"), ENOENT},
        {path(std::string(ReplacementNameSize, 'n')), ENAMETOOLONG},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name.substr(0, 80));
        ReplacementFile file;
        errno = 0;
        EXPECT_EQ(openReplacement(c.name.c_str(), file), -1);
        EXPECT_EQ(errno, c.error);
        EXPECT_EQ(file.stream, nullptr);
        EXPECT_EQ(file.temporaryName[0], '\0');
    }
    EXPECT_EQ(filesHere(), (Files{"folder.wav", "pipe.wav"}));
    EXPECT_TRUE(fs::is_empty(dir / "folder.wav"));
}

TEST_F(Replacement, NewFileHasTheModeOfAnOrdinaryCreation) {
    struct Case {
        mode_t mask;
        fs::perms expected;
    };
    const Case cases[] = {{022, fs::perms(0644)}, {077, fs::perms(0600)}, {0, fs::perms(0666)}};
    const mode_t before = umask(0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mask);
        umask(c.mask);
        ReplacementFile file;
        ASSERT_EQ(openReplacement(path("song.wav").c_str(), file), 0);
        ASSERT_EQ(commitReplacement(file), 0);
        EXPECT_EQ(fs::status(dir / "song.wav").permissions(), c.expected);
        EXPECT_EQ(umask(c.mask), c.mask) << "the umask is left as it was";
    }
    umask(before);
}

TEST_F(Replacement, ALongFileNameStillGetsATemporaryBesideIt) {
    const std::string name(250, 'a');
    ReplacementFile file;
    ASSERT_EQ(openReplacement(path(name).c_str(), file), 0);
    EXPECT_EQ(fs::path(file.temporaryName).parent_path(), dir);
    std::fputs("long", file.stream);
    ASSERT_EQ(commitReplacement(file), 0);
    EXPECT_EQ(filesHere(), Files{name});
}

TEST_F(Replacement, ARelativeNameIsReplacedInItsOwnDirectory) {
    fs::create_directory(dir / "scores");
    const fs::path before = fs::current_path();
    fs::current_path(dir);
    ReplacementFile file;
    ASSERT_EQ(openReplacement("scores/song.wav", file), 0);
    EXPECT_EQ(std::string(file.temporaryName).substr(0, 17), "scores/.song.wav.");
    ASSERT_EQ(commitReplacement(file), 0);
    fs::current_path(before);
    EXPECT_EQ(filesHere(), Files{"scores"});
    EXPECT_TRUE(fs::exists(dir / "scores" / "song.wav"));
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
        if (c.step != ReplacementStep::Rename) {
            EXPECT_EQ(contentsOf(dir / "song.wav"), "earlier");
        }
    }
}

TEST_F(Replacement, CommittingTwiceFails) {
    ReplacementFile file;
    ASSERT_EQ(openReplacement(path("song.wav").c_str(), file), 0);
    ASSERT_EQ(commitReplacement(file), 0);
    EXPECT_EQ(commitReplacement(file), -1);
    EXPECT_EQ(errno, EBADF);
    EXPECT_EQ(filesHere(), Files{"song.wav"});
}

}  // namespace

// The companion's -o FILE, a name the user gives: what stands there, what is written where, what is refused.
#include <sys/stat.h>

#include "midi_bytes.h"
#include "run_support.h"

namespace fs = std::filesystem;

namespace {

using Files = std::vector<std::string>;

const std::string Prefix = "velkaresonyth-midi: ";
const std::string NoteList = "0 60 500\n";

class MidiOutput : public ProgramRun {
protected:
    void SetUp() override {
        ProgramRun::SetUp();
        const Bytes song = singleTrack(on(0, 0, 60) + off(480, 0, 60));
        writeFile("song.mid", std::string(song.begin(), song.end()));
    }
    // A bash command line in dir, with the companion's path in $MIDI.
    RunResult shell(const std::string& commandLine) const {
        return execute("cd '" + dir.string() + "' && MIDI='" + VELKARESONYTH_MIDI_BINARY + "' exec bash -c '" +
                       commandLine + "'");
    }
    mode_t modeOf(const std::string& name) const {
        struct stat status {};
        return stat((dir / name).c_str(), &status) == 0 ? status.st_mode & 07777 : 0;
    }
};

// A device, a pipe or a socket is written as it stands; a link is followed and stays a link.
TEST_F(MidiOutput, WhatStandsAtTheGivenNameDecidesWhereTheListGoes) {
    struct Case {
        const char* name;
        std::string commandLine;  // in a shell, single quotes excluded
        std::string out;
        Files filesAfter;
        std::string contentsFile = "";  // where the note list must be found afterwards
    };
    // The system's devices are reached through a descriptor's link in /proc, where no file can be
    // made, and standard output through a link of the test's own: a faulty run replaces nothing
    // of the system's.
    const Case cases[] = {
        {"/dev/null", "exec 3>/dev/null; \"$MIDI\" -o /proc/self/fd/3 song.mid", "", {"song.mid"}},
        {"a link to standard output, a pipe", "ln -s /proc/self/fd/1 stdout && \"$MIDI\" -o stdout song.mid | cat",
         NoteList, {"song.mid", "stdout"}},
        {"a link to standard output, a file", "ln -s /proc/self/fd/1 stdout && exec \"$MIDI\" -o stdout song.mid",
         NoteList, {"song.mid", "stdout"}},
        // Opening the pipe both ways and closing it again lets a reader still waiting see its end.
        {"a named pipe with its reader",
         "mkfifo pipe; cat pipe >got.txt & \"$MIDI\" -o pipe song.mid; s=$?; exec 3<>pipe 3>&-; wait; exit $s", "",
         {"got.txt", "pipe", "song.mid"}, "got.txt"},
        {"a link to a read-only list in another directory",
         "mkdir scores && echo old >scores/list.txt && chmod 444 scores/list.txt && ln -s scores/list.txt link.txt && "
         "exec \"$MIDI\" -o link.txt song.mid",
         "", {"link.txt", "scores", "song.mid"}, "scores/list.txt"},
        {"a link to a name still free", "mkdir scores && ln -s scores/new.txt link.txt && exec \"$MIDI\" -o link.txt song.mid",
         "", {"link.txt", "scores", "song.mid"}, "scores/new.txt"},
    };
    const bool stdoutWasALink = fs::is_symlink("/dev/stdout");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const std::string& name : filesHere()) {
            if (name != "song.mid") fs::remove_all(dir / name);
        }
        const RunResult r = shell(c.commandLine);
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.out, c.out);
        EXPECT_EQ(r.err, Prefix + "1 note written, 0:00.500 long to the end of the last note, from channel 1\n");
        EXPECT_EQ(filesHere(), c.filesAfter);
        if (!c.contentsFile.empty()) {
            EXPECT_EQ(readFileBytes(dir / c.contentsFile), NoteList);
        }
        for (const char* link : {"link.txt", "stdout"}) {
            if (fs::exists(fs::symlink_status(dir / link))) {
                EXPECT_TRUE(fs::is_symlink(dir / link)) << link;
            }
        }
    }
    EXPECT_EQ(fs::is_symlink("/dev/stdout"), stdoutWasALink);
    EXPECT_TRUE(fs::is_character_file("/dev/null"));
}

TEST_F(MidiOutput, ReplacingKeepsTheEarlierPermissionBits) {
    writeFile("list.txt", "0 72 100\n");
    ASSERT_EQ(chmod((dir / "list.txt").c_str(), 0444), 0);
    const RunResult r = runProgram(VELKARESONYTH_MIDI_BINARY, {"-o", "list.txt", "song.mid"}, "umask 077");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(readFileBytes(dir / "list.txt"), NoteList);
    EXPECT_EQ(modeOf("list.txt"), 0444u);
    EXPECT_EQ(filesHere(), (Files{"list.txt", "song.mid"}));
}

// Whatever name the input is reached by, it is refused before anything is written.
TEST_F(MidiOutput, TheInputIsNeverTheOutput) {
    const std::string input = readFileBytes(dir / "song.mid");
    fs::create_hard_link(dir / "song.mid", dir / "hard.mid");
    fs::create_symlink("song.mid", dir / "soft.mid");
    for (const char* output : {"song.mid", "./song.mid", "hard.mid", "soft.mid"}) {
        SCOPED_TRACE(output);
        const RunResult r = runProgram(VELKARESONYTH_MIDI_BINARY, {"-o", output, "song.mid"});
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, Prefix + "cannot write \"" + output + "\": it is the input file \"song.mid\"\n");
        EXPECT_EQ(filesHere(), (Files{"hard.mid", "soft.mid", "song.mid"}));
        EXPECT_EQ(readFileBytes(dir / "song.mid"), input);
        EXPECT_TRUE(fs::is_symlink(dir / "soft.mid"));
    }
}

TEST_F(MidiOutput, OutputsThatCannotBeWritten) {
    // An unwritable directory binds only an ordinary user: as root the run drops to nobody.
    const std::string asUser =
        "if [ \"$(id -u)\" = 0 ]; then chmod 755 . && setpriv --reuid=65534 --regid=65534 --clear-groups "
        "test -x \"$MIDI\" || exit 77; exec setpriv --reuid=65534 --regid=65534 --clear-groups \"$MIDI\" -o "
        "locked/song.txt song.mid; fi; exec \"$MIDI\" -o locked/song.txt song.mid";
    struct Case {
        const char* name;
        std::string commandLine;
        std::string err;
        Files filesAfter;
    };
    const Case cases[] = {
        {"/dev/full", "exec 3>/dev/full; exec \"$MIDI\" -o /proc/self/fd/3 song.mid",
         "cannot write \"/proc/self/fd/3\": No space left on device", {"song.mid"}},
        {"a link to a directory", "mkdir scores && ln -s scores link && exec \"$MIDI\" -o link song.mid",
         "cannot write \"link\": Is a directory", {"link", "scores", "song.mid"}},
        {"a loop of links", "ln -s b a && ln -s a b && exec \"$MIDI\" -o a song.mid",
         "cannot write \"a\": Too many levels of symbolic links", {"a", "b", "song.mid"}},
        {"a directory that cannot be written", "mkdir locked && chmod 555 locked && " + asUser,
         "cannot write \"locked/song.txt\": the directory \"locked\" is not writable: Permission denied",
         {"locked", "song.mid"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const std::string& name : filesHere()) {
            if (name != "song.mid") fs::remove_all(dir / name);
        }
        const RunResult r = shell(c.commandLine);
        if (r.status == 77) {
            std::printf("skipped: %s (an ordinary user cannot run the program here)\n", c.name);
            continue;
        }
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, Prefix + c.err + "\n");
        EXPECT_EQ(filesHere(), c.filesAfter);
    }
    EXPECT_TRUE(fs::is_empty(dir / "locked")) << "nothing is left in the directory that could not be written";
}

// The temporary name is short and made through the directory: any name the system takes works.
TEST_F(MidiOutput, TheLongestNameAndPathAreWritten) {
    const std::string longest(255, 'n');
    // Directories of 200 bytes, then one of what is left, for a path of exactly 4095 bytes.
    fs::path folder = dir;
    while (folder.string().size() + 201 < 4092) folder /= std::string(200, 'd');
    folder /= std::string(4093 - folder.string().size() - 1, 'e');
    fs::create_directories(folder);
    const fs::path deepest = folder / "x";
    ASSERT_EQ(deepest.string().size(), 4095u);
    for (const fs::path& output : {dir / longest, deepest}) {
        SCOPED_TRACE(output.string().size());
        const RunResult r = runProgram(VELKARESONYTH_MIDI_BINARY, {"-o", output.string(), "song.mid"});
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(readFileBytes(output), NoteList);
    }
    EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1);
    EXPECT_EQ(filesHere(), (Files{std::string(200, 'd'), longest, "song.mid"}));
}

}  // namespace

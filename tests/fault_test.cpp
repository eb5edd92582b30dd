// Hostile input and a failing environment, run as a user would: message, status, files left.
#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fstream>
#include <functional>
#include <thread>

#include <fcntl.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "run_support.h"

namespace fs = std::filesystem;

namespace {

using Files = std::vector<std::string>;

const std::string OpenFailure = Banner80 + Summary1s + "Could not open the file for writing.\n";
const std::string Written = "\n    WAV file written successfully:\n\n    notes_Equal-Temperament.wav\n\n\n";

// notes.txt reached through a path of exactly this many bytes: ".////…/notes.txt".
std::string pathOfLength(std::size_t bytes) {
    std::string path(bytes - 9, '/');
    path[0] = '.';
    return path.append("notes.txt");
}

std::string summaryLine(const std::string& duration) {
    return Banner80 + " Sampling    4000 Hz\n Duration " + duration + " ms    Equal-Temperament\n";
}

// The signals whose default ends the program and that a program can catch, its own faults aside.
constexpr int CleanupSignals[] = {SIGHUP,  SIGINT,  SIGQUIT, SIGABRT, SIGPIPE,   SIGALRM, SIGTERM,
                                  SIGUSR1, SIGUSR2, SIGPOLL, SIGPROF, SIGVTALRM, SIGXCPU};

void limitResource(int resource, rlim_t limit) {
    const rlimit limits{limit, limit};
    if (setrlimit(resource, &limits) != 0) _exit(126);
}

struct StartedProgram {
    pid_t pid = -1;
    int out = -1;  // read ends of the program's standard output and error
    int err = -1;
};

class Faults : public ProgramRun {
protected:
    std::string wavBytes() const { return readFileBytes(dir / "notes_Equal-Temperament.wav"); }
    // Starts the program in dir, for cases that act while it runs; prepare runs in the child just
    // before the program, for limits and closed descriptors.
    StartedProgram startProgram(const std::vector<std::string>& words, const std::function<void()>& prepare = {}) const;
    RunResult finishProgram(const StartedProgram& started) const;
    void expectEnding(const std::string& out, const std::string& ending) const {
        ASSERT_GE(out.size(), ending.size()) << out;
        EXPECT_EQ(out.substr(out.size() - ending.size()), ending);
    }
};

struct EarlyCase {
    const char* name;
    std::string notesText;  // written as notes.txt
    std::vector<std::string> words;
    std::string out;
    std::string err;  // the reason that follows the message
    Files filesAfter;
    std::size_t pathBytes = 0;  // the length of the path this case is about, when it is one
};

// Output goes through pipes: a file-size limit on the program must not cut its own output.
StartedProgram Faults::startProgram(const std::vector<std::string>& words, const std::function<void()>& prepare) const {
    std::vector<std::string> arguments{VELKARESONYTH_BINARY};
    arguments.insert(arguments.end(), words.begin(), words.end());
    std::vector<char*> argv;
    for (std::string& word : arguments) argv.push_back(word.data());
    argv.push_back(nullptr);
    int out[2];
    int err[2];
    if (pipe(out) != 0 || pipe(err) != 0) return {};
    const pid_t child = fork();
    if (child != 0) {
        close(out[1]);
        close(err[1]);
        return {child, out[0], err[0]};
    }
    if (chdir(dir.c_str()) != 0) _exit(126);
    dup2(out[1], STDOUT_FILENO);
    dup2(err[1], STDERR_FILENO);
    for (const int fd : {out[0], out[1], err[0], err[1]}) close(fd);
    for (const int signal : CleanupSignals) std::signal(signal, SIG_DFL);
    limitResource(RLIMIT_CORE, 0);  // SIGQUIT and SIGXCPU would leave a core file among the files counted
    if (prepare) prepare();
    execv(argv[0], argv.data());
    _exit(127);
}

RunResult Faults::finishProgram(const StartedProgram& started) const {
    RunResult result;
    pollfd streams[2] = {{started.out, POLLIN, 0}, {started.err, POLLIN, 0}};
    std::string* texts[2] = {&result.out, &result.err};
    for (int open = 2; open > 0;) {
        poll(streams, 2, -1);
        for (int i = 0; i < 2; ++i) {
            if (streams[i].fd < 0 || streams[i].revents == 0) continue;
            char buffer[4096];
            const ssize_t got = read(streams[i].fd, buffer, sizeof buffer);
            if (got > 0) {
                texts[i]->append(buffer, static_cast<std::size_t>(got));
                continue;
            }
            close(streams[i].fd);
            streams[i].fd = -1;
            --open;
        }
    }
    int status = 0;
    waitpid(started.pid, &status, 0);
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return result;
}

const std::string NoteFormat = "every note is three numbers: onset in ms, note, duration in ms";

TEST_F(Faults, BadNoteListsEndWithOneMessage) {
    std::string garbage;
    for (int i = 0; i < 1024; ++i) garbage += static_cast<char>((i * 37 + 11) % 256);
    garbage[0] = '\x01';  // not a digit: the first field cannot convert
    const EarlyCase cases[] = {
        {"/dev/null", "", {"/dev/null"}, "Could not read the data.\n",
         "velkaresonyth: the note list holds no notes: it is empty or only white space\n", {"notes.txt"}},
        {"binary garbage", garbage, {"notes.txt"}, "Could not read the data.\n",
         "velkaresonyth: line 1: reading stopped at \"\\x010Uz\\x9f\\xc4\\xe9\\x0e\"... after 0 notes; " +
             NoteFormat + " (this is binary data, not text)\n",
         {"notes.txt"}},
        {"a path of 520 bytes", "0 60 1000\n", {pathOfLength(520)}, "Could not read the filename.\n",
         "velkaresonyth: the path is 520 bytes long; at most 519 are taken\n", {"notes.txt"}, 520},
        {"a path of 4000 bytes", "0 60 1000\n", {pathOfLength(4000)}, "Could not read the filename.\n",
         "velkaresonyth: the path is 4000 bytes long; at most 519 are taken\n", {"notes.txt"}, 4000},
        {"a path of 519 bytes: its title is too long for a name", "0 60 1000\n", {pathOfLength(519)}, OpenFailure,
         "velkaresonyth: the title \"." + std::string(39, '/') + "\"... is 515 bytes long; a WAV file's name "
         "takes at most 199\n", {"notes.txt"}, 519},
    };
    for (const EarlyCase& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.pathBytes != 0) {
            ASSERT_EQ(c.words.back().size(), c.pathBytes) << "the length the case is about";
        }
        for (const std::string& name : filesHere()) fs::remove_all(dir / name);
        writeFile("notes.txt", c.notesText);
        const RunResult r = run(c.words);
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.out, c.out);
        EXPECT_EQ(r.err, c.err);
        EXPECT_EQ(filesHere(), c.filesAfter);
    }
}

TEST_F(Faults, TitlesOf199And200Bytes) {
    const std::string title200(200, 't');
    writeFile(title200 + ".txt", "0 60 1000\n");
    const RunResult refused = run({title200 + ".txt"});
    EXPECT_EQ(refused.status, 1);
    EXPECT_EQ(refused.out, OpenFailure);
    EXPECT_EQ(refused.err, "velkaresonyth: the title \"" + title200.substr(0, 40) +
                               "\"... is 200 bytes long; a WAV file's name takes at most 199\n");
    EXPECT_EQ(filesHere(), Files{title200 + ".txt"});

    const std::string title199(199, 't');
    fs::rename(dir / (title200 + ".txt"), dir / (title199 + ".txt"));
    const RunResult written = run({title199 + ".txt"});
    EXPECT_EQ(written.status, 0);
    EXPECT_EQ(filesHere(), (Files{title199 + ".txt", title199 + "_Equal-Temperament.wav"}));
}

TEST_F(Faults, LinkAtTheOutputNameIsReplacedNotFollowed) {
    writeFile("notes.txt", "0 60 1000\n");
    writeFile("target.wav", "someone else's file");
    struct Case {
        const char* name;
        fs::path target;
    };
    const Case cases[] = {
        {"a link to another file", dir / "target.wav"},
        {"a link to /dev/full", "/dev/full"},
        {"a link into a missing directory", dir / "missing" / "x.wav"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove(dir / "notes_Equal-Temperament.wav");
        fs::create_symlink(c.target, dir / "notes_Equal-Temperament.wav");
        const RunResult r = run({"notes.txt"});
        EXPECT_EQ(r.status, 0);
        expectEnding(r.out, Written);
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(dir / "notes_Equal-Temperament.wav")));
        const std::string wav = wavBytes();
        ASSERT_EQ(wav.size(), 44u + 8000u);
        EXPECT_EQ(wav.substr(0, 4), "RIFF");
        EXPECT_EQ(filesHere(), (Files{"notes.txt", "notes_Equal-Temperament.wav", "target.wav"}));
    }
    EXPECT_EQ(readFileBytes(dir / "target.wav"), "someone else's file");
    EXPECT_TRUE(fs::is_character_file("/dev/full"));
}

// An output that cannot be opened is named with the reason, and what stood there is left alone.
TEST_F(Faults, OutputThatCannotBeOpened) {
    struct Case {
        const char* name;
        std::string commandLine;  // run in the test's directory, with notes.txt written there
        std::string err;
        Files filesAfter;
    };
    // An unwritable directory binds only an ordinary user: as root the run drops to nobody.
    const std::string asUser =
        "if [ \"$(id -u)\" = 0 ]; then chmod 755 . && setpriv --reuid=65534 --regid=65534 --clear-groups "
        "test -x \"$BIN\" || exit 77; exec setpriv --reuid=65534 --regid=65534 --clear-groups \"$BIN\" locked/notes.txt; "
        "fi; exec \"$BIN\" locked/notes.txt";
    const Case cases[] = {
        {"a directory", "mkdir notes_Equal-Temperament.wav && exec \"$BIN\" notes.txt",
         "velkaresonyth: cannot open \"notes_Equal-Temperament.wav\" for writing: Is a directory\n",
         {"notes.txt", "notes_Equal-Temperament.wav"}},
        {"a named pipe", "mkfifo notes_Equal-Temperament.wav && exec \"$BIN\" notes.txt",
         "velkaresonyth: cannot replace \"notes_Equal-Temperament.wav\": it is not a regular file\n",
         {"notes.txt", "notes_Equal-Temperament.wav"}},
        {"a directory that cannot be written", "mkdir locked && cp notes.txt locked/ && chmod 555 locked && " + asUser,
         "velkaresonyth: cannot write \"locked/notes_Equal-Temperament.wav\": the directory \"locked\" is not "
         "writable: Permission denied\n",
         {"locked", "notes.txt"}},
    };
    writeFile("notes.txt", "0 60 1000\n");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const RunResult r = runShell(c.commandLine);
        if (r.status == 77) {
            std::printf("skipped: %s (an ordinary user cannot run the program here)\n", c.name);
            continue;
        }
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.out, OpenFailure);
        EXPECT_EQ(r.err, c.err);
        EXPECT_EQ(filesHere(), c.filesAfter);
        const fs::path wav = dir / "notes_Equal-Temperament.wav";
        if (fs::is_directory(wav)) {
            EXPECT_TRUE(fs::is_empty(wav));
        }
        std::error_code ignored;
        fs::remove(wav, ignored);
    }
    EXPECT_EQ(std::distance(fs::directory_iterator(dir / "locked"), fs::directory_iterator()), 1)
        << "nothing is left beside the note list that could not be written beside";
    std::error_code ignored;
    fs::permissions(dir / "locked", fs::perms::owner_all, ignored);  // so that it can be removed
}

// The CSV of --intervals=FILE is written last: naming a WAV file of the run, by any name, would
// replace that file, so the run ends before anything is written and what stood there stays.
TEST_F(Faults, IntervalsThatWouldReplaceTheWavFile) {
    struct Case {
        const char* name;
        std::string commandLine;  // run in the test's directory, with notes.txt written there
        int status;
        std::string out;
        std::string err;
        Files filesAfter;
    };
    const std::string made = "notes_Equal-Temperament.wav";
    const std::string compared = Banner80 + " Sampling    4000 Hz\n Duration    1000 ms    Equal-Temperament, "
                                 "WerckmeisterIII(1691)\nCould not open the file for writing.\n";
    const auto reason = [](const std::string& csv, const std::string& wav) {
        return "velkaresonyth: cannot write \"" + csv + "\": it is the WAV file " + wav + "\n";
    };
    const Case cases[] = {
        {"the name the program makes, written another way", "exec \"$BIN\" --intervals=./" + made + " notes.txt", 1,
         OpenFailure, reason("./" + made, "\"" + made + "\""), {"notes.txt"}},
        {"over an earlier WAV file of that name", "printf earlier >" + made + " && exec \"$BIN\" --intervals=" + made +
         " notes.txt", 1, OpenFailure, reason(made, "\"" + made + "\""), {"notes.txt", made}},
        {"-o's file through a link to it", "ln -s take.wav latest.csv && exec \"$BIN\" -o take.wav --intervals=latest.csv notes.txt",
         1, OpenFailure, reason("latest.csv", "\"take.wav\""), {"latest.csv", "notes.txt"}},
        {"a hard link to -o's earlier file", "printf earlier >take.wav && ln take.wav hard.csv && exec \"$BIN\" -o take.wav "
         "--intervals=hard.csv notes.txt", 1, OpenFailure, reason("hard.csv", "\"take.wav\""), {"hard.csv", "notes.txt", "take.wav"}},
        {"the second take of --compare", "mkdir sub && exec \"$BIN\" --compare=ET,W '--intervals=sub/../notes_WerckmeisterIII(1691).wav' "
         "notes.txt", 1, compared, reason("sub/../notes_WerckmeisterIII(1691).wav", "\"notes_WerckmeisterIII(1691).wav\""),
         {"notes.txt", "sub"}},
        // The report goes to standard error, as it does under -o -.
        {"the file standard output goes to under -o -", "exec \"$BIN\" -o - --intervals=out.wav notes.txt >out.wav", 1,
         "", OpenFailure + reason("out.wav", "on standard output"), {"notes.txt", "out.wav"}},
        // Written in place, a device loses nothing; a link at the made name is replaced, its target takes the CSV.
        {"/dev/null for both", "exec \"$BIN\" -q -o /dev/null --intervals=/dev/null notes.txt", 0, "", "", {"notes.txt"}},
        {"the target of a link at the made name", "ln -s target.csv " + made + " && exec \"$BIN\" -q --intervals=target.csv notes.txt",
         0, "", "", {"notes.txt", made, "target.csv"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const std::string& name : filesHere()) fs::remove_all(dir / name);
        writeFile("notes.txt", "0 60 1000\n");
        const RunResult r = runShell(c.commandLine);
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.out, c.out);
        EXPECT_EQ(r.err, c.err);
        EXPECT_EQ(filesHere(), c.filesAfter);
        for (const std::string& name : {made, std::string("take.wav")}) {
            if (c.status == 1 && fs::is_regular_file(dir / name)) {
                EXPECT_EQ(readFileBytes(dir / name), "earlier") << name;
            }
        }
    }
    EXPECT_EQ(readFileBytes(dir / "target.csv").substr(0, 12), "temperament,") << "the CSV beside the WAV file, at the link's target";
}

TEST_F(Faults, BadFieldAfterTheFirstNoteOfAFiftyMegabyteFile) {
    {
        std::ofstream notes(dir / "notes.txt", std::ios::binary);
        notes << "0 60 1000\n0 60 x";
        const std::string block(1 << 20, '7');
        for (int i = 0; i < 50; ++i) notes << block;
    }
    const RunResult r = run({"notes.txt"});
    EXPECT_EQ(r.status, 0);
    expectEnding(r.out, Written);
    EXPECT_EQ(wavBytes().size(), 44u + 8000u);
}

// Endless input on a pipe ends the reading: a time is refused once it passes 32 bits, and the
// notes beyond the capacity are counted to one past the largest capacity.
TEST_F(Faults, EndlessInputOnAPipeEnds) {
    struct Case {
        const char* name;
        std::string commandLine;
        int status;
        std::string out;
        std::string err;
        Files filesAfter;
    };
    const std::string largest = std::to_string(LargestNoteCapacity);
    const Case cases[] = {
        {"endless digits", "yes 1 | tr -d '\\n' | timeout 60 \"$BIN\" -o a.wav -", 1, "Could not read the data.\n",
         "velkaresonyth: line 1: reading stopped at \"" + std::string(40, '1') +
             "\"... after 0 notes: onsets and durations are whole milliseconds from 0 to 4294967295; each is held "
             "in single precision (exact up to 16777216, rounded beyond) and scaled by the tempo, and the two must "
             "still add up to at most 4294967295\n",
         {}},
        {"endless notes", "yes '0 60 1' | timeout 60 \"$BIN\" -q -o a.wav -", 0, "",
         "velkaresonyth: line 1025: reading stopped at \"0 60 1\": this note list holds more than " + largest +
             " notes, at most 1024 are read; --max-notes=" + largest + " reads the first " + largest +
             ", to the one on line " + largest + "\n" +
             "velkaresonyth: samples clipped where the notes sounding at once passed the 16-bit range: 3 in the left "
             "channel; --gain=auto scales every note so that none clips, and a negative note value puts a note on "
             "the right channel\n",
         {"a.wav"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const RunResult r = runShell(c.commandLine);
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.out, c.out);
        EXPECT_EQ(r.err, c.err);
        EXPECT_EQ(filesHere(), c.filesAfter);
    }
}

struct RefusedTimeCase {
    const char* secondNote;
    std::vector<std::string> words;
};

// The refused note is on the right channel: it must leave no trace, not even a stereo file.
TEST_F(Faults, TimesOutsideThirtyTwoBitsAreRefused) {
    const RefusedTimeCase cases[] = {
        {"4294967295 -60 0", {}},   {"0 -60 4294967295", {}}, {"4294967296 -60 1", {}},
        {"0 -60 4294967296", {}},   {"-1 -60 100", {}},       {"0 -60 -1", {}},
        {"1000000000000000000000000000000 -60 1", {}},     {"0 -60 1000000000000000000000000000000", {}},
        {"477218588 -60 1", {"9/1"}},
    };
    for (const RefusedTimeCase& c : cases) {
        SCOPED_TRACE(c.secondNote);
        writeFile("notes.txt", std::string("0 60 1000\n") + c.secondNote + "\n500 -62 100\n");
        std::vector<std::string> words = c.words;
        words.push_back("notes.txt");
        const RunResult r = run(words);
        EXPECT_EQ(r.status, 0);
        expectEnding(r.out, Written);
        const std::string wav = wavBytes();
        const std::size_t milliseconds = c.words.empty() ? 1000 : 9000;
        ASSERT_EQ(wav.size(), 44 + milliseconds * 8);
        EXPECT_EQ(wav[22], 1) << "mono";
        fs::remove(dir / "notes_Equal-Temperament.wav");
    }
}

TEST_F(Faults, TempoNineOnANoteJustInsideThirtyTwoBits) {
    // 477217984 ms is exact in single precision; nine times it rounds to 4294961920 and fits 32 bits.
    writeFile("notes.txt", "0 60 100\n477217984 60 1\n");
    const RunResult r = run({"9/1", "notes.txt"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, Banner80 + " Sampling    4000 Hz\n Duration 4294961929 ms    Equal-Temperament\n"
                                " Tempo 9.000x slower\n\nThe piece is too long for a WAV file.\n");
    EXPECT_EQ(r.err, "velkaresonyth: the piece lasts 4294961929 ms as its times are held (in single precision); a WAV "
                     "file holds at most 536870907 ms in mono, 268435453 ms in stereo\n");
    EXPECT_EQ(filesHere(), Files{"notes.txt"});
}

TEST_F(Faults, NoteValuesThatAreNotFinite) {
    struct Case {
        const char* value;
        const char* line;
        int channels;
    };
    const Case cases[] = {
        {"nan", "        0    1000 ms   (Note  0)   nan      nan Hz  (λ ≈   0)\n", 1},
        {"inf", "        0    1000 ms   (Note2147483647)   inf      inf Hz  (λ ≈   0)\n", 1},
        {"-inf", "        0    1000 ms   (Note2147483647)   inf      inf Hz  (λ ≈   0)\n", 2},
        {"1e38", "        0    1000 ms   (Note2147483647)   99999996802856924650656260769173209088.00      inf Hz  "
                 "(λ ≈   0)\n", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        writeFile("notes.txt", std::string("0 ") + c.value + " 1000\n");
        const RunResult r = run({"notes.txt"});
        EXPECT_EQ(r.status, 0);
        EXPECT_NE(r.out.find(c.line), std::string::npos) << r.out;
        EXPECT_EQ(r.err, "velkaresonyth: 1 note gives no finite frequency (a note value of nan, inf or one too large) "
                         "and stays silent; it is on line 1\n");
        const std::string wav = wavBytes();
        ASSERT_EQ(wav.size(), 44u + 8000u * c.channels);
        for (std::size_t at = 44; at < wav.size(); at += 2) {
            ASSERT_LE(std::abs(sampleAt(wav, at)), 3) << "only the floor sounds, at byte " << at;
        }
    }
}

struct LimitCase {
    const char* notes;
    const char* duration;
};

TEST_F(Faults, PiecesJustOverTheWavLimitStopBeforeAnyAllocation) {
    // One millisecond over the limit; single precision holds these times exactly.
    const LimitCase cases[] = {{"0 60 536870880\n536870880 60 28\n", "536870908"},
                               {"0 -60 268435440\n268435440 60 14\n", "268435454"}};
    for (const LimitCase& c : cases) {
        SCOPED_TRACE(c.notes);
        writeFile("notes.txt", c.notes);
        // Under a small address-space limit: the check must come before any allocation.
        const RunResult r = run({"notes.txt"}, sanitizedBuild() ? "" : "ulimit -v 100000");
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.out, summaryLine(c.duration) + "The piece is too long for a WAV file.\n");
        EXPECT_NE(r.err.find("the piece lasts " + std::string(c.duration) + " ms as its times are held"), std::string::npos)
            << r.err;
        EXPECT_EQ(filesHere(), Files{"notes.txt"});
    }
}

// At a rate that is no multiple of 1000 the limits the message names are exact: the longest end
// time whose floor(ms × rate / 1000) samples fit, one more refused.
TEST_F(Faults, WavLimitAtARateThatIsNoMultipleOfAThousand) {
    const auto fits = [](std::uint64_t ms, std::uint64_t channels) {
        return ms * 4003 / 1000 * channels * 2 <= 0xFFFFFFFFull - 36;
    };
    EXPECT_TRUE(fits(536468556, 1) && !fits(536468557, 1));
    EXPECT_TRUE(fits(268234278, 2) && !fits(268234279, 2));
    const LimitCase cases[] = {{"0 60 536468544\n536468544 60 13\n", "536468557"},
                               {"0 -60 268234272\n268234272 60 7\n", "268234279"}};
    for (const LimitCase& c : cases) {
        SCOPED_TRACE(c.notes);
        writeFile("notes.txt", c.notes);
        const RunResult r = run({"--rate=4003", "notes.txt"});
        EXPECT_EQ(r.status, 1);
        EXPECT_NE(r.out.find("The piece is too long for a WAV file.\n"), std::string::npos) << r.out;
        EXPECT_EQ(r.err, "velkaresonyth: the piece lasts " + std::string(c.duration) + " ms as its times are held (in "
                         "single precision); a WAV file holds at most 536468556 ms in mono, 268234278 ms in stereo\n");
        EXPECT_EQ(filesHere(), Files{"notes.txt"});
    }
}

TEST_F(Faults, RefusedAllocationLeavesNoFile) {
    if (sanitizedBuild()) GTEST_SKIP() << "the sanitizers reserve more address space than the limit allows";
    // The longest pieces that fit a WAV file, just under the limit: 4 GiB of samples.
    const LimitCase cases[] = {{"0 60 536870880\n536870880 60 27\n", "536870907"},
                               {"0 -60 268435440\n268435440 60 13\n", "268435453"},
                               {"0 60 40000000\n", "40000000"}};
    for (const LimitCase& c : cases) {
        SCOPED_TRACE(c.notes);
        writeFile("notes.txt", c.notes);
        const RunResult r = run({"notes.txt"}, "ulimit -v 300000");
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.out, summaryLine(c.duration) + "Not enough memory for the samples of this piece.\n");
        EXPECT_NE(r.err.find("of " + std::string(c.duration) + " ms), more memory than is available\n"),
                  std::string::npos) << r.err;
        EXPECT_EQ(filesHere(), Files{"notes.txt"});
    }
}

// Memory that runs out after the samples' room is reserved (the write buffer, the channels' lists):
// under every address-space limit just below the one the run needs, it ends with the same
// message, never with an abort, and leaves no temporary file.
TEST_F(Faults, MemoryRunningOutWhileRenderingLeavesNoFile) {
    if (sanitizedBuild()) GTEST_SKIP() << "the sanitizers reserve more address space than the limit allows";
    writeFile("p.txt", "0 60 1000\n1000000 64 1000\n");
    const auto runUnder = [this](int kib) { return run({"p.txt"}, "ulimit -v " + std::to_string(kib)); };
    int low = 4000;  // KiB: fails
    int high = 200000;  // succeeds
    ASSERT_EQ(runUnder(high).status, 0);
    while (high - low > 16) {
        const int middle = (low + high) / 2;
        (runUnder(middle).status == 0 ? high : low) = middle;
        fs::remove(dir / "p_Equal-Temperament.wav");
    }
    int ranOut = 0;
    for (int kib = high - 1024; kib < high; kib += 8) {
        SCOPED_TRACE(kib);
        const RunResult r = runUnder(kib);
        if (r.status == 0) {
            fs::remove(dir / "p_Equal-Temperament.wav");
            continue;
        }
        EXPECT_EQ(r.status, 1);
        expectEnding(r.out, "Not enough memory for the samples of this piece.\n");
        EXPECT_EQ(r.err.find("terminate"), std::string::npos) << r.err;
        ranOut += r.err.find("memory ran out while the piece was read or rendered") != std::string::npos;
        EXPECT_EQ(filesHere(), Files{"p.txt"}) << "no temporary is left";
    }
    EXPECT_GT(ranOut, 0) << "some limit lets the room be reserved and refuses what comes after";
}

TEST_F(Faults, NoteValueTooLongToHoldEndsTheReading) {
    if (sanitizedBuild()) GTEST_SKIP() << "the sanitizers reserve more address space than the limit allows";
    {
        std::ofstream notes(dir / "notes.txt", std::ios::binary);
        notes << "0 60 1000\n0 -";
        const std::string block(1 << 20, '7');
        for (int i = 0; i < 80; ++i) notes << block;
        notes << " 100\n";
    }
    const RunResult r = run({"notes.txt"}, "ulimit -v 60000");
    EXPECT_EQ(r.status, 0);
    expectEnding(r.out, Written);
    EXPECT_EQ(wavBytes().size(), 44u + 8000u) << "one mono second: the long note is not read";
}

TEST_F(Faults, NoMemoryLeftForSharedSinesStillRenders) {
    if (sanitizedBuild()) GTEST_SKIP() << "the sanitizers reserve more address space than the limit allows";
    // 16 MB of samples fit under the limit; the 64 MB of this note's shared sines do not.
    writeFile("notes.txt", "0 69 2000000\n");
    const RunResult r = run({"notes.txt"}, "ulimit -v 60000");
    EXPECT_EQ(r.status, 0);
    expectEnding(r.out, "440.00 Hz  (λ ≈   9)\n" + Written);
    EXPECT_EQ(wavBytes().size(), 44u + 16000000u);
}

// A closed standard output is filled with /dev/null; one that fails to take the report fails the
// run at its end, while the WAV file, complete, stays.
TEST_F(Faults, ClosedBrokenOrFullStandardOutputStillWritesTheFile) {
    std::string notes;
    for (int i = 0; i < 1024; ++i) notes += std::to_string(i) + " " + std::to_string(40 + i % 50) + " 1\n";
    writeFile("notes.txt", notes);
    struct Case {
        const char* name;
        const char* command;
        const char* err;
    };
    const Case cases[] = {
        {"closed", "\"$BIN\" notes.txt >&-; echo \"status $?\" >&2", "status 0\n"},
        {"broken pipe", "\"$BIN\" notes.txt | head -c 1 >/dev/null; echo \"status ${PIPESTATUS[0]}\" >&2",
         "velkaresonyth: cannot write the report to standard output: Broken pipe\nstatus 1\n"},
        {"a full device", "\"$BIN\" notes.txt >/dev/full; echo \"status $?\" >&2",
         "velkaresonyth: cannot write the report to standard output: No space left on device\nstatus 1\n"},
        {"quiet, to a full device", "\"$BIN\" -q notes.txt >/dev/full; echo \"status $?\" >&2", "status 0\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const RunResult r = runShell(c.command);
        EXPECT_EQ(r.err, c.err);
        const std::string wav = wavBytes();
        ASSERT_EQ(wav.size(), 44u + 1024u * 8u);
        EXPECT_EQ(wav.substr(0, 4), "RIFF");
        fs::remove(dir / "notes_Equal-Temperament.wav");
    }
}

enum class Failure { FileSizeLimit, AddressSpaceLimit, CpuTimeLimit, SignalWhileRendering, SignalWhileWriting };

struct RerenderCase {
    const char* name;
    std::string notes;  // the re-rendered piece
    Failure failure;
    rlim_t limit;  // bytes, or seconds of processor time, for the limits
    int signal;    // for the signals
    std::string ending;  // of standard output; empty for the signals
    int status;
    std::string err = "";  // the reason; empty for the signals
    const char* threads = "--threads=1";  // for the signals
};

// Notes at once, each of a pitch of its own, in both channels: 10000 of them take a second or more to
// render the first span of frames on one thread, before the first byte is written.
std::string notesAtOnce(int count, int durationMs) {
    std::string text;
    for (int i = 0; i < count; ++i) {
        text += "0 " + std::string(i % 2 == 0 ? "" : "-") + std::to_string(3000 + i * 3 / 100) + "." +
                std::to_string(i * 3 % 100 / 10) + std::to_string(i * 3 % 10) + " " + std::to_string(durationMs) + "\n";
    }
    return text;
}
constexpr int ManyNotes = 10000;

// The temporary file a run writes in dir, found by the descriptor the run holds open on it, so
// that an unnamed one is found as well as a named one: /proc/PID/fd/N, or an empty path.
fs::path temporaryOf(pid_t run, const fs::path& dir) {
    std::error_code ignored;
    const fs::path descriptors = "/proc/" + std::to_string(run) + "/fd";
    for (const auto& entry : fs::directory_iterator(descriptors, ignored)) {
        const std::string reached = fs::read_symlink(entry.path(), ignored).string();
        const bool inDir = reached.starts_with(dir.string() + "/");
        const bool temporary = reached.ends_with(" (deleted)") || fs::path(reached).filename().string().starts_with(".vk");
        if (inDir && temporary) return entry.path();
    }
    return {};
}

bool stillRunning(pid_t child) {
    siginfo_t info{};
    return waitid(P_PID, static_cast<id_t>(child), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == 0;
}

// Sends the signal once the run renders (its temporary file is still empty) or writes (the file
// has grown); false when the run ended before that was seen.
bool signalDuring(pid_t child, Failure phase, int signal, const fs::path& dir) {
    using namespace std::chrono_literals;
    const auto deadline = std::chrono::steady_clock::now() + 300s;
    while (stillRunning(child) && std::chrono::steady_clock::now() < deadline) {
        const fs::path temporary = temporaryOf(child, dir);
        std::error_code missing;
        const std::uintmax_t size = temporary.empty() ? 0 : fs::file_size(temporary, missing);
        const bool inPhase = !temporary.empty() && !missing &&
                             (phase == Failure::SignalWhileRendering ? size == 0 : size > 0);
        if (inPhase) {
            if (phase == Failure::SignalWhileRendering) std::this_thread::sleep_for(50ms);
            kill(child, signal);
            return true;
        }
        std::this_thread::sleep_for(1ms);
    }
    return false;
}

// Each way a re-rendering can fail leaves the earlier WAV exactly as it was, and nothing else.
TEST_F(Faults, FailedRerenderingKeepsTheEarlierFile) {
    const std::string error = "Error while writing WAV file.\n\n\n";
    const std::string tooLarge = "velkaresonyth: writing \"notes_Equal-Temperament.wav\" failed: File too large\n";
    const std::string memory = "Not enough memory for the samples of this piece.\n";
    const std::string noMemory =
        "velkaresonyth: the samples need 320000000 bytes (1 channel of 40000000 ms), more memory than is available\n";
    const std::string longPiece = notesAtOnce(ManyNotes, 5000000);  // 80 MB of stereo samples
    std::string busyPiece;  // 1024 notes at once for 400 s: seconds of processor time for 3.2 MB
    for (int i = 0; i < 1024; ++i) busyPiece += "0 " + std::to_string(40 + i % 50) + " 400000\n";
    const RerenderCase cases[] = {
        {"a 52-byte file over a 10-byte limit: the failure shows at the flush", "0 60 1\n",
         Failure::FileSizeLimit, 10, 0, error, 1, tooLarge},
        {"mono over a 100000-byte limit", "0 60 20000\n", Failure::FileSizeLimit, 100000, 0, error, 1, tooLarge},
        {"stereo over a 100000-byte limit", "0 -60 20000\n", Failure::FileSizeLimit, 100000, 0, error, 1, tooLarge},
        {"samples beyond the address space", "0 60 40000000\n", Failure::AddressSpaceLimit, 300000u * 1024, 0,
         memory, 1, noMemory},
        {"SIGTERM while rendering", longPiece, Failure::SignalWhileRendering, 0, SIGTERM, "", 128 + SIGTERM},
        {"SIGINT while rendering", longPiece, Failure::SignalWhileRendering, 0, SIGINT, "", 128 + SIGINT},
        {"SIGHUP while rendering", longPiece, Failure::SignalWhileRendering, 0, SIGHUP, "", 128 + SIGHUP},
        {"SIGTERM while writing", longPiece, Failure::SignalWhileWriting, 0, SIGTERM, "", 128 + SIGTERM},
        {"SIGINT while writing", longPiece, Failure::SignalWhileWriting, 0, SIGINT, "", 128 + SIGINT},
        {"SIGQUIT while rendering", longPiece, Failure::SignalWhileRendering, 0, SIGQUIT, "", 128 + SIGQUIT},
        {"SIGALRM while rendering", longPiece, Failure::SignalWhileRendering, 0, SIGALRM, "", 128 + SIGALRM},
        {"SIGUSR1 while writing", longPiece, Failure::SignalWhileWriting, 0, SIGUSR1, "", 128 + SIGUSR1},
        {"SIGVTALRM while writing", longPiece, Failure::SignalWhileWriting, 0, SIGVTALRM, "", 128 + SIGVTALRM},
        {"SIGINT while writing on 8 threads", longPiece, Failure::SignalWhileWriting, 0, SIGINT, "", 128 + SIGINT, "",
         "--threads=8"},
        {"a processor-time limit of 1 s below a higher hard limit: SIGXCPU", busyPiece, Failure::CpuTimeLimit, 1, 0,
         "", 128 + SIGXCPU},
    };
    writeFile("notes.txt", "0 69 1000\n");
    ASSERT_EQ(run({"notes.txt"}).status, 0);
    const std::string earlier = wavBytes();
    ASSERT_EQ(earlier.size(), 44u + 8000u);
    for (const RerenderCase& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.failure == Failure::AddressSpaceLimit && sanitizedBuild()) continue;  // the sanitizers need more
        writeFile("notes.txt", c.notes);
        RunResult r;
        if (c.failure == Failure::FileSizeLimit || c.failure == Failure::AddressSpaceLimit) {
            const int resource = c.failure == Failure::FileSizeLimit ? RLIMIT_FSIZE : RLIMIT_AS;
            r = finishProgram(startProgram({"notes.txt"}, [&c, resource] { limitResource(resource, c.limit); }));
        } else if (c.failure == Failure::CpuTimeLimit) {
            // At a hard limit the system sends SIGKILL, which nothing can catch: only the soft one is set.
            r = finishProgram(startProgram({"notes.txt"}, [&c] {
                rlimit cpu{};
                getrlimit(RLIMIT_CPU, &cpu);
                cpu.rlim_cur = c.limit;
                if (setrlimit(RLIMIT_CPU, &cpu) != 0) _exit(126);
            }));
        } else {
            // A run that ends before the moment was seen is tried again; three misses fail the case.
            bool signalled = false;
            for (int attempt = 0; attempt < 3 && !signalled; ++attempt) {
                // Quiet: 10000 lines of the note table would fill the pipe that is read only at the end.
                const StartedProgram started = startProgram({"-q", c.threads, "--max-notes=10000", "notes.txt"});
                signalled = signalDuring(started.pid, c.failure, c.signal, dir);
                r = finishProgram(started);
                if (!signalled) writeFile("notes_Equal-Temperament.wav", earlier);
            }
            ASSERT_TRUE(signalled) << "the run never reached that moment while it was watched";
        }
        EXPECT_EQ(r.status, c.status) << r.out.substr(r.out.size() > 400 ? r.out.size() - 400 : 0);
        if (!c.ending.empty()) expectEnding(r.out, c.ending);
        if (!c.err.empty()) {
            EXPECT_EQ(r.err, c.err);
        }
        EXPECT_EQ(r.out.find("WAV file written successfully"), std::string::npos);
        EXPECT_EQ(filesHere(), (Files{"notes.txt", "notes_Equal-Temperament.wav"}));
        EXPECT_TRUE(wavBytes() == earlier) << "the earlier WAV is byte-identical";
    }
}

// song.txt and song.md share their output name; whichever renames last wins, whole.
TEST_F(Faults, TwoRunsWritingOneNameLeaveOneCompleteFile) {
    writeFile("song.txt", "0 60 2000000\n");   // mono, 16000000 data bytes
    writeFile("song.md", "0 -62 1500000\n");   // stereo, 24000000 data bytes
    const StartedProgram first = startProgram({"song.txt"});
    const StartedProgram second = startProgram({"song.md"});
    EXPECT_EQ(finishProgram(first).status, 0);
    EXPECT_EQ(finishProgram(second).status, 0);
    EXPECT_EQ(filesHere(), (Files{"song.md", "song.txt", "song_Equal-Temperament.wav"}));
    const std::string wav = readFileBytes(dir / "song_Equal-Temperament.wav");
    ASSERT_GE(wav.size(), 44u);
    const auto le32 = [&wav](std::size_t at) {
        return static_cast<std::uint32_t>(static_cast<std::uint16_t>(sampleAt(wav, at))) |
               static_cast<std::uint32_t>(static_cast<std::uint16_t>(sampleAt(wav, at + 2))) << 16;
    };
    const int channels = wav[22];
    ASSERT_TRUE(channels == 1 || channels == 2);
    EXPECT_EQ(le32(40), channels == 1 ? 16000000u : 24000000u);
    EXPECT_EQ(wav.size(), 44u + le32(40)) << "the header agrees with the length";
    EXPECT_EQ(le32(4), le32(40) + 36);
    const RunResult python = runShell(
        "python3 -c 'import sys, wave; w = wave.open(sys.argv[1]); print(w.getnchannels(), w.getnframes())' "
        "song_Equal-Temperament.wav");
    EXPECT_EQ(python.out, channels == 1 ? "1 8000000\n" : "2 6000000\n") << python.err;
}

TEST_F(Faults, NewFileHasTheModeOfAnOrdinaryCreation) {
    struct Case {
        const char* umask;
        fs::perms mode;
    };
    const Case cases[] = {{"022", fs::perms(0644)}, {"077", fs::perms(0600)}, {"002", fs::perms(0664)}};
    writeFile("notes.txt", "0 60 1000\n");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.umask);
        fs::remove(dir / "notes_Equal-Temperament.wav");
        const RunResult r = run({"notes.txt"}, std::string("umask ") + c.umask);
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(fs::status(dir / "notes_Equal-Temperament.wav").permissions(), c.mode);
    }
}

// A re-rendering keeps what the earlier WAV let others do, whatever the umask, but no set-id bit.
TEST_F(Faults, ReRenderingKeepsTheEarlierPermissionBits) {
    struct Case {
        const char* earlier;
        fs::perms after;
    };
    const Case cases[] = {{"0444", fs::perms(0444)}, {"0640", fs::perms(0640)}, {"6755", fs::perms(0755)}};
    writeFile("notes.txt", "0 60 1000\n");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.earlier);
        writeFile("notes_Equal-Temperament.wav", "earlier");
        const RunResult r = run({"notes.txt"}, std::string("umask 077; chmod ") + c.earlier + " notes_Equal-Temperament.wav");
        EXPECT_EQ(r.status, 0);
        expectEnding(r.out, Written);
        EXPECT_EQ(fs::status(dir / "notes_Equal-Temperament.wav").permissions(), c.after);
        EXPECT_EQ(wavBytes().size(), 44u + 8000u);
        EXPECT_EQ(filesHere(), (Files{"notes.txt", "notes_Equal-Temperament.wav"}));
    }
}

// A signal the run's parent ignored (nohup) is not turned into an ending.
TEST_F(Faults, AnInheritedIgnoredSignalStaysIgnored) {
    writeFile("notes.txt", notesAtOnce(ManyNotes, 17000));
    for (const int signal : {SIGHUP, SIGUSR1}) {
        SCOPED_TRACE(strsignal(signal));
        fs::remove(dir / "notes_Equal-Temperament.wav");
        const StartedProgram started =
            startProgram({"--max-notes=10000", "notes.txt"}, [signal] { std::signal(signal, SIG_IGN); });
        const bool signalled = signalDuring(started.pid, Failure::SignalWhileRendering, signal, dir);
        const RunResult r = finishProgram(started);
        EXPECT_TRUE(signalled) << "the run ended before it was signalled";
        EXPECT_EQ(r.status, 0);
        EXPECT_NE(r.out.find("WAV file written successfully"), std::string::npos);
        EXPECT_EQ(filesHere(), (Files{"notes.txt", "notes_Equal-Temperament.wav"}));
        EXPECT_EQ(wavBytes().size(), 44u + 17000u * 16);
    }
}

// With descriptors 0 and 1 closed and room for one descriptor only, standard output cannot be
// filled: the run must end before it creates anything.
TEST_F(Faults, StandardOutputThatCannotBeFilledEndsTheRunFirst) {
    if (sanitizedBuild()) GTEST_SKIP() << "the sanitizers' runtime cannot start with a single descriptor";
    writeFile("notes.txt", "0 60 1000\n");
    const RunResult r = finishProgram(startProgram({"notes.txt"}, [] {
        close(STDIN_FILENO);
        close(STDOUT_FILENO);
        limitResource(RLIMIT_NOFILE, 1);
    }));
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(filesHere(), Files{"notes.txt"});
}

// Every file a run reads is known by what it is, not by its name: standard input, a link or a
// hard link to the note list, the Scala files, are refused as the output before anything is written.
TEST_F(Faults, AnInputByAnyNameIsNeverTheOutput) {
    const std::string notes = "0 60 1000\n";
    const std::string refused = "Could not open the file for writing.\n";
    struct Case {
        const char* name;
        std::string commandLine;
        int status;
        std::string err;
        Files filesAfter;
    };
    const Case cases[] = {
        {"standard input redirected from the output", "exec \"$BIN\" -o notes.txt - < notes.txt", 1,
         "velkaresonyth: cannot write \"notes.txt\": it is the note list, read from standard input\n",
         {"hard.txt", "link.txt", "notes.txt"}},
        {"standard input, and a link to it as the output", "exec \"$BIN\" -o link.txt - < notes.txt", 1,
         "velkaresonyth: cannot write \"link.txt\": it is the note list, read from standard input\n",
         {"hard.txt", "link.txt", "notes.txt"}},
        {"standard input, and a hard link to it as the output", "exec \"$BIN\" -o hard.txt - < notes.txt", 1,
         "velkaresonyth: cannot write \"hard.txt\": it is the note list, read from standard input\n",
         {"hard.txt", "link.txt", "notes.txt"}},
        {"/dev/stdin by name", "exec \"$BIN\" -o notes.txt /dev/stdin < notes.txt", 1,
         "velkaresonyth: cannot write \"notes.txt\": it is the note list \"/dev/stdin\"\n",
         {"hard.txt", "link.txt", "notes.txt"}},
        {"a pipe is no file to overwrite", "cat notes.txt | \"$BIN\" -o out.wav -", 0, "",
         {"hard.txt", "link.txt", "notes.txt", "out.wav"}},
        {"the Scala scale", "exec \"$BIN\" --scl=scale.scl -o scale.scl notes.txt", 1,
         "velkaresonyth: cannot write \"scale.scl\": it is the input file \"scale.scl\"\n",
         {"hard.txt", "link.txt", "notes.txt"}},
        {"the keyboard mapping", "exec \"$BIN\" --scl=scale.scl --kbm=map.kbm -o map.kbm notes.txt", 1,
         "velkaresonyth: cannot write \"map.kbm\": it is the input file \"map.kbm\"\n",
         {"hard.txt", "link.txt", "notes.txt"}},
    };
    const std::string source = VELKARESONYTH_SOURCE_DIR;
    const std::string scale = readFileBytes(source + "/docs/scl/Vallotti-1781.scl");
    const std::string map = readFileBytes(source + "/docs/scl/a4-440.kbm");
    writeFile("notes.txt", notes);
    fs::create_hard_link(dir / "notes.txt", dir / "hard.txt");
    fs::create_symlink("notes.txt", dir / "link.txt");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove(dir / "out.wav");
        writeFile("scale.scl", scale);
        writeFile("map.kbm", map);
        const RunResult r = runShell(c.commandLine);
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.err, c.err);
        if (c.status != 0) expectEnding(r.out, refused);
        EXPECT_EQ(readFileBytes(dir / "scale.scl"), scale);
        EXPECT_EQ(readFileBytes(dir / "map.kbm"), map);
        fs::remove(dir / "scale.scl");
        fs::remove(dir / "map.kbm");
        EXPECT_EQ(filesHere(), c.filesAfter);
        EXPECT_EQ(readFileBytes(dir / "notes.txt"), notes);
        EXPECT_TRUE(fs::is_symlink(dir / "link.txt"));
    }
}

// Bytes 1 to 31 and 127, as the diagnostics escape each of them: written here from the rule.
std::string everyControlByte() {
    std::string bytes;
    for (int c = 1; c < 32; ++c) bytes += static_cast<char>(c);
    return bytes + '\x7f';
}

std::string everyControlByteEscaped() {
    std::string text;
    for (int c = 1; c < 32; ++c) {
        char escape[8];
        std::snprintf(escape, sizeof escape, "\\x%02x", c);
        text += c == '\t' ? "\\t" : c == '\n' ? "\\n" : c == '\r' ? "\\r" : escape;
    }
    return text + "\\x7f";
}

std::string replaced(std::string text, const std::string& from, const std::string& to) {
    const std::size_t at = text.find(from);
    return at == std::string::npos ? text : text.replace(at, from.size(), to);
}

// A name that holds control bytes reaches standard output escaped and in quotes, as in the
// diagnostics; the report is otherwise byte for byte that of a plain name, its banner's own
// escape sequences and its tabs included.
TEST_F(Faults, NamesWithControlBytesReachStandardOutputEscaped) {
    const std::string hostile = "c" + everyControlByte();
    const std::string shown = "c" + everyControlByteEscaped();
    writeFile("plain.txt", "0 60 1000\n");
    writeFile(hostile + ".txt", "0 60 1000\n");
    struct Case {
        const char* name;
        std::vector<std::string> words;
        std::vector<std::string> plainWords;  // the same run with a plain name
        std::string plainName;                 // as the plain run shows it
        std::string shownName;                 // as the hostile run must show it
        int status;
    };
    const Case cases[] = {
        {"as the note list", {hostile + ".txt"}, {"plain.txt"}, "plain_Equal-Temperament.wav",
         "\"" + shown + "_Equal-Temperament.wav\"", 0},
        {"as -o", {"-o", hostile + ".wav", "plain.txt"}, {"-o", "p.wav", "plain.txt"}, "p.wav", "\"" + shown + ".wav\"", 0},
        {"as a note list that cannot be opened", {hostile + "x.txt"}, {"missing.txt"}, "missing.txt",
         "\"" + shown + "x.txt\"", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const RunResult plain = run(c.plainWords);
        const RunResult r = run(c.words);
        EXPECT_EQ(r.status, c.status);
        ASSERT_NE(plain.out.find(c.plainName), std::string::npos) << plain.out;
        EXPECT_EQ(r.out, replaced(plain.out, c.plainName, c.shownName));
        for (const char byte : everyControlByte()) {
            EXPECT_EQ(std::count(r.out.begin(), r.out.end(), byte), std::count(plain.out.begin(), plain.out.end(), byte))
                << "byte " << static_cast<int>(byte) << " only where the report itself has it";
        }
    }
    const RunResult notice = runShell("exec -a \"$(printf 'v\\033]0;owned\\007')\" \"$BIN\"");
    EXPECT_EQ(notice.status, 1);
    EXPECT_NE(notice.out.find("Usage:\n\n \"v\\x1b]0;owned\\x07\" <...> <filename.txt>"), std::string::npos) << notice.out;
    EXPECT_EQ(notice.out.find("\033]0;"), std::string::npos);
}

// Standard output's own failures keep the reason of the first write that failed, and a file-size
// limit fails the write rather than ending the program, where no temporary file exists as well.
TEST_F(Faults, TheReportsFailureKeepsItsReason) {
    std::string high;
    std::string many;
    for (int i = 0; i < 1024; ++i) {
        high += std::to_string(i) + " 120 1\n";
        many += std::to_string(i) + " " + std::to_string(40 + i % 50) + " 1\n";
    }
    writeFile("high.txt", high);  // a report longer than a stream's buffer, then a warning
    writeFile("nan.txt", "0 nan 100\n");  // a short report, then a warning
    writeFile("many.txt", many);
    const std::string full = "velkaresonyth: cannot write the report to standard output: No space left on device\n";
    struct Case {
        const char* name;
        std::string commandLine;
        std::string err;
        Files filesAfter;
    };
    const Case cases[] = {
        {"a long report and a warning to a full device", "\"$BIN\" high.txt >/dev/full; echo \"status $?\" >&2",
         "velkaresonyth: 1024 notes above 2000 Hz, half the sample rate, sound folded back below it; the first is "
         "on line 1 at 8372.02 Hz\n" + full + "status 1\n",
         {"high.txt", "high_Equal-Temperament.wav", "many.txt", "nan.txt"}},
        {"a short report and a warning to a full device", "\"$BIN\" nan.txt >/dev/full; echo \"status $?\" >&2",
         "velkaresonyth: 1 note gives no finite frequency (a note value of nan, inf or one too large) and stays "
         "silent; it is on line 1\n" + full + "status 1\n",
         {"high.txt", "many.txt", "nan.txt", "nan_Equal-Temperament.wav"}},
        {"a report over a file-size limit, the WAV file to /dev/null",
         "(ulimit -f 1; \"$BIN\" -o /dev/null many.txt >report.txt; echo \"status $?\" >&2)",
         "velkaresonyth: cannot write the report to standard output: File too large\nstatus 1\n",
         {"high.txt", "many.txt", "nan.txt", "report.txt"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const RunResult r = runShell(c.commandLine);
        EXPECT_EQ(r.err, c.err);
        EXPECT_EQ(filesHere(), c.filesAfter);
        for (const std::string& name : filesHere()) {
            if (name.ends_with(".wav")) fs::remove(dir / name);
        }
    }
    EXPECT_EQ(fs::file_size(dir / "report.txt"), 1024u) << "cut at bash's block of 1024 bytes, which the run says";
}

// Warnings, counts and gains at their edges.
TEST_F(Faults, WarningsAndGainsAtTheirEdges) {
    enum class Loudness { Unchecked, FloorOnly, FullAmplitude };
    struct Case {
        const char* name;
        std::vector<std::string> words;
        std::string notes;
        int status;
        std::string err;
        Files filesAfter;
        Loudness loudness = Loudness::Unchecked;
    };
    const std::string strict = "velkaresonyth: --strict: the warning above ends the run, and nothing is written\n";
    const Case cases[] = {
        {"--strict and the one warning of a list in cents", {"--strict", "W", "-o", "c.wav", "notes.txt"},
         "0 6900 1000\n", 1,
         "velkaresonyth: every note is given in cents, which neither the temperament, the key nor the octave "
         "stretch changes: \"W\" changes nothing\n" + strict, {"notes.txt"}},
        {"one note past a capacity of one", {"--max-notes=1", "notes.txt"}, "0 60 1000\n1 62 10\n", 0,
         "velkaresonyth: line 2: reading stopped at \"1 62 10\": this note list holds 2 notes, at most 1 is read; "
         "--max-notes=2 reads them all\n", {"notes.txt", "notes_Equal-Temperament.wav"}},
        {"a gain too small for a factor to hold", {"--gain=-1e5", "notes.txt"}, "0 60 1000\n", 0,
         "velkaresonyth: gain -100000.00 dB\n", {"notes.txt", "notes_Equal-Temperament.wav"}, Loudness::FloorOnly},
        {"a gain too close to 0 for a number to hold", {"--gain=-1e-400", "notes.txt"}, "0 60 1000\n", 0,
         "velkaresonyth: gain +0.00 dB\n", {"notes.txt", "notes_Equal-Temperament.wav"}, Loudness::FullAmplitude},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const std::string& name : filesHere()) fs::remove(dir / name);
        writeFile("notes.txt", c.notes);
        const RunResult r = run(c.words);
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.err, c.err);
        EXPECT_EQ(filesHere(), c.filesAfter);
        if (c.loudness == Loudness::Unchecked) continue;
        const std::string wav = wavBytes();
        ASSERT_EQ(wav.size(), 44u + 8000u);
        int loudest = 0;
        for (std::size_t at = 44; at < wav.size(); at += 2) loudest = std::max(loudest, std::abs(sampleAt(wav, at)));
        if (c.loudness == Loudness::FloorOnly) {
            EXPECT_LE(loudest, 3) << "only the floor sounds";
        } else {
            EXPECT_GT(loudest, 10000) << "the note at full amplitude";
        }
    }
}

// Opens a terminal whose other side the test reads: the progress line is shown only on one.
struct Terminal {
    int master = -1;
    std::string slave;
};

Terminal openTerminal() {
    Terminal terminal;
    terminal.master = posix_openpt(O_RDWR | O_NOCTTY);
    if (terminal.master < 0 || grantpt(terminal.master) != 0 || unlockpt(terminal.master) != 0) return {};
    terminal.slave = ptsname(terminal.master);
    return terminal;
}

// A signal while the progress line is shown clears it before the run ends, so that the shell's
// next line starts at the left; the earlier WAV stays.
TEST_F(Faults, ASignalClearsTheProgressLine) {
    std::string busy;  // 1024 notes at once for 1600 s, too many values to share: on one thread, seconds
    for (int i = 0; i < 1024; ++i) busy += "0 " + std::to_string(40 + i % 50) + " 1600000\n";
    writeFile("notes.txt", "0 69 1000\n");
    ASSERT_EQ(run({"notes.txt"}).status, 0);
    const std::string earlier = wavBytes();
    writeFile("notes.txt", busy);
    const Terminal terminal = openTerminal();
    ASSERT_GE(terminal.master, 0);
    // The report of 1024 notes would fill the pipe nobody reads meanwhile: it goes nowhere.
    const StartedProgram started = startProgram({"--threads=1", "notes.txt"}, [&terminal] {
        const int slave = open(terminal.slave.c_str(), O_RDWR | O_NOCTTY);
        const int nowhere = open("/dev/null", O_WRONLY);
        if (slave < 0 || nowhere < 0 || dup2(slave, STDERR_FILENO) < 0 || dup2(nowhere, STDOUT_FILENO) < 0) _exit(126);
        close(slave);
        close(nowhere);
    });
    std::string shown;
    using namespace std::chrono_literals;
    const auto deadline = std::chrono::steady_clock::now() + 60s;
    while (shown.find("% written") == std::string::npos && std::chrono::steady_clock::now() < deadline) {
        pollfd ready{terminal.master, POLLIN, 0};
        if (poll(&ready, 1, 100) <= 0) continue;
        char buffer[256];
        const ssize_t got = read(terminal.master, buffer, sizeof buffer);
        if (got > 0) shown.append(buffer, static_cast<std::size_t>(got));
    }
    ASSERT_NE(shown.find("% written"), std::string::npos) << "the progress line was shown";
    kill(started.pid, SIGINT);
    const RunResult r = finishProgram(started);
    for (pollfd ready{terminal.master, POLLIN, 0}; poll(&ready, 1, 200) > 0;) {
        char buffer[256];
        const ssize_t got = read(terminal.master, buffer, sizeof buffer);
        if (got <= 0) break;
        shown.append(buffer, static_cast<std::size_t>(got));
    }
    close(terminal.master);
    EXPECT_EQ(r.status, 128 + SIGINT);
    EXPECT_TRUE(shown.ends_with("\r\033[K")) << shown.substr(shown.size() > 80 ? shown.size() - 80 : 0);
    EXPECT_EQ(filesHere(), (Files{"notes.txt", "notes_Equal-Temperament.wav"}));
    EXPECT_TRUE(wavBytes() == earlier);
}

}  // namespace

namespace {

// Misspelt words get a line each up to ten; one more line counts the rest.
TEST_F(Faults, ManyMisspeltWordsGiveElevenLines) {
    writeFile("notes.txt", "0 60 100\n");
    std::vector<std::string> words(5000, "Werckmeister");
    words.push_back("notes.txt");
    const RunResult r = run(words);
    EXPECT_EQ(r.status, 0);
    const std::vector<std::string> lines = linesOf(r.err);
    ASSERT_EQ(lines.size(), 11u) << r.err;
    EXPECT_EQ(lines[9].substr(0, 30), "velkaresonyth: \"Werckmeister\" ");
    EXPECT_EQ(lines[10], "velkaresonyth: 4990 more words are not written in the exact form of a word, as the lines "
                         "above say of theirs");
}

// The times as the reader holds them: rounded in single precision beyond 2^24 ms, which the
// message says, so that a note it refuses is one the message refuses too.
TEST_F(Faults, TimesRoundedPastThirtyTwoBitsAreRefusedAsTheMessageSays) {
    writeFile("notes.txt", "0 60 5\n4294967000 60 295\n");
    const RunResult r = run({"notes.txt"});
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.err.find("line 2: reading stopped at \"4294967000 60 295\" after 1 note: onsets and durations are "
                         "whole milliseconds from 0 to 4294967295; each is held in single precision (exact up to "
                         "16777216, rounded beyond)"),
              std::string::npos) << r.err;
}

}  // namespace

// The diagnostics' quoting, names shown on standard output, and standard output's first failure.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <string>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include "messages/diagnostic_line.h"

namespace {

struct QuotedCase {
    std::string bytes;
    std::size_t maxBytes;
    std::string quoted;
};

TEST(Quoting, EveryByteAsTheDiagnosticsShowIt) {
    const QuotedCase cases[] = {
        {"plain.mid", 40, "\"plain.mid\""},
        {"a\"b\\c", 40, "\"a\\\"b\\\\c\""},
        {"\n\t\r", 40, "\"\\n\\t\\r\""},
        {std::string("\x01\x1f\x7f\xff", 4), 40, "\"\\x01\\x1f\\x7f\\xff\""},
        {std::string(1, '\0'), 40, "\"\\x00\""},
        {"abcdef", 3, "\"abc\"..."},
        {"", 40, "\"\""},
    };
    for (const QuotedCase& c : cases) {
        SCOPED_TRACE(c.quoted);
        EXPECT_EQ(quotedText(c.bytes, c.maxBytes), c.quoted);
        EXPECT_EQ(escapedText(c.bytes.substr(0, c.maxBytes)), c.quoted.substr(1, c.quoted.find_last_of('"') - 1));
    }
}

// Made where nothing may be allocated: never a byte past the buffer, always terminated, and what
// does not fit is left out whole, escape by escape.
TEST(Quoting, IntoABufferNeverPastItsEnd) {
    const std::string bytes = "\x1b[2Jab";
    const std::string whole = quotedText(bytes, 4);  // "\x1b[2J"...
    ASSERT_EQ(whole, "\"\\x1b[2J\"...");
    for (std::size_t size = 0; size <= whole.size() + 2; ++size) {
        SCOPED_TRACE(size);
        std::string buffer(size + 1, '#');  // one guard byte past the size given
        const std::size_t length = quoteInto(bytes, 4, buffer.data(), size);
        EXPECT_EQ(buffer[size], '#') << "nothing written past the size";
        if (size == 0) {
            EXPECT_EQ(length, 0u);
            continue;
        }
        ASSERT_LT(length, size);
        EXPECT_EQ(buffer[length], '\0');
        EXPECT_EQ(whole.substr(0, length), buffer.substr(0, length));
        const bool atABoundary = length == 0 || length == 1 || length == 5 || length == 6 || length == 7 ||
                                 length == 8 || length == whole.size();
        EXPECT_TRUE(atABoundary) << "cut inside an escape: " << buffer.substr(0, length);
        if (size > whole.size()) {
            EXPECT_EQ(length, whole.size());
        }
    }
}

struct ShownCase {
    std::string name;
    std::string shown;
};

// A name without control bytes is shown byte for byte, UTF-8 and all; one with them is quoted and
// escaped whole, however long.
TEST(ShownNames, OnlyNamesWithControlBytesChange) {
    const std::string longName = std::string(300, 'n') + "\x07";
    const ShownCase cases[] = {
        {"song_Equal-Temperament.wav", "song_Equal-Temperament.wav"},
        {"Gr\xc3\xb6\xc3\x9f" "e \"quoted\" \\.wav", "Gr\xc3\xb6\xc3\x9f" "e \"quoted\" \\.wav"},
        {"a\x1b[31m.wav", "\"a\\x1b[31m.wav\""},
        {"tab\there.wav", "\"tab\\there.wav\""},
        {"del\x7f.wav", "\"del\\x7f.wav\""},
        {"Gr\xc3\xb6\x01.wav", "\"Gr\\xc3\\xb6\\x01.wav\""},
        {longName, "\"" + std::string(300, 'n') + "\\x07\""},
    };
    for (const ShownCase& c : cases) {
        SCOPED_TRACE(c.shown);
        EXPECT_EQ(shownName(c.name), c.shown);
        EXPECT_EQ(holdsControlByte(c.name), c.name != c.shown);
    }
}

// A failed flush drops its bytes: the reason of the first failure is what is kept, and a later
// one does not replace it. In a child, whose standard output may be spoilt.
TEST(StandardOutput, TheFirstFailureIsKept) {
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        const int full = open("/dev/full", O_WRONLY);
        if (full < 0 || dup2(full, STDOUT_FILENO) < 0) _exit(10);
        if (firstStandardOutputError() != 0) _exit(11);
        std::printf("a report");
        if (flushStandardOutput() != -1 || errno != ENOSPC) _exit(12);
        if (flushStandardOutput() != 0) _exit(13);  // nothing is left to fail on
        noteStandardOutputFailure(EPIPE);
        _exit(firstStandardOutputError() == ENOSPC ? 0 : 14);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the step that failed: " << WEXITSTATUS(status);
}

}  // namespace

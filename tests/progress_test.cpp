// The progress line of a long render: silent for the first two seconds, then one line rewritten
// in place with the share written and the time, cleared at the end.
#include <gtest/gtest.h>

#include <csignal>
#include <string>

#include <sys/wait.h>
#include <unistd.h>

#include "app/progress.h"

namespace {

using namespace std::chrono_literals;

template <typename Show>
std::string shownOnStandardError(Show show) {
    ::testing::internal::CaptureStderr();
    show();
    return ::testing::internal::GetCapturedStderr();
}

TEST(Progress, ShownAfterTwoSecondsAndClearedAtTheEnd) {
    Progress progress = startProgress(true, 1000);
    EXPECT_EQ(shownOnStandardError([&] { showProgress(progress, 100); }), "") << "too early";
    progress.start -= 3s;
    EXPECT_EQ(shownOnStandardError([&] { showProgress(progress, 500); }),
              "\rvelkaresonyth:  50% written, 0:03 of about 0:06\033[K");
    EXPECT_EQ(shownOnStandardError([&] { showProgress(progress, 600); }), "") << "at most four times a second";
    EXPECT_EQ(shownOnStandardError([&] { endProgress(progress); }), "\r\033[K");
    EXPECT_EQ(shownOnStandardError([&] { endProgress(progress); }), "") << "cleared once";
}

TEST(Progress, NothingWhereItIsNotWanted) {
    for (const auto& [enabled, total] : {std::pair{false, 1000}, std::pair{true, 0}}) {
        Progress progress = startProgress(enabled, static_cast<std::uint64_t>(total));
        progress.start -= 10s;
        EXPECT_EQ(shownOnStandardError([&] {
                      showProgress(progress, 500);
                      endProgress(progress);
                  }),
                  "");
    }
}

// A signal that ends the run while the line is shown clears it first, so that what the shell
// prints next starts on a line of its own; once the line is cleared, the signal writes nothing.
TEST(Progress, ASignalClearsTheLineItEndsTheRunOn) {
    for (const bool cleared : {false, true}) {
        SCOPED_TRACE(cleared ? "after the line was cleared" : "while the line is shown");
        int ends[2];
        ASSERT_EQ(pipe(ends), 0);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            dup2(ends[1], STDERR_FILENO);
            close(ends[0]);
            close(ends[1]);
            std::signal(SIGTERM, SIG_DFL);
            Progress progress = startProgress(true, 1000);
            progress.start -= 3s;
            showProgress(progress, 500);
            if (cleared) endProgress(progress);
            std::raise(SIGTERM);
            _exit(0);
        }
        close(ends[1]);
        std::string said;
        char buffer[256];
        for (ssize_t got; (got = read(ends[0], buffer, sizeof buffer)) > 0;) said.append(buffer, static_cast<std::size_t>(got));
        close(ends[0]);
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << status;
        EXPECT_EQ(said, "\rvelkaresonyth:  50% written, 0:03 of about 0:06\033[K\r\033[K");
    }
}

}  // namespace

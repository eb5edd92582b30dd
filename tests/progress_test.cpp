// The progress line of a long render: silent for the first two seconds, then one line rewritten
// in place with the share written and the time, cleared at the end.
#include <gtest/gtest.h>

#include <string>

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

}  // namespace

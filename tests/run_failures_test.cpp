// Every way a run fails has its report line and its reasons, and each step of a replacement its failure.
#include <gtest/gtest.h>

#include <set>

#include "app/run_failures.h"

namespace {

// Checks the table of run failures by its shape and a few exact texts. The first test walks every
// index below RunFailureCount with one filled FailureDetails, so a new failure is covered without
// editing the loop. The second maps replacement steps to failures, then compares the first reason
// of two of them word for word.
TEST(RunFailures, EveryFailureHasItsReportAndReasons) {
    FailureDetails details;
    details.noteListPath = "notes.txt";
    details.title = "notes";
    details.outputName = "notes_Equal-Temperament.wav";
    details.error = 2;
    details.why = {"the note list holds no notes: it is empty or only white space"};
    for (std::size_t i = 0; i < RunFailureCount; ++i) {
        SCOPED_TRACE(i);
        const FailureTexts& texts = failureTexts(static_cast<RunFailure>(i));
        ASSERT_NE(texts.report, nullptr);
        const std::string report = texts.report;
        EXPECT_FALSE(report.empty());
        // The first newline must belong to the ending, which is one newline or exactly three:
        // "abc\n" has size 4 and its newline at 3. An ending of two fails, as 3 is not 5 - 1.
        EXPECT_EQ(report.find('\n'), report.size() - (report.ends_with("\n\n\n") ? 3 : 1)) << "one line";
        const std::vector<std::string> reasons = texts.reasons(details);
        ASSERT_FALSE(reasons.empty());
        for (const std::string& reason : reasons) {
            EXPECT_FALSE(reason.empty());
            EXPECT_EQ(reason.find('\n'), std::string::npos);
        }
    }
}

TEST(RunFailures, EachReplacementStepHasAFailureOfItsOwn) {
    // A set drops duplicates, so two steps sharing a failure would leave fewer than four entries
    // and fail the comparison.
    std::set<RunFailure> failures;
    for (const ReplacementStep step : {ReplacementStep::Write, ReplacementStep::Sync, ReplacementStep::Close,
                                       ReplacementStep::Rename}) {
        failures.insert(replacementFailure(step));
    }
    EXPECT_EQ(failures, (std::set<RunFailure>{RunFailure::WriteFailed, RunFailure::SyncFailed, RunFailure::CloseFailed,
                                              RunFailure::RenameFailed}));
    FailureDetails details;
    details.outputName = "m.wav";
    // On Linux 28 is ENOSPC, whose system message ends both expected texts.
    details.error = 28;
    EXPECT_EQ(failureTexts(RunFailure::SyncFailed).reasons(details).front(),
              "syncing \"m.wav\" to the disk failed: No space left on device");
    EXPECT_EQ(failureTexts(RunFailure::RenameFailed).reasons(details).front(),
              "renaming the finished file onto \"m.wav\" failed: No space left on device");
}

}  // namespace

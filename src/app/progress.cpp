// The progress line: percent of the frames written, the time taken and the time still expected.
#include "app/progress.h"

#include <cstdio>

#include "app/diagnostics.h"
#include "files/replacement_file.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr auto QuietStart = std::chrono::seconds(2);          // short renders show nothing
constexpr auto Interval = std::chrono::milliseconds(250);     // the line changes at most this often
constexpr const char* ClearedLine = "\r\033[K";  // also when a signal ends the run while it is shown

std::string minutesAndSeconds(double seconds) {
    const auto whole = static_cast<long long>(seconds + 0.5);
    char text[32];
    std::snprintf(text, sizeof text, "%lld:%02lld", whole / 60, whole % 60);
    return text;
}

}  // namespace

Progress startProgress(bool enabled, std::uint64_t totalFrames) {
    Progress progress;
    progress.enabled = enabled && totalFrames > 0;
    progress.total = totalFrames;
    progress.start = Clock::now();
    return progress;
}

void showProgress(Progress& progress, std::uint64_t framesDone) {
    if (!progress.enabled) return;
    const Clock::time_point now = Clock::now();
    if (now - progress.start < QuietStart || (progress.shown && now - progress.lastShown < Interval)) return;
    const double elapsed = std::chrono::duration<double>(now - progress.start).count();
    const double share = static_cast<double>(framesDone) / static_cast<double>(progress.total);
    const double expected = share > 0.0 ? elapsed / share : 0.0;
    if (!progress.shown) setSignalFarewell(ClearedLine);
    std::fprintf(stderr, "\r%s: %3d%% written, %s of about %s\033[K", SynthesiserName, static_cast<int>(share * 100.0),
                 minutesAndSeconds(elapsed).c_str(), minutesAndSeconds(expected).c_str());
    std::fflush(stderr);
    progress.shown = true;
    progress.lastShown = now;
}

void endProgress(Progress& progress) {
    if (!progress.shown) return;
    std::fprintf(stderr, "%s", ClearedLine);
    std::fflush(stderr);
    setSignalFarewell(nullptr);
    progress.shown = false;
}

// The progress of a long render, on a terminal: one line rewritten in place, cleared at the end.
#pragma once

#include <chrono>
#include <cstdint>

struct Progress {
    bool enabled = false;  // standard error is a terminal and the run is not quiet
    std::uint64_t total = 0;  // frames
    std::chrono::steady_clock::time_point start;
    std::chrono::steady_clock::time_point lastShown;
    bool shown = false;
};

// Starts counting; nothing is shown before the render has taken about two seconds.
Progress startProgress(bool enabled, std::uint64_t totalFrames);
void showProgress(Progress& progress, std::uint64_t framesDone);
// Clears the line, where one was shown.
void endProgress(Progress& progress);

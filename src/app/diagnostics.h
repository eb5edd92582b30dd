// The synthesiser's diagnostics on standard error, and the lines held until the banner is shown.
#pragma once

#include <string>
#include <vector>

inline constexpr const char* SynthesiserName = "velkaresonyth";

// One line on standard error after the program's name.
void diagnose(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Lines that wait for release, so that the banner's screen clear cannot wipe them.
struct HeldDiagnostics {
    std::vector<std::string> lines;

    void hold(std::string line) { lines.push_back(std::move(line)); }
    void release();  // shows them, in order, and forgets them
};

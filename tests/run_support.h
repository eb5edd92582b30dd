// Running the built program as a user would: in a fresh directory, with its output captured.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "test_support.h"

struct RunResult {
    int status = -1;  // exit status, or 128 + signal
    std::string out;
    std::string err;
};

// A directory of its own for each test, removed afterwards.
class ProgramRun : public ScratchDirectory {
protected:
    RunResult execute(const std::string& command) const;
    void writeFile(const std::string& name, const std::string& text) const;
    std::vector<std::string> filesHere() const;
    // Runs the program with these words in dir; shellPrelude runs there first, in a shell.
    RunResult run(const std::vector<std::string>& words, const std::string& shellPrelude = "") const;
    RunResult runProgram(const std::string& binary, const std::vector<std::string>& words,
                         const std::string& shellPrelude = "") const;
    // Runs a bash command line in dir, with the program's path in $BIN.
    RunResult runShell(const std::string& commandLine) const;
};

bool sanitizedBuild();

// What both programs' --version says after their name and version: the GNU lines for a licence.
inline const std::string ExpectedLicenceLines =
    "Copyright (c) 2026 the Velkaresonyth authors\n"
    "License MIT: <https://opensource.org/license/mit>\n"
    "This is free software: you are free to change and redistribute it.\n"
    "There is NO WARRANTY, to the extent permitted by law.\n";

// Every line of text fits a terminal of 80 columns: at most 80 characters of UTF-8, no tab.
void expectWithin80Columns(const std::string& text);

// The signed 16-bit little-endian sample whose first byte is bytes[at].
std::int16_t sampleAt(const std::string& bytes, std::size_t at);

// The settings summary of a one-second piece with every setting at its default.
inline const std::string Summary1s = " Sampling    4000 Hz\n Duration    1000 ms    Equal-Temperament\n";

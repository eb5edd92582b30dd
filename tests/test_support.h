// Helpers shared by the tests: fresh settings per test, note-list text as a stream, captured console.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "velkaresonyth.h"

inline const std::string ClearScreen = "\033[1;1H\033[2J";
inline const std::string BannerRule = "───────────────────";

// The banner laid out for 80 columns, as a run whose output is not a terminal prints it.
inline const std::string Banner80 = ClearScreen + "┌" + BannerRule + "┐" + std::string(33, ' ') +
                                    "Music Synthesis Interface\n" + "│ Velkaresonyth 1.0 │   A₄ 440.00 Hz" +
                                    std::string(19, ' ') + "Twelve tunings, one tone\n" + "└" + BannerRule + "┘" +
                                    std::string(5 + 33, ' ') + "A tuning synthesiser\n";

// Every test starts and ends with the settings at their start values.
class FreshSettings : public ::testing::Test {
protected:
    void SetUp() override { resetSettings(); }
    void TearDown() override { resetSettings(); }
};

// Fresh settings and an empty scratch directory of its own, removed afterwards.
class FreshSettingsInScratchDirectory : public FreshSettings {
protected:
    std::filesystem::path dir;
    void SetUp() override {
        FreshSettings::SetUp();
        char pattern[] = "/tmp/velkaresonyth-test-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir = pattern;
    }
    void TearDown() override {
        std::error_code ignored;
        std::filesystem::remove_all(dir, ignored);
        FreshSettings::TearDown();
    }
};

// The note list read from text through an in-memory stream; returns readNoteList's result.
inline int readNoteText(const std::string& text, NoteList& noteList) {
    std::string bytes = text;
    std::FILE* stream = fmemopen(bytes.data(), bytes.size(), "r");
    const int result = readNoteList(stream, noteList);
    std::fclose(stream);
    return result;
}

// What the callable prints on standard output.
template <typename Print>
std::string printed(Print print) {
    std::fflush(stdout);
    ::testing::internal::CaptureStdout();
    print();
    std::fflush(stdout);
    return ::testing::internal::GetCapturedStdout();
}

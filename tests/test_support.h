// Helpers shared by the tests: a scratch directory, note-list text as a stream, captured console,
// files and lines.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "notes/note_list.h"

inline const std::string ClearScreen = "\033[1;1H\033[2J";
inline const std::string BannerRule = "───────────────────";

// The banner laid out for 80 columns, as a run whose output is not a terminal prints it.
inline const std::string Banner80 = ClearScreen + "┌" + BannerRule + "┐" + std::string(33, ' ') +
                                    "Music Synthesis Interface\n" + "│ Velkaresonyth 1.0 │   A₄ 440.00 Hz" +
                                    std::string(19, ' ') + "Twelve tunings, one tone\n" + "└" + BannerRule + "┘" +
                                    std::string(5 + 33, ' ') + "A tuning synthesiser\n";

// An empty scratch directory of its own for each test, removed afterwards.
class ScratchDirectory : public ::testing::Test {
protected:
    std::filesystem::path dir;
    void SetUp() override {
        char pattern[] = "/tmp/velkaresonyth-test-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir = pattern;
    }
    void TearDown() override {
        std::error_code ignored;
        std::filesystem::permissions(dir, std::filesystem::perms::owner_all, ignored);
        std::filesystem::remove_all(dir, ignored);
    }
};

// The whole file as bytes; empty when it cannot be read.
inline std::string readFileBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The lines of a text, each without its line break; a last line without one is kept.
inline std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
        lines.push_back(text.substr(start, end - start));
    }
    if (start < text.size()) lines.push_back(text.substr(start));
    return lines;
}

// The note list read from text through an in-memory stream.
inline NoteReading readNoteText(const std::string& text, float tempo = 1.0f,
                                std::size_t capacity = DefaultNoteCapacity) {
    std::string bytes = text;
    std::FILE* stream = fmemopen(bytes.data(), bytes.size(), "r");
    NoteReading reading = readNoteList(stream, tempo, capacity);
    std::fclose(stream);
    return reading;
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

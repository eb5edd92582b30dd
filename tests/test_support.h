// Helpers shared by the tests: fresh settings per test, note-list text as a stream, captured console.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "velkaresonyth.h"

// Every test starts and ends with the settings at their start values.
class FreshSettings : public ::testing::Test {
protected:
    void SetUp() override { resetSettings(); }
    void TearDown() override { resetSettings(); }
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

// Writing the note list: to standard output, or beside the target and renamed over it when complete.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "files/input_files.h"
#include "midi/note_selection.h"

// What kept the note list from being written: the system's reason, or one of the replacement's.
enum class WriteFault : std::uint8_t { System, IsTheInput, DirectoryNotWritable };

struct WriteFailure {
    WriteFault fault = WriteFault::System;
    int error = 0;          // errno of the failing call
    std::string directory;  // the one that takes no new file
    std::string input;      // the input the file is, by the name it was read by
};

// To standard output, or written beside the file and renamed over it only once complete; a file
// that is one of the inputs, by whatever name, is refused before anything is written.
// Bytes made whole before, written so: beside the file and renamed over it once complete.
int writeWholeFile(const char* path, const InputFiles& inputs, std::string_view bytes, WriteFailure& failure);
int writeNoteList(const char* path, const InputFiles& inputs, std::span<const OutputNote> notes, WriteFailure& failure);

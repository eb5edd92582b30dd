// Writing the note list: to standard output, or beside the target and renamed over it when complete.
#include <algorithm>
#include <cerrno>
#include <cstdio>

#include "companion/output_file.h"
#include "conversion/note_list_text.h"
#include "companion/standard_output.h"
#include "files/replacement_file.h"

namespace {

constexpr std::size_t NotesPerWrite = 4096;  // the text of a long list is made a block at a time

int failOpening(const ReplacementFile& file, WriteFailure& failure) {
    failure.error = file.error;
    if (file.failedStep == ReplacementStep::Input) {
        failure.fault = WriteFault::IsTheInput;
        failure.input = file.input;
    }
    if (directoryRefused(file)) {
        failure.fault = WriteFault::DirectoryNotWritable;
        failure.directory = replacementDirectory(file);
    }
    return -1;
}

int replaceFile(const char* path, const InputFiles& inputs, std::span<const OutputNote> notes,
                WriteFailure& failure) {
    ReplacementFile file;
    if (openReplacement(path, file, NameOrigin::Given, inputs) != 0) return failOpening(file, failure);
    for (std::size_t at = 0; at < notes.size(); at += NotesPerWrite) {
        const std::string text = formatNoteList(notes.subspan(at, std::min(NotesPerWrite, notes.size() - at)));
        if (writeReplacement(file, text.data(), text.size()) != 0) break;  // the commit then fails with its reason
    }
    if (commitReplacement(file) == 0) return 0;
    failure.error = file.error;
    return -1;
}

int writeToStandardOutput(std::span<const OutputNote> notes, WriteFailure& failure) {
    for (std::size_t at = 0; at < notes.size(); at += NotesPerWrite) {
        const std::string text = formatNoteList(notes.subspan(at, std::min(NotesPerWrite, notes.size() - at)));
        if (writeStandardOutput(text, failure.error) != 0) return -1;
    }
    return writeStandardOutput({}, failure.error);
}

}  // namespace

int writeNoteList(const char* path, const InputFiles& inputs, std::span<const OutputNote> notes,
                  WriteFailure& failure) {
    failure = {};
    return path == nullptr ? writeToStandardOutput(notes, failure) : replaceFile(path, inputs, notes, failure);
}

int writeWholeFile(const char* path, const InputFiles& inputs, std::string_view bytes, WriteFailure& failure) {
    failure = {};
    ReplacementFile file;
    if (openReplacement(path, file, NameOrigin::Given, inputs) != 0) return failOpening(file, failure);
    writeReplacement(file, bytes.data(), bytes.size());  // a failed write fails the commit with its reason
    if (commitReplacement(file) == 0) return 0;
    failure.error = file.error;
    return -1;
}

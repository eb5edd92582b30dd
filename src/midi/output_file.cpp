// Writing the note list: to standard output, or beside the target and renamed over it when complete.
#include <algorithm>
#include <cerrno>
#include <cstdio>

#include "midi/midi.h"
#include "files/replacement_file.h"

namespace {

constexpr std::size_t NotesPerWrite = 4096;  // the text of a long list is made a block at a time

int replaceFile(const char* path, std::span<const OutputNote> notes, bool cents, int& errorNumber) {
    ReplacementFile file;
    if (openReplacement(path, file) != 0) {
        errorNumber = errno;
        return -1;
    }
    for (std::size_t at = 0; at < notes.size(); at += NotesPerWrite) {
        const std::string text = formatNoteList(notes.subspan(at, std::min(NotesPerWrite, notes.size() - at)), cents);
        if (writeReplacement(file, text.data(), text.size()) != 0) break;  // the commit then fails with its reason
    }
    if (commitReplacement(file) == 0) return 0;
    errorNumber = file.error;
    return -1;
}

int writeToStandardOutput(std::span<const OutputNote> notes, bool cents, int& errorNumber) {
    for (std::size_t at = 0; at < notes.size(); at += NotesPerWrite) {
        const std::string text = formatNoteList(notes.subspan(at, std::min(NotesPerWrite, notes.size() - at)), cents);
        if (writeStandardOutput(text, errorNumber) != 0) return -1;
    }
    return writeStandardOutput({}, errorNumber);
}

}  // namespace

int writeNoteList(const char* path, std::span<const OutputNote> notes, bool cents, int& errorNumber) {
    errorNumber = 0;
    return path == nullptr ? writeToStandardOutput(notes, cents, errorNumber) : replaceFile(path, notes, cents, errorNumber);
}

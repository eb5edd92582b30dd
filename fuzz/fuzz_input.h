// Splitting fuzz input into the words of a command line and the text of a note list.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct FuzzInput {
    std::vector<std::string> words;  // argument words, then the path as the last one
    std::string noteText;
};

// Everything after the first blank line is the note list; before it, NUL bytes separate the
// words, which may hold any other byte value. The last word is the note list's path.
inline FuzzInput splitFuzzInput(const std::uint8_t* data, std::size_t size) {
    FuzzInput input;
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    const std::size_t split = bytes.find("\n\n");
    const std::string head = bytes.substr(0, split);
    if (split != std::string::npos) input.noteText = bytes.substr(split + 2);
    std::size_t start = 0;
    for (std::size_t end; (end = head.find('\0', start)) != std::string::npos; start = end + 1) {
        input.words.push_back(head.substr(start, end - start));
    }
    input.words.push_back(head.substr(start));
    return input;
}

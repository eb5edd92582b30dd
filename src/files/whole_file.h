// A file read whole into storage that grows as its bytes come, refused as soon as it holds more
// than it may; the file read joins the run's inputs.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "files/input_files.h"

enum class WholeFileResult : std::uint8_t { Read, Failed, TooLarge };

// Refused before it is read when it tells a size above maxBytes, and as soon as more than maxBytes
// arrive otherwise. The bytes go straight into the storage, which takes the size a regular file
// tells, or for a pipe or device grows as the bytes come; nothing of the size is on the stack, and
// a refused allocation throws std::bad_alloc. On Failed, error holds errno.
WholeFileResult readWholeFile(const char* path, std::size_t maxBytes, std::vector<std::uint8_t>& bytes,
                              InputFiles& inputs, int& error);
// The same for a descriptor already open, such as standard input, noted under name; it stays open.
WholeFileResult readWholeDescriptor(int fd, const char* name, std::size_t maxBytes, std::vector<std::uint8_t>& bytes,
                                    InputFiles& inputs, int& error);

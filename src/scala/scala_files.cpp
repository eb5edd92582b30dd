// Reading Scala files from their paths: the size bound, the readers, the check of the mapping.
#include "scala/scala_files.h"

#include <cstdint>
#include <cstring>
#include <vector>

#include "files/whole_file.h"
#include "messages/diagnostic_line.h"

bool readScalaText(const std::string& path, std::string& text, InputFiles& inputs, std::string& why) {
    const std::string shown = quotedText(path, ScalaPathBytesShown);
    std::vector<std::uint8_t> bytes;
    int error = 0;
    switch (readWholeFile(path.c_str(), MaxScalaFileBytes, bytes, inputs, error)) {
    case WholeFileResult::Read:
        // The caller's text is replaced only on success; after a failure it still holds what it
        // held before.
        text.assign(bytes.begin(), bytes.end());
        return true;
    case WholeFileResult::TooLarge:
        // The shift turns the bound in bytes into whole MiB: 1 << 20 bytes are shown as 1.
        why = shown + ": larger than " + std::to_string(MaxScalaFileBytes >> 20) + " MiB, too large to read";
        return false;
    case WholeFileResult::Failed: break;
    }
    why = shown + ": " + std::strerror(error);
    return false;
}

int loadScalaFiles(const std::string& path, const std::string& mapPath, Scale& scale, KeyboardMap& map,
                   InputFiles& inputs, std::string& why) {
    std::string text;
    ScalaError error;
    if (!readScalaText(path, text, inputs, why)) return -1;
    if (readScale(text, scale, error) != 0) {
        why = describeScalaError(path.c_str(), error);
        return -1;
    }
    const bool mapFromFile = !mapPath.empty();
    // The scale's text can be overwritten here because readScale has copied the description and
    // the pitches out of it. Without a mapping file the map stays as the caller passed it.
    if (mapFromFile && !readScalaText(mapPath, text, inputs, why)) return -1;
    if (mapFromFile && readKeyboardMap(text, map, error) != 0) {
        why = describeScalaError(mapPath.c_str(), error);
        return -1;
    }
    // This retuning is dropped at the end: it is built only to learn whether the mapping gives the
    // reference key a pitch.
    Retuning retuning;
    if (prepareRetuning(scale, map, retuning, error) != 0) {
        // readScale has already refused a scale of 0 pitches, so what can still fail is an
        // unmapped reference key, and its line number belongs to the mapping file when there is
        // one.
        why = describeScalaError(mapFromFile ? mapPath.c_str() : path.c_str(), error);
        return -1;
    }
    return 0;
}

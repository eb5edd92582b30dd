// Reading Scala files from their paths: the size bound, the readers, the check of the mapping.
#include "scala/scala_files.h"

#include <array>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>

#include <sys/stat.h>

#include "messages/diagnostic_line.h"

namespace {

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};

}  // namespace

bool readScalaText(const std::string& path, std::string& text, std::string& why) {
    const std::string shown = quotedText(path, ScalaPathBytesShown);
    const std::unique_ptr<std::FILE, FileCloser> file{std::fopen(path.c_str(), "rb")};
    if (!file) {
        why = shown + ": " + std::strerror(errno);
        return false;
    }
    struct stat status {};
    const bool regular = fstat(fileno(file.get()), &status) == 0 && S_ISREG(status.st_mode);
    const std::string tooLarge = shown + ": larger than " + std::to_string(MaxScalaFileBytes >> 20) + " MiB, too large to read";
    if (regular && static_cast<std::uint64_t>(status.st_size) > MaxScalaFileBytes) {
        why = tooLarge;
        return false;
    }
    text.clear();
    std::array<char, 65536> block;
    std::size_t got = 0;
    while ((got = std::fread(block.data(), 1, block.size(), file.get())) > 0) {
        if (text.size() + got > MaxScalaFileBytes) {
            why = tooLarge;
            return false;
        }
        text.append(block.data(), got);
    }
    if (std::ferror(file.get())) {
        why = shown + ": " + std::strerror(errno);
        return false;
    }
    return true;
}

int loadScalaFiles(const std::string& path, const std::string& mapPath, Scale& scale, KeyboardMap& map, std::string& why) {
    std::string text;
    ScalaError error;
    if (!readScalaText(path, text, why)) return -1;
    if (readScale(text, scale, error) != 0) {
        why = describeScalaError(path.c_str(), error);
        return -1;
    }
    const bool mapFromFile = !mapPath.empty();
    if (mapFromFile && !readScalaText(mapPath, text, why)) return -1;
    if (mapFromFile && readKeyboardMap(text, map, error) != 0) {
        why = describeScalaError(mapPath.c_str(), error);
        return -1;
    }
    Retuning retuning;
    if (prepareRetuning(scale, map, retuning, error) != 0) {
        why = describeScalaError(mapFromFile ? mapPath.c_str() : path.c_str(), error);
        return -1;
    }
    return 0;
}

// Argument words and output naming on arbitrary words and paths.
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "fuzz_input.h"
#include "velkaresonyth.h"

namespace {

void require(bool holds) {
    if (!holds) std::abort();
}

bool endsWith(const char* text, const char* suffix) {
    const std::size_t n = std::strlen(text);
    const std::size_t m = std::strlen(suffix);
    return n >= m && std::strcmp(text + n - m, suffix) == 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    resetSettings();
    const FuzzInput input = splitFuzzInput(data, size);
    for (std::size_t i = 0; i + 1 < input.words.size(); ++i) {
        applyArgumentWord(input.words[i].c_str());
        // What is said about a word is one line of printable ASCII, whatever bytes it held.
        for (const char c : describeArgumentWord(input.words[i].c_str())) require(c >= 0x20 && c <= 0x7E);
    }

    require(PitchStandard >= 220.0f && PitchStandard <= 880.0f);
    require(HighSharp >= -10.0f && HighSharp <= 10.0f);  // 9.99999999 rounds to 10 in single precision
    require(Tempo >= 1.0f / 9.0f && Tempo <= 9.0f);
    require(MusicalTuning >= 0 && MusicalTuning <= 11);
    require(ReferencePitch >= 0 && ReferencePitch <= 11);
    require(Tuning[9] == 0.0f);

    static char title[TitleBufferSize + 1];
    static char outputName[OutputNameSize + 1];
    std::memset(title, 0x7F, sizeof title);
    std::memset(outputName, 0x7F, sizeof outputName);
    const std::string& path = input.words.back();
    if (getTitleFromFileName(path.c_str(), title) != 0) return 0;
    require(title[TitleBufferSize] == 0x7F);
    composeOutputName(title, outputName);
    require(outputName[OutputNameSize] == 0x7F);
    const std::size_t length = strnlen(outputName, OutputNameSize);
    require(length <= OutputNameSize - 1);
    require(length == 0 || endsWith(outputName, ".wav"));
    return 0;
}

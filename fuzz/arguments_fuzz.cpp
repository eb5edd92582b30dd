// Argument words and output naming on arbitrary words and paths.
#include <cstdlib>
#include <cstring>

#include "app/arguments.h"
#include "fuzz_input.h"
#include "app/output_name.h"

namespace {

void require(bool holds) {
    if (!holds) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const FuzzInput input = splitFuzzInput(data, size);
    Settings settings;
    for (std::size_t i = 0; i + 1 < input.words.size(); ++i) {
        applyArgumentWord(input.words[i].c_str(), settings);
        // What is said about a word is one line of printable ASCII, whatever bytes it held.
        for (const char c : describeArgumentWord(input.words[i].c_str())) require(c >= 0x20 && c <= 0x7E);
    }

    require(settings.pitchStandard >= 220.0f && settings.pitchStandard <= 880.0f);
    require(settings.highSharp >= -10.0f && settings.highSharp <= 10.0f);  // 9.99999999 rounds to 10 in single precision
    require(settings.tempo >= 1.0f / 9.0f && settings.tempo <= 9.0f);
    require(settings.temperament >= 0 && settings.temperament <= 11);
    require(settings.referencePitch >= 0 && settings.referencePitch <= 11);
    require(pitchRulesOf(settings).temperament.offsets[9] == 0.0f);

    std::string title;
    const std::string& path = input.words.back();
    if (getTitleFromFileName(path.c_str(), title) != 0) {
        require(path.size() >= TitleBufferSize);
        return 0;
    }
    const std::string name = composeOutputName(title, temperamentName(settings), settings.highSharp);
    require(name.size() <= MaxTitleBytesInName + 32);
    require(name.empty() || name.ends_with(".wav"));
    require(name.empty() == (title.empty() || title.size() > MaxTitleBytesInName));
    return 0;
}

// A whole run in memory: words, note list, floor, notes and the WAV file, checked against its
// header, and the same run written as it is rendered, checked against the first.
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "fuzz_input.h"
#include "velkaresonyth.h"

namespace {

constexpr std::uint64_t MaxEndTimeMs = 4000;  // keeps each run fast

void require(bool holds) {
    if (!holds) std::abort();
}

std::uint32_t le32(const char* bytes) {
    std::uint32_t value = 0;
    for (int i = 3; i >= 0; --i) value = value << 8 | static_cast<unsigned char>(bytes[i]);
    return value;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool quiet = std::freopen("/dev/null", "w", stdout) != nullptr;
    require(quiet);
    resetSettings();
    const FuzzInput input = splitFuzzInput(data, size);
    for (std::size_t i = 0; i + 1 < input.words.size(); ++i) applyArgumentWord(input.words[i].c_str());
    std::string noteText = input.noteText;
    std::FILE* notes = fmemopen(noteText.data(), noteText.size(), "r");
    static NoteList list;
    const int read = readNoteList(notes, list);
    std::fclose(notes);
    if (read != 0 || list.endTime > MaxEndTimeMs) return 0;

    const std::uint64_t totalSamples = list.endTime * SampleRate / 1000;
    const std::uint64_t dataBytes = totalSamples * static_cast<std::uint64_t>(TotalChannels) * 2;
    PrintHeader();
    PrintSummary(list.endTime);
    const auto seed = static_cast<unsigned>(std::time(nullptr));
    seedNoiseDraws(seed);
    ChannelTable channels;
    require(allocateChannels(channels, TotalChannels, totalSamples) == 0);
    for (ChannelBuffer& buffer : channels) fillFloorSamples(buffer.data(), 0, totalSamples);
    PrintNoteTableHeader();
    renderNotes(list, channels);

    char* wav = nullptr;
    std::size_t wavSize = 0;
    std::FILE* memory = open_memstream(&wav, &wavSize);
    require(writeWavContents(memory, channels, TotalChannels, dataBytes) == 0);
    require(std::fclose(memory) == 0);
    require(wavSize == 44 + dataBytes);
    require(std::memcmp(wav, "RIFF", 4) == 0 && std::memcmp(wav + 8, "WAVEfmt ", 8) == 0);
    require(le32(wav + 4) == dataBytes + 36 && le32(wav + 40) == dataBytes);
    require(static_cast<unsigned char>(wav[22]) == TotalChannels);
    if (TotalChannels == 1) require(std::memcmp(wav + 44, channels[0].data(), dataBytes) == 0);

    // The driver's way, written block by block as it is rendered, gives the same bytes.
    seedNoiseDraws(seed);
    ChannelTable reserved;
    require(reserveChannels(reserved, TotalChannels, totalSamples) == 0);
    char* streamed = nullptr;
    std::size_t streamedSize = 0;
    memory = open_memstream(&streamed, &streamedSize);
    require(writeRenderedContents(memory, list, reserved, TotalChannels, dataBytes) == 0);
    require(std::fclose(memory) == 0);
    require(streamedSize == wavSize && std::memcmp(streamed, wav, wavSize) == 0);
    std::free(streamed);
    std::free(wav);
    return 0;
}

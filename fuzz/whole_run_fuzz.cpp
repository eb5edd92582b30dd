// A whole run in memory: words, note list, the report, and the WAV file rendered block by block
// as the driver writes it, which must be the bytes of the reference renderer.
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "app/arguments.h"
#include "app/console.h"
#include "fuzz_input.h"
#include "reference_renderer.h"
#include "synth/synth.h"
#include "wav/wav_writer.h"

namespace {

constexpr std::uint64_t MaxEndTimeMs = 4000;  // keeps each run fast

void require(bool holds) {
    if (!holds) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool quiet = std::freopen("/dev/null", "w", stdout) != nullptr;
    require(quiet);
    const FuzzInput input = splitFuzzInput(data, size);
    Settings settings;
    for (std::size_t i = 0; i + 1 < input.words.size(); ++i) applyArgumentWord(input.words[i].c_str(), settings);
    std::string noteText = input.noteText;
    std::FILE* notes = fmemopen(noteText.data(), noteText.size(), "r");
    const NoteList list = readNoteList(notes, settings.tempo).list;
    std::fclose(notes);
    if (!hasSoundingLength(list) || list.endTime > MaxEndTimeMs) return 0;

    const PitchRules rules = pitchRulesOf(settings);
    const std::uint64_t totalSamples = list.endTime * SampleRate / 1000;
    const std::uint64_t dataBytes = totalSamples * static_cast<std::uint64_t>(list.channelCount) * 2;
    PrintHeader(settings.pitchStandard);
    PrintSummary(settings, list.endTime);
    const std::vector<PlacedTone> tones = placeTones(list, rules, totalSamples);
    PrintNoteTableHeader();
    for (std::size_t i = 0; i < tones.size(); ++i) PrintNoteLine(list.notes[i], tones[i]);

    const auto seed = static_cast<unsigned>(std::time(nullptr));
    char* wav = nullptr;
    std::size_t wavSize = 0;
    std::FILE* memory = open_memstream(&wav, &wavSize);
    require(writeWavHeader(memory, SampleRate, list.channelCount, 16, static_cast<std::uint32_t>(dataBytes)) == 0);
    ChannelTable room;
    require(reserveChannels(room, list.channelCount, totalSamples) == 0);
    NoiseStream noise = seedNoiseDraws(seed);
    renderFloorAndNotes(tones, room, totalSamples, SoundSettings{}, noise, [&](std::uint64_t, std::size_t count, const std::int16_t* const* frames) {
        return writeFrames(memory, list.channelCount, count, frames);
    });
    require(std::fclose(memory) == 0);
    require(wavSize == 44 + dataBytes);

    std::vector<ReferenceNote> reference;
    for (const NoteEvent& note : list.notes) {
        reference.push_back({note.onset, note.duration,
                             referenceFrequency(note.note, rules.temperament.offsets, rules.highSharp, rules.pitchStandard),
                             note.channel});
    }
    const std::string expected = referenceWavBytes(referenceChannels(reference, list.channelCount, totalSamples, seed));
    require(expected.size() == wavSize && std::memcmp(expected.data(), wav, wavSize) == 0);
    std::free(wav);
    return 0;
}

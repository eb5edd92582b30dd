// A whole run in memory: the command line, the note list, the report, and the WAV file rendered
// block by block as the driver writes it, at the rate and in the tone the options choose. A sine
// must give the reference renderer's bytes; a tone of partials each sample within 1 of the
// reference for every note sounding there.
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "app/console.h"
#include "app/options.h"
#include "app/wav_output.h"
#include "fuzz_input.h"
#include "reference_renderer.h"
#include "synth/render.h"

namespace {

constexpr std::uint64_t MaxSamples = 16000;  // per channel: 4 s at 4000 Hz, keeping each run fast

void require(bool holds) {
    if (!holds) std::abort();
}

ReferenceSound referenceSoundOf(const SoundSettings& sound) {
    const ReferenceTone tone = sound.tone == Tone::Organ         ? ReferenceTone::Organ
                               : sound.tone == Tone::Harpsichord ? ReferenceTone::Harpsichord
                                                                 : ReferenceTone::Sine;
    return {sound.sampleRate, tone};
}

// The reference's channels, every note placed by the formulas.
std::vector<std::vector<std::int16_t>> referenceOf(const NoteList& list, const PitchRules& rules, std::uint64_t samples,
                                                   unsigned seed, const SoundSettings& sound) {
    std::vector<ReferenceNote> reference;
    for (const NoteEvent& note : list.notes) {
        reference.push_back({note.onset, note.duration,
                             referenceFrequency(note.note, rules.temperament.offsets, rules.highSharp, rules.pitchStandard),
                             note.channel});
    }
    return referenceChannels(reference, list.channelCount, samples, seed, nullptr, referenceSoundOf(sound));
}

// Frame i's sample of the channel, from the file's bytes.
std::int16_t sampleAt(const std::string& wav, int channelCount, std::uint64_t i, int channel) {
    std::int16_t sample = 0;
    std::memcpy(&sample, wav.data() + 44 + (i * static_cast<std::uint64_t>(channelCount) + static_cast<std::uint64_t>(channel)) * 2, 2);
    return sample;
}

// Each sample of a tone of partials within 1 of the reference for every note sounding there, its
// release after its written end included.
bool withinOnePerNote(const std::string& wav, const std::vector<std::vector<std::int16_t>>& expected,
                      const NoteList& list, const SoundSettings& sound) {
    const int rate = sound.sampleRate;
    const std::uint64_t release = referenceReleaseSamples(referenceSoundOf(sound));
    for (int channel = 0; channel < list.channelCount; ++channel) {
        const auto& reference = expected[static_cast<std::size_t>(channel)];
        std::vector<std::int64_t> sounding(reference.size());
        for (const NoteEvent& note : list.notes) {
            if (note.channel != channel) continue;
            const std::uint64_t first = std::uint64_t{note.onset} * static_cast<std::uint64_t>(rate) / 1000;
            const std::uint64_t n = std::uint64_t{note.duration} * static_cast<std::uint64_t>(rate) / 1000;
            const std::uint64_t end = n == 0 ? first : first + n + release;
            for (std::uint64_t k = first; k < end && k < sounding.size(); ++k) ++sounding[k];
        }
        for (std::uint64_t i = 0; i < reference.size(); ++i) {
            if (std::abs(sampleAt(wav, list.channelCount, i, channel) - reference[i]) > sounding[i]) return false;
        }
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool quiet = std::freopen("/dev/null", "w", stdout) != nullptr;
    require(quiet);
    const FuzzInput input = splitFuzzInput(data, size);
    std::vector<const char*> argv{"velkaresonyth"};
    for (const std::string& word : input.words) argv.push_back(word.c_str());
    CommandLine line;
    OptionError error;
    if (readCommandLine(static_cast<int>(argv.size()), argv.data(), line, error) != 0) return 0;
    const Settings& settings = line.settings;
    // The gain stays full: the reference knows none.
    const SoundSettings sound{settings.sampleRate, settings.tone};
    std::string noteText = input.noteText;
    std::FILE* notes = fmemopen(noteText.data(), noteText.size(), "r");
    const NoteList list = readNoteList(notes, settings.tempo, settings.noteCapacity).list;
    std::fclose(notes);
    if (!hasSoundingLength(list)) return 0;

    const PieceSize pieceSamples = pieceSize(list, sound);
    if (pieceSamples.samples > MaxSamples) return 0;
    const PitchRules rules = pitchRulesOf(settings);
    Rendering rendering;
    require(prepareRendering(pieceSamples, rendering) == 0);
    PrintHeader(settings.pitchStandard);
    PrintSummary(settings, list.endTime);
    const std::vector<PlacedTone> tones = placeTones(list, rules, rendering.size.samples, sound);
    PrintNoteTableHeader();
    for (std::size_t i = 0; i < tones.size(); ++i) PrintNoteLine(list.notes[i], tones[i]);

    const auto seed = static_cast<unsigned>(std::time(nullptr));
    NoiseStream noise = seedNoiseDraws(seed);
    std::string wav;
    std::uint64_t done = 0;
    const WavRendering written = renderWav(
        rendering, tones, sound, noise,
        [&wav](const void* bytes, std::size_t count) {
            wav.append(static_cast<const char*>(bytes), count);
            return true;
        },
        [&done](std::uint64_t frames) { done = frames; });
    require(written.written && done == pieceSamples.samples);

    const std::uint64_t samples = list.endTime * static_cast<std::uint64_t>(sound.sampleRate) / 1000 +
                                  referenceReleaseSamples(referenceSoundOf(sound));
    const auto expected = referenceOf(list, rules, samples, seed, sound);
    const std::string expectedBytes = referenceWavBytes(expected, sound.sampleRate);
    require(expectedBytes.size() == wav.size());
    if (sound.tone == Tone::Sine) {
        require(expectedBytes == wav);
    } else {
        require(expectedBytes.compare(0, 44, wav, 0, 44) == 0);
        require(withinOnePerNote(wav, expected, list, sound));
    }
    return 0;
}

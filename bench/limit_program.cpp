// The least work that a sine piece's bytes need, as a program to time beside the synthesiser:
// the note list read and placed, each distinct sine value the formula truncates computed once with
// the C library's sin (the values a frequency's notes share before their release, and every
// note's release), the floor's draws, and a file of the same size written, synced and renamed
// into place. It writes the floor's noise, not the piece: what it saves is the summing.
//
// usage: velkaresonyth_limit NOTE_LIST OUTPUT [RATE]
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "notes/note_list.h"
#include "synth/envelope.h"
#include "synth/noise.h"
#include "synth/placement.h"
#include "synth/render.h"
#include "wav/wav_writer.h"

namespace {

// Every value of the formula that the bytes need once: per frequency, up to the longest of its
// notes' values before the release, and per note its release.
double sineValues(const std::vector<PlacedTone>& tones) {
    std::map<std::pair<double, std::uint32_t>, std::uint64_t> shared;
    double sum = 0.0;
    for (const PlacedTone& tone : tones) {
        const double step = stepOf(tone);
        const Envelope envelope{tone.n, periodOf(tone)};
        std::uint64_t& longest = shared[{step, periodOf(tone)}];
        longest = std::max(longest, envelope.valuesBeforeRelease());
        for (std::uint64_t k = envelope.releaseStart(); k < tone.n; ++k) sum += std::sin(step * static_cast<double>(k));
    }
    for (const auto& [key, longest] : shared) {
        for (std::uint64_t k = 0; k < longest; ++k) sum += std::sin(key.first * static_cast<double>(k));
    }
    return sum;
}

bool writeAll(int fd, const void* bytes, std::size_t size) {
    const auto* at = static_cast<const char*>(bytes);
    while (size > 0) {
        const ssize_t written = ::write(fd, at, size);
        if (written <= 0) return false;
        at += written;
        size -= static_cast<std::size_t>(written);
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s NOTE_LIST OUTPUT [RATE]\n", argv[0]);
        return 2;
    }
    std::FILE* input = std::fopen(argv[1], "r");
    if (input == nullptr) return 1;
    const NoteReading reading = readNoteList(input, 1.0f, LargestNoteCapacity);
    std::fclose(input);
    SoundSettings sound;
    if (argc > 3) sound.sampleRate = std::atoi(argv[3]);
    const PieceSize size = pieceSize(reading.list, sound);
    const std::vector<PlacedTone> tones = placeTones(reading.list, PitchRules{}, size.samples, sound);
    const double sum = sineValues(tones);

    const std::string temporary = std::string(argv[2]) + ".limit";
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0) return 1;
    std::vector<char> buffer;
    const ByteSink sink = [&](const void* bytes, std::size_t count) {
        buffer.insert(buffer.end(), static_cast<const char*>(bytes), static_cast<const char*>(bytes) + count);
        if (buffer.size() < (std::size_t{1} << 18)) return true;
        const bool written = writeAll(fd, buffer.data(), buffer.size());
        buffer.clear();
        return written;
    };
    bool written = writeWavHeader(sink, sound.sampleRate, size.channelCount, 16,
                                  static_cast<std::uint32_t>(size.samples * static_cast<std::uint64_t>(size.channelCount) * 2));
    std::vector<NoiseStream> noise;
    for (int c = 0; c < size.channelCount; ++c) noise.push_back(noiseDrawsAhead(seedNoiseDraws(1), size.samples * c));
    constexpr std::size_t Block = 4096;
    std::vector<int> draws(Block);
    std::vector<std::vector<std::int16_t>> samples(static_cast<std::size_t>(size.channelCount), std::vector<std::int16_t>(Block));
    std::vector<const std::int16_t*> frames;
    for (const auto& channel : samples) frames.push_back(channel.data());
    for (std::uint64_t start = 0; start < size.samples && written; start += Block) {
        const auto count = static_cast<std::size_t>(std::min<std::uint64_t>(Block, size.samples - start));
        for (std::size_t c = 0; c < samples.size(); ++c) {
            drawNoise(noise[c], draws.data(), count);
            for (std::size_t j = 0; j < count; ++j) samples[c][j] = static_cast<std::int16_t>(draws[j] % 5 - 2);
        }
        written = writeFrames(sink, size.channelCount, count, frames.data());
    }
    written = written && writeAll(fd, buffer.data(), buffer.size()) && ::fsync(fd) == 0;
    written = ::close(fd) == 0 && written && std::rename(temporary.c_str(), argv[2]) == 0;
    std::printf("%.17g\n", sum);  // the values are used
    return written ? 0 : 1;
}

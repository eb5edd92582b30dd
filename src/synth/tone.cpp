// Rendering the notes: each one an enveloped sine tone added into its channel buffer.
#include "velkaresonyth.h"

namespace {

std::uint32_t periodInSamples(double frequency) {
    if (!(frequency > 0.0) || !std::isfinite(frequency)) return 0;
    return truncateToUint32(4000.0 / frequency);
}

double centsOf(float noteValue) {
    if (noteValue < 128.0f) return tune(truncateToInt32(noteValue));
    return static_cast<double>(noteValue);
}

}  // namespace

//  gain  A |     ______________
//          |    /              \        attack 8P, sustain, release 4P;
//        0 |___/________________\___    every range clipped to the note's n samples
void generateSineWave(std::int16_t* target, std::uint32_t sampleCount, double frequency,
                      double amplitude) {
    const double step = (frequency * 6.283185307179586) * 0.00025;  // radians per sample
    const std::uint32_t P = periodInSamples(frequency);
    const std::uint64_t n = sampleCount;
    const std::uint64_t attackEnd = std::min<std::uint64_t>(8ull * P, n);
    const std::uint64_t releaseStart = n >= 4ull * P ? n - 4ull * P : 0;
    const auto add = [&](std::uint64_t k, double gain) {
        addWrapped16(target[k], truncateToInt32(gain * std::sin(step * static_cast<double>(k))));
    };
    for (std::uint64_t k = 0; k < attackEnd; ++k) {
        add(k, (amplitude / 8.0) * (static_cast<double>(k + 1) / P));
    }
    for (std::uint64_t k = 8ull * P; k < releaseStart; ++k) {
        add(k, amplitude);
    }
    for (std::uint64_t k = releaseStart; k < n; ++k) {
        add(k, amplitude * (static_cast<double>(n - k) / (P * 4.0)));
    }
    std::printf("%4.2f Hz  (λ ≈%4d)\n", frequency, static_cast<int>(P));
}

void renderNotes(const NoteList& noteList, ChannelTable& channels) {
    for (std::int32_t i = 0; i < noteList.count; ++i) {
        const NoteEvent& note = noteList.notes[static_cast<std::size_t>(i)];
        const double cents = centsOf(note.note);
        const double frequency = f(cents);
        ChannelBuffer& buffer = channels[static_cast<std::size_t>(note.channel)];
        const std::uint64_t sampleOffset = std::min<std::uint64_t>(note.onset * 4ull, buffer.size());
        const std::uint64_t samplesLeft = buffer.size() - sampleOffset;
        const auto sampleCount = static_cast<std::uint32_t>(std::min<std::uint64_t>(note.duration * 4ull, samplesLeft));
        PrintNoteColumns(note, cents);
        generateSineWave(buffer.data() + sampleOffset, sampleCount, frequency, NoteAmplitude);
    }
}

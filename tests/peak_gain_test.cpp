// The gain found from a piece's own loudest sample: rendered at it, no sample passes the level and
// the loudest reaches it.
#include <random>
#include <string>

#include "render_support.h"
#include "synth/peak_gain.h"

namespace {

struct Found {
    double gain;
    int loudest;  // of the piece rendered at that gain
    std::uint64_t clipped;
};

Found renderedAtPeakGain(const std::string& text, const SoundSettings& sound, unsigned seed, std::int64_t level) {
    const NoteReading reading = readNoteText(text);
    PitchRules rules;
    selectTuning(sound.tone == Tone::Organ ? 1 : 8, 0, rules.temperament);
    Rendering rendering;
    EXPECT_EQ(prepareRendering(pieceSize(reading.list, sound), rendering), 0);
    const std::vector<PlacedTone> tones = placeTones(reading.list, rules, rendering.size.samples, sound);
    Found found{gainForPeak(tones, rendering, sound, seed, level), 0, 0};
    SoundSettings atGain = sound;
    atGain.gain = found.gain;
    const RenderedPiece piece = renderedPiece(reading.list, rules, seed, atGain);
    for (const auto& channel : piece.channels) {
        for (const std::int16_t s : channel) found.loudest = std::max(found.loudest, std::abs(static_cast<int>(s)));
    }
    for (const std::uint64_t c : piece.clipped) found.clipped += c;
    return found;
}

TEST(PeakGain, TheLoudestSampleReachesTheLevel) {
    const std::string chord = "0 60 2000\n0 64 2000\n0 67 2000\n0 72 2000\n0 76 2000\n0 79 2000\n";
    struct Case {
        const char* what;
        std::string notes;
        SoundSettings sound;
        std::int64_t level;
    };
    const Case cases[] = {
        {"six sines at 4000", chord, {}, 29203},
        {"six organ notes at 44100", chord, {44100, Tone::Organ}, 29203},
        {"quieter", chord, {44100, Tone::Organ}, 3276},
        {"a harpsichord chord in two channels",
         "0 48 3000\n0 52 3000\n0 55 3000\n0 -43 3000\n0 -55 3000\n500 64 2500\n500 -67 2500\n500 72 2500\n",
         {22050, Tone::Harpsichord}, 29203},
        // A held chord in just intonation repeats its loudest moments every period, thousands of times.
        {"a long held chord", "0 60 30000\n0 64 30000\n0 67 30000\n0 72 30000\n", {16000, Tone::Organ}, 29203},
        // Released inside their attacks, short notes reach nearly twice their amplitude.
        {"short notes", "0 69 20\n5 69 20\n10 76 20\n", {8000, Tone::Sine}, 20000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Found found = renderedAtPeakGain(c.notes, c.sound, 3, c.level);
        EXPECT_LT(found.gain, MaxPeakGain);
        EXPECT_EQ(found.loudest, c.level);
        EXPECT_EQ(found.clipped, 0u);
    }
}

TEST(PeakGain, AQuietPieceStaysBelowWithNotesAtTheirLargest) {
    // An organ note peaks below its amplitude: at 32767 it stays short of full scale.
    const Found found = renderedAtPeakGain("0 60 1000\n", {44100, Tone::Organ}, 1, 32767);
    EXPECT_EQ(found.gain, MaxPeakGain);
    EXPECT_LT(found.loudest, 32767);
    EXPECT_GT(found.loudest, 16384);
}

// Pieces of many overlapping notes in both channels, in every tone: no sample passes the level
// and the loudest reaches it.
TEST(PeakGain, DensePiecesReachTheLevelAndNoSamplePassesIt) {
    std::mt19937 random(20240611);
    for (int piece = 0; piece < 12; ++piece) {
        std::string notes;
        std::uniform_int_distribution<int> note(36, 84), onset(0, 3000), length(30, 3000), side(0, 3);
        for (int i = 0; i < 40; ++i) {
            notes += std::to_string(onset(random)) + " " + std::to_string(side(random) == 0 ? -note(random) : note(random)) +
                     " " + std::to_string(length(random)) + "\n";
        }
        const Tone tones[] = {Tone::Sine, Tone::Organ, Tone::Harpsichord};
        const SoundSettings sound{piece % 2 == 0 ? 8000 : 16000, tones[piece % 3]};
        SCOPED_TRACE(notes);
        const Found found = renderedAtPeakGain(notes, sound, static_cast<unsigned>(piece), 29203);
        EXPECT_LE(found.loudest, 29203);
        EXPECT_GE(found.loudest, 29203 - 1);
        EXPECT_EQ(found.clipped, 0u);
    }
}

}  // namespace

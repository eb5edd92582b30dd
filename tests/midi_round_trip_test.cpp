// Each committed Scala file, converted and read back by the synthesiser, sounds its own temperament.
#include <cmath>
#include <fstream>
#include <sstream>

#include "midi_conversion.h"
#include "scala/scala.h"
#include "test_support.h"
#include "tuning/pitch.h"

namespace {

constexpr double ToleranceCents = 0.01;

// docs/scl/ names a file after the temperament, "(" turned into "-" and ")" left out.
std::string scalePath(const char* temperament) {
    std::string stem;
    for (const char* c = temperament; *c != '\0'; ++c) {
        if (*c != ')') stem += *c == '(' ? '-' : *c;
    }
    return std::string(VELKARESONYTH_SOURCE_DIR) + "/docs/scl/" + stem + ".scl";
}

// Keys 0 to 127 one after another, 10 ms each: key k starts at 10·k ms. Channel 2 goes right.
Bytes everyKey(int channel) {
    Bytes events = tempo(0, 100000);  // 480 ticks of 100 ms
    for (int key = 0; key < 128; ++key) events = events + on(0, channel, key) + off(48, channel, key);
    return track(events + endOfTrack());
}

Retuning defaultRetuning(const std::string& path) {
    Scale scale;
    ScalaError error;
    Retuning retuning;
    EXPECT_EQ(readScale(readFileBytes(path), scale, error), 0) << path << ":" << error.line;
    EXPECT_EQ(prepareRetuning(scale, KeyboardMap{}, retuning, error), 0);
    return retuning;
}

double centsBetween(double hzA, double hzB) { return 1200.0 * std::log2(hzA / hzB); }

TEST(ScalaRoundTrip, EveryCommittedScaleSoundsLikeItsTemperamentInC) {
    for (int row = 0; row < static_cast<int>(Tunings.size()); ++row) {
        SCOPED_TRACE(Tunings[static_cast<std::size_t>(row)].name);
        Temperament temperament;
        ASSERT_EQ(selectTuning(row, 0, temperament), row);
        const Retuning retuning = defaultRetuning(scalePath(Tunings[static_cast<std::size_t>(row)].name));
        Selection selection;
        selection.retuning = &retuning;
        const Conversion converted = convert(header(0, 1, 480) + everyKey(0), selection);
        const NoteList list = readNoteText(converted.noteList).list;
        ASSERT_EQ(list.notes.size(), 126u);  // keys 0 and 1 lie below 128 cents
        double largest = 0.0;
        for (const NoteEvent& note : list.notes) {
            const int key = static_cast<int>(note.onset / 10);
            const double difference =
                std::fabs(centsBetween(f(note.note, 440.0f), f(tune(key, temperament, 0.0f), 440.0f)));
            EXPECT_LT(difference, ToleranceCents) << "key " << key;
            largest = std::max(largest, difference);
        }
        std::printf("%-24s 126 keys, largest difference %.6f cents\n", Tunings[static_cast<std::size_t>(row)].name,
                    largest);
    }
}

// The note list without a scale, with every note number turned into its cents; keys 0 and 1 drop out.
std::string asEqualCents(const std::string& noteList) {
    std::istringstream in(noteList);
    std::string text;
    std::array<char, 64> line{};
    for (long onset = 0, key = 0, duration = 0; in >> onset >> key >> duration;) {
        if (std::labs(key) < 2) continue;
        std::snprintf(line.data(), line.size(), "%ld %.3f %ld\n", onset, 100.0 * static_cast<double>(key), duration);
        text += line.data();
    }
    return text;
}

TEST(ScalaRoundTrip, TwelveToneEqualGivesTheSameNotesAsNoScale) {
    const Bytes file = header(1, 2, 480) + everyKey(0) + everyKey(1);
    Selection plain;
    plain.rightChannels = 0x0002;
    const Conversion withoutScale = convert(file, plain);
    const Retuning retuning = defaultRetuning(scalePath("Equal-Temperament"));
    Selection retuned = plain;
    retuned.retuning = &retuning;
    const Conversion withScale = convert(file, retuned);
    ASSERT_EQ(withoutScale.selected.notes.size(), 256u);
    EXPECT_EQ(withScale.noteList, asEqualCents(withoutScale.noteList));
}

}  // namespace

// Argument words and the settings they leave, one word after another.
#include <vector>

#include "test_support.h"

namespace {

struct Settings {
    float pitchStandard = 440.0f;
    float highSharp = 0.0f;
    int referencePitch = 0;
    float tempo = 1.0f;
    int musicalTuning = 0;
};

struct WordsCase {
    std::vector<const char*> words;
    Settings expected;
};

class ArgumentWords : public FreshSettings {};

TEST_F(ArgumentWords, WordsLeaveTheirSettings) {
    const WordsCase cases[] = {
        {{"440"}, {440.0f}},
        {{"220"}, {220.0f}},
        {{"880"}, {880.0f}},
        {{"219.99"}, {}},
        {{"880.01"}, {}},
        {{"442.1"}, {442.1f}},
        {{"-2.5"}, {440.0f, -2.5f}},
        {{"9.99"}, {440.0f, 9.99f}},
        {{"10"}, {}},
        {{"-10"}, {}},
        {{"0"}, {}},
        {{"1e2"}, {}},
        {{"2.2e2"}, {220.0f}},
        {{"0x1B8"}, {440.0f}},
        {{"5"}, {440.0f, 5.0f}},
        {{"3", ""}, {440.0f, 0.0f}},
        {{" 440"}, {440.0f}},
        {{"440 "}, {}},
        {{"440Hz"}, {}},
        {{"nan"}, {}},
        {{"inf"}, {}},
        {{"-inf"}, {}},
        {{"Ab"}, {440.0f, 0.0f, 8}},
        {{"bb"}, {440.0f, 0.0f, 10}},
        {{"b"}, {440.0f, 0.0f, 11}},
        {{"BB"}, {440.0f, 0.0f, 11}},
        {{"E#"}, {440.0f, 0.0f, 5}},
        {{"B#"}, {440.0f, 0.0f, 0}},
        {{"Cb"}, {440.0f, 0.0f, 11}},
        {{"G#"}, {440.0f, 0.0f, 8}},
        {{"Bach"}, {440.0f, 0.0f, 11}},
        {{"3/4"}, {440.0f, 0.0f, 0, 0.75f}},
        {{"1/3"}, {440.0f, 0.0f, 0, static_cast<float>(1.0 / 3.0)}},
        {{"9/1"}, {440.0f, 0.0f, 0, 9.0f}},
        {{"1/9"}, {440.0f, 0.0f, 0, static_cast<float>(1.0 / 9.0)}},
        {{"3/45"}, {440.0f, 0.0f, 0, 0.75f}},
        {{"0/1"}, {}},
        {{"1/0"}, {}},
        {{"12/3"}, {}},
        {{"3:4"}, {}},
        {{"+3/4"}, {}},
        {{"J"}, {440.0f, 0.0f, 0, 1.0f, 1}},
        {{"j"}, {440.0f, 0.0f, 0, 1.0f, 1}},
        {{"Jazz"}, {440.0f, 0.0f, 0, 1.0f, 1}},
        {{"P"}, {440.0f, 0.0f, 0, 1.0f, 2}},
        {{"p1"}, {440.0f, 0.0f, 0, 1.0f, 3}},
        {{"P2"}, {440.0f, 0.0f, 0, 1.0f, 4}},
        {{"P12"}, {440.0f, 0.0f, 0, 1.0f, 3}},
        {{"M"}, {440.0f, 0.0f, 0, 1.0f, 5}},
        {{"m2"}, {440.0f, 0.0f, 0, 1.0f, 7}},
        {{"W"}, {440.0f, 0.0f, 0, 1.0f, 8}},
        {{"W3"}, {440.0f, 0.0f, 0, 1.0f, 11}},
        {{"M1", "P3"}, {440.0f, 0.0f, 0, 1.0f, 6}},
        {{"W2", "W4"}, {440.0f, 0.0f, 0, 1.0f, 10}},
        {{"Werckmeister"}, {}},
        {{"Equal"}, {440.0f, 0.0f, 4}},
        {{"440", "442"}, {442.0f}},
        {{"Eb", "W"}, {440.0f, 0.0f, 3, 1.0f, 8}},
        {{"W", "Eb"}, {440.0f, 0.0f, 3, 1.0f, 8}},
        {{"J", "P"}, {440.0f, 0.0f, 0, 1.0f, 2}},
        {{"G", "J", "A"}, {440.0f, 0.0f, 9, 1.0f, 1}},
        {{"2/1", "1/2"}, {440.0f, 0.0f, 0, 0.5f}},
        {{"\xC3\xA9", "#", "-", "+", "Z", "0"}, {}},
    };
    for (const WordsCase& c : cases) {
        std::string trace;
        for (const char* word : c.words) trace += std::string("[") + word + "] ";
        SCOPED_TRACE(trace);
        resetSettings();
        for (const char* word : c.words) applyArgumentWord(word);
        EXPECT_EQ(PitchStandard, c.expected.pitchStandard);
        EXPECT_EQ(HighSharp, c.expected.highSharp);
        EXPECT_EQ(ReferencePitch, c.expected.referencePitch);
        EXPECT_EQ(Tempo, c.expected.tempo);
        EXPECT_EQ(MusicalTuning, c.expected.musicalTuning);
        const auto active = Tuning;
        selectTuning(c.expected.musicalTuning, c.expected.referencePitch);
        EXPECT_EQ(active, Tuning) << "the table belongs to the last temperament and key";
    }
}

TEST_F(ArgumentWords, ExactSinglePrecisionValues) {
    applyArgumentWord("9.99");
    EXPECT_EQ(static_cast<double>(HighSharp), 9.989999771118164);
    applyArgumentWord("1/3");
    EXPECT_EQ(static_cast<double>(Tempo), 0.3333333432674408);
    applyArgumentWord("1/9");
    EXPECT_EQ(static_cast<double>(Tempo), 0.1111111119389534);
}

TEST_F(ArgumentWords, KeyBeforeTemperamentRebuildsTheTable) {
    applyArgumentWord("D");
    applyArgumentWord("J");
    EXPECT_NEAR(Tuning[2], -1.955, 5e-4);
    applyArgumentWord("P3");  // an unknown second character rebuilds the same table
    EXPECT_EQ(MusicalTuning, 1);
    EXPECT_NEAR(Tuning[2], -1.955, 5e-4);
}

}  // namespace

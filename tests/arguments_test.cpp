// Argument words and the settings they leave, one word after another.
#include <vector>

#include "app/arguments.h"
#include "test_support.h"

namespace {

// The defaults are what a word that sets nothing leaves, so an empty pair of braces in the table
// below expects no change. The table fills the fields by position: {440.0f, 0.0f, 8} means key 8.
// A field added anywhere but at the end would shift the meaning of the rows.
struct Expected {
    float pitchStandard = 440.0f;
    float highSharp = 0.0f;
    int referencePitch = 0;
    float tempo = 1.0f;
    int temperament = 0;
};

// The words are applied in the order listed, so a later one can replace what an earlier one set.
struct WordsCase {
    std::vector<const char*> words;
    Expected expected;
};

// Starts from fresh settings on each call, so nothing carries over from one case to the next.
Settings settingsAfter(const std::vector<const char*>& words) {
    Settings settings;
    for (const char* word : words) applyArgumentWord(word, settings);
    return settings;
}

TEST(ArgumentWords, WordsLeaveTheirSettings) {
    // The numeric rows probe the edges of the two ranges. 220 and 880 are still pitch standards,
    // while 10 and -10 are no longer stretches; "1e2" is 100, which lies between the ranges and
    // sets nothing. "0x1B8" is 256 + 176 + 8 = 440. The pair "3", "" shows that an empty word sets
    // the stretch back to 0, which a lone "0" could not show, as 0 is the default. Among the keys,
    // "B#" wraps round to 0 and "Cb" to 11, and "bb" is B flat (10) where "BB" is B (11).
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
        // The brackets make blanks visible in a failure: "440 " is traced as [440 ].
        std::string trace;
        for (const char* word : c.words) trace += std::string("[") + word + "] ";
        SCOPED_TRACE(trace);
        const Settings settings = settingsAfter(c.words);
        // The floats are compared exactly, so a parsed 442.1 must be the very float that the
        // literal 442.1f gives.
        EXPECT_EQ(settings.pitchStandard, c.expected.pitchStandard);
        EXPECT_EQ(settings.highSharp, c.expected.highSharp);
        EXPECT_EQ(settings.referencePitch, c.expected.referencePitch);
        EXPECT_EQ(settings.tempo, c.expected.tempo);
        EXPECT_EQ(settings.temperament, c.expected.temperament);
    }
}

// Widening a float to double is exact, so these figures pin down the stored float itself: 9.99 is
// held as 9.989999771118164.
TEST(ArgumentWords, ExactSinglePrecisionValues) {
    EXPECT_EQ(static_cast<double>(settingsAfter({"9.99"}).highSharp), 9.989999771118164);
    EXPECT_EQ(static_cast<double>(settingsAfter({"1/3"}).tempo), 0.3333333432674408);
    EXPECT_EQ(static_cast<double>(settingsAfter({"1/9"}).tempo), 0.1111111119389534);
}

// The offsets in force belong to the last temperament and the last key, whatever their order.
TEST(ArgumentWords, TemperamentLaidOnTheLastKey) {
    // "P3" sets nothing, so J (row 1) stays in force on the key D. By selectTuning's rule pitch
    // class 2 takes degree (2 - 0 - 2) mod 12 = 0, whose offset is 0. A takes degree 7, at 1.955,
    // and subtracting that to bring A to 0 leaves -1.955 on D.
    const PitchRules keyFirst = pitchRulesOf(settingsAfter({"D", "J", "P3"}));
    EXPECT_EQ(keyFirst.temperament.row, 1);
    EXPECT_NEAR(keyFirst.temperament.offsets[2], -1.955, 5e-4);
    // Here the key comes after the temperament and G is replaced by D; the twelve offsets must
    // still be equal to the last bit.
    EXPECT_EQ(pitchRulesOf(settingsAfter({"J", "G", "D"})).temperament.offsets, keyFirst.temperament.offsets);
}

}  // namespace

namespace {

struct DescriptionCase {
    const char* word;
    std::string description;  // empty for a word in one of its exact forms
};

// The three shared texts are joined straight onto the quoted word or onto a sentence, so each
// begins with the blank or semicolon that the joint needs.
const std::string NotARange =
    " is outside both ranges and was ignored: a pitch standard is 220 to 880 Hz, an octave stretch strictly between "
    "-10 and 10 cents per octave";
const std::string KeyForm = "; a key is a letter A to G, alone or followed by b or #";
const std::string Codes = " sets nothing; the temperament codes are J, P, P1, P2, M, M1, M2, W, W1, W2 and W3";

// What is said of a word: nothing for the exact forms, else what was done with it.
TEST(ArgumentDescriptions, SayWhatWasDoneWithWordsNotInTheirForms) {
    // A word can be read and still earn a hint: "Equal" counts as the key E, but its first four
    // letters match "equa" among the spelled names of Tunings, so that row's hint follows.
    // "Meantone" finds Pietro Aaron's row through "mean" in the same way. Trailing characters
    // decide between two messages: "3/45" begins with a whole tempo and is read as 3/4, while
    // "12/3" does not and sets nothing. In the last row the bytes 0x01 and 0xFF must come back
    // written as \x01 and \xff.
    const DescriptionCase cases[] = {
        {"440", ""}, {"220", ""}, {"880", ""}, {"-9.99", ""}, {"9.99", ""}, {"5", ""}, {"0x1B8", ""}, {" 440", ""},
        {"2.2e2", ""}, {"Ab", ""}, {"bb", ""}, {"b", ""}, {"E#", ""}, {"g", ""}, {"3/4", ""}, {"9/1", ""},
        {"J", ""}, {"j", ""}, {"P", ""}, {"p1", ""}, {"P2", ""}, {"M", ""}, {"m1", ""}, {"M2", ""}, {"W", ""},
        {"w1", ""}, {"W2", ""}, {"W3", ""},
        {"219.99", "\"219.99\"" + NotARange},
        {"880.01", "\"880.01\"" + NotARange},
        {"10", "\"10\"" + NotARange},
        {"-10", "\"-10\"" + NotARange},
        {"1e2", "\"1e2\"" + NotARange},
        {"nan", "\"nan\"" + NotARange},
        {"-inf", "\"-inf\"" + NotARange},
        {"", "an empty word was read as the number 0, an octave stretch of 0"},
        {"415Hz", "\"415Hz\" is not a number and was ignored; a number must be the whole word, such as \"415\""},
        {"440 ", "\"440 \" is not a number and was ignored; a number must be the whole word, such as \"440\""},
        {"BB", "\"BB\" was read as the key B" + KeyForm},
        {"Bach", "\"Bach\" was read as the key B" + KeyForm},
        {"Cb7", "\"Cb7\" was read as the key Cb" + KeyForm},
        {"f#m", "\"f#m\" was read as the key F#" + KeyForm},
        {"Equal", "\"Equal\" was read as the key E" + KeyForm +
                      "; equal temperament is the default: give no temperament word"},
        {"Aaron", "\"Aaron\" was read as the key A" + KeyForm + "; Pietro Aaron's meantone is M"},
        {"3/45", "\"3/45\" was read as the tempo 3/4; a tempo is a digit 1 to 9, \"/\" and a digit 1 to 9"},
        {"12/3", "\"12/3\" sets nothing; a tempo is a digit 1 to 9, \"/\" and a digit 1 to 9, such as 3/4"},
        {"3:4", "\"3:4\" sets nothing; a tempo is a digit 1 to 9, \"/\" and a digit 1 to 9, such as 3/4"},
        {"1/0", "\"1/0\" sets nothing; a tempo is a digit 1 to 9, \"/\" and a digit 1 to 9, such as 3/4"},
        {"Jazz", "\"Jazz\" was read as the temperament J, Just-Intonation"},
        {"J2", "\"J2\" was read as the temperament J, Just-Intonation"},
        {"P12", "\"P12\" was read as the temperament P1, Boulliau(1373)"},
        {"m2x", "\"m2x\" was read as the temperament M2, GottfriedKeller(1707)"},
        {"W3b", "\"W3b\" was read as the temperament W3, KirnbergerIII(1808)"},
        {"P3", "\"P3\"" + Codes},
        {"W4", "\"W4\"" + Codes},
        {"Werckmeister", "\"Werckmeister\"" + Codes + "; Werckmeister III is W"},
        {"Pythagorean", "\"Pythagorean\"" + Codes + "; Pythagorean tuning is P"},
        {"Meantone", "\"Meantone\"" + Codes + "; Pietro Aaron's meantone is M"},
        {"Kirnberger", "\"Kirnberger\" sets nothing; a word is a number, a key, a tempo or a temperament code "
                       "(velkaresonyth --help lists them); Kirnberger III is W3"},
        {"--help", "\"--help\" sets nothing: it is taken only as the one word after the program's name"},
        {"-h", "\"-h\" sets nothing: it is taken only as the one word after the program's name"},
        {"x\x01\xff", "\"x\\x01\\xff\" sets nothing; a word is a number, a key, a tempo or a temperament code "
                      "(velkaresonyth --help lists them)"},
    };
    for (const DescriptionCase& c : cases) {
        SCOPED_TRACE(c.word);
        // The whole text is compared, so an exact form fails as soon as anything at all is said of
        // it.
        EXPECT_EQ(describeArgumentWord(c.word), c.description);
    }
}

}  // namespace

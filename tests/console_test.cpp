// Banner layout, settings summary and the start of each note's line.
#include <vector>

#include "app/arguments.h"
#include "app/console.h"
#include "test_support.h"

namespace {

// Terminal columns of a line: every character here is one column wide.
std::size_t columnsOf(const std::string& line) {
    std::size_t columns = 0;
    // UTF-8 continuation bytes have 10 as their top two bits, so masking with 0xC0 gives 0x80 and
    // they add nothing. "A₄" is four bytes, one for the letter and three for the subscript, and
    // counts as 2.
    for (unsigned char c : line) columns += (c & 0xC0) != 0x80;
    return columns;
}

TEST(Banner, EightyColumns) {
    const std::string text = printed([] { PrintBanner(80, 440.0f); });
    EXPECT_EQ(text, Banner80);
}

TEST(Banner, LineWidthsByTerminalWidth) {
    struct Case {
        int columns;
        std::array<std::size_t, 3> widths;
    };
    // Each line stops one column short of the terminal, 80 giving 79, except at 50 columns: there
    // the middle line keeps 71 and runs past the edge.
    const Case cases[] = {{80, {79, 79, 79}}, {62, {61, 61, 61}}, {50, {49, 71, 49}}, {120, {119, 119, 119}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.columns);
        // The leading ClearScreen text is cut off first, or its bytes would be counted as columns
        // of the first line.
        const std::string text = printed([&] { PrintBanner(c.columns, 440.0f); }).substr(ClearScreen.size());
        const auto lines = linesOf(text);
        // Fatal on a mismatch, because the loop below indexes three lines.
        ASSERT_EQ(lines.size(), 3u);
        for (std::size_t i = 0; i < 3; ++i) EXPECT_EQ(columnsOf(lines[i]), c.widths[i]) << "line " << i;
    }
}

TEST(Banner, PitchStandardWithTwoDecimals) {
    EXPECT_NE(printed([] { PrintBanner(80, 442.5f); }).find("A₄ 442.50 Hz"), std::string::npos);
}

TEST(Banner, WithoutATerminalLaysOutForEightyColumns) {
    // The test's standard output is captured into a file, so the size query fails.
    int columns = 0;
    const std::string text = printed([&] { columns = PrintHeader(440.0f); });
    EXPECT_EQ(columns, 80);
    EXPECT_EQ(text, printed([] { PrintBanner(80, 440.0f); }));
}

struct SummaryCase {
    std::vector<const char*> words;
    const char* text;
};

TEST(Summary, EveryBranch) {
    // The tempo word is a ratio of durations: 3/4 prints 4/3 = 1.333x faster, 2/1 prints 2.000x
    // slower, and 3/3 prints no tempo line. A sharpening of -0.0 counts as none, yet 0.04 still
    // gets its text although it rounds to +0.0. "cent" is singular up to a magnitude of 1.0, on
    // either side of zero, and plural from 1.5 in these cases.
    const SummaryCase cases[] = {
        {{}, " Sampling    4000 Hz\n Duration    1875 ms    Equal-Temperament\n"},
        {{"Eb", "W", "-2.5", "3/4"},
         " Sampling    4000 Hz    High Sharp -2.5 cents/octave\n Duration    1875 ms    Reference Pitch 03\n"
         " Tempo 1.333x faster    WerckmeisterIII(1691)\n"},
        {{"J", "0.5", "2/1"},
         " Sampling    4000 Hz    High Sharp +0.5 cent/octave\n Duration    1875 ms    Just-Intonation\n"
         " Tempo 2.000x slower\n\n"},
        {{"Ab", "1.0"}, " Sampling    4000 Hz    High Sharp +1.0 cent/octave\n Duration    1875 ms    Reference Pitch 08\n"},
        {{"-1.5"}, " Sampling    4000 Hz    High Sharp -1.5 cents/octave\n Duration    1875 ms    Equal-Temperament\n"},
        {{"0.04"}, " Sampling    4000 Hz    High Sharp +0.0 cent/octave\n Duration    1875 ms    Equal-Temperament\n"},
        {{"-1.0"}, " Sampling    4000 Hz    High Sharp -1.0 cent/octave\n Duration    1875 ms    Equal-Temperament\n"},
        {{"9.99"}, " Sampling    4000 Hz    High Sharp +10.0 cents/octave\n Duration    1875 ms    Equal-Temperament\n"},
        {{"-0.0"}, " Sampling    4000 Hz\n Duration    1875 ms    Equal-Temperament\n"},
        {{"1/3"}, " Sampling    4000 Hz\n Duration    1875 ms    Equal-Temperament\n Tempo 3.000x faster\n\n"},
        {{"3/3"}, " Sampling    4000 Hz\n Duration    1875 ms    Equal-Temperament\n"},
    };
    for (const SummaryCase& c : cases) {
        std::string trace;
        for (const char* word : c.words) trace += std::string(word) + " ";
        SCOPED_TRACE(trace);
        // Fresh settings for each case, so that no word carries over into the next one.
        Settings settings;
        for (const char* word : c.words) applyArgumentWord(word, settings);
        EXPECT_EQ(printed([&] { PrintSummary(settings, 1875); }), c.text);
    }
}

// Nine digits overflow the number's usual width: they are printed whole and push the tuning name
// two columns to the right.
TEST(Summary, LongDurationWidensItsColumn) {
    EXPECT_EQ(printed([] { PrintSummary(Settings{}, 536870907); }),
              " Sampling    4000 Hz\n Duration 536870907 ms    Equal-Temperament\n");
}

TEST(NoteColumns, BothFormats) {
    struct Case {
        NoteEvent note;
        double cents;
        const char* text;
    };
    // Pitches up to 127.5 here are note numbers, cut to an integer (60.7 shows 60), with the cents
    // in parentheses. From 150 on they are cents, and the note in parentheses is the pitch divided
    // by 100: 6900 gives 69, 150 gives 1. NaN takes the cents form with note 0, while infinity and
    // 1e38 saturate at 2147483647. The cents shown are the argument passed in, not worked out from
    // the note, as 60.7 with 6000.00 shows.
    const Case cases[] = {
        {{0, 60.0f, 500, 0}, 6000.0, "        0     500 ms    Note 60   (6000.00)    "},
        {{0, 60.7f, 500, 0}, 6000.0, "        0     500 ms    Note 60   (6000.00)    "},
        {{1500, 6900.0f, 375, 0}, 6900.0, "     1500     375 ms   (Note 69)   6900.00     "},
        {{0, 150.0f, 10, 0}, 150.0, "        0      10 ms   (Note  1)   150.00     "},
        {{0, 127.5f, 10, 0}, 12700.0, "        0      10 ms    Note127   (12700.00)    "},
        {{123456789, 60.0f, 5, 0}, 6000.0, " 123456789       5 ms    Note 60   (6000.00)    "},
        {{0, NAN, 1, 0}, NAN, "        0       1 ms   (Note  0)   nan     "},
        {{0, INFINITY, 1, 0}, INFINITY, "        0       1 ms   (Note2147483647)   inf     "},
        {{0, 1e38f, 1, 0}, static_cast<double>(1e38f), "        0       1 ms   (Note2147483647)   "
                                  "99999996802856924650656260769173209088.00     "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(printed([&] { PrintNoteColumns(c.note, c.cents); }), c.text);
    }
    EXPECT_EQ(printed([] { PrintNoteTableHeader(); }), "\n\t\t\tMIDI       cents       frequency   samples\n");
}

}  // namespace

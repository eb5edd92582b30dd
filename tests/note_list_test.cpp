// Reading note lists: field boundaries, channels, tempo, end time, capacity and refused times.
#include <bit>
#include <cctype>
#include <cmath>
#include <random>
#include <vector>

#include "test_support.h"

namespace {

// Feeds note list texts to the reader and compares the notes, end time, channel count and reading
// trace with what is expected. Expectations come from three sources: hand-written tables, the same
// text read with a larger capacity, and a second reader built on fscanf. Note is the expected form
// shared by the tables and that second reader. Endless input comes from a custom stream that
// counts the bytes it hands over, so the tests can also bound how far the reader goes.
struct Note {
    std::uint32_t onset;
    float note;
    std::uint32_t duration;
    // 1 when the written note value was below zero, with the magnitude kept in note; otherwise 0.
    // Minus zero is not below zero, so it stays in channel 0 and keeps its sign.
    std::int32_t channel;
};

struct ReadCase {
    const char* name;
    const char* text;
    float tempo;
    // 0 when the list has a sounding length, -1 when it has none, which covers an empty list as
    // well as notes whose durations are all 0.
    int result;
    std::vector<Note> notes;
    // The largest onset plus duration after tempo scaling, not the end of the last note read:
    // "1000 60 500" followed by "0 62 200" gives 1500.
    std::uint64_t endTime;
    // 1 even for an empty list; 2 once a kept note had a value below zero.
    int totalChannels;
};

TEST(NoteListRead, TextsGiveTheirLists) {
    // Times are scaled in single precision, then truncated. In "100.5 60 500" the onset stops at
    // the point, so 100 is the onset, ".5" the note and 60 the duration, ending at 160; the 500
    // left over is a partial note and is dropped. The refused notes are all written -60, so a
    // channel count of 1 shows that a refused note leaves no trace in the list's totals.
    const ReadCase cases[] = {
        {"four notes, one right, one in cents", "0 60 500\n500 64 500\n1000 -67 500\n1500 6900 1000\n", 1.0f, 0,
         {{0, 60, 500, 0}, {500, 64, 500, 0}, {1000, 67, 500, 1}, {1500, 6900, 1000, 0}}, 2500, 2},
        {"tempo 3/2 scales onsets, durations and the end", "0 60 500\n500 -64 500\n1000 6900 250\n", 1.5f, 0,
         {{0, 60, 750, 0}, {750, 64, 750, 1}, {1500, 6900, 375, 0}}, 1875, 2},
        {"a point ends the onset", "100.5 60 500", 1.0f, 0, {{100, 0.5f, 60, 0}}, 160, 1},
        {"line breaks are blanks", "0\n60\n\t500 500 62 100", 1.0f, 0, {{0, 60, 500, 0}, {500, 62, 100, 0}}, 600, 1},
        {"out of order", "1000 60 500\n0 62 200\n", 1.0f, 0, {{1000, 60, 500, 0}, {0, 62, 200, 0}}, 1500, 1},
        {"negative zero stays left", "0 -0 100", 1.0f, 0, {{0, -0.0f, 100, 0}}, 100, 1},
        {"127.9 and 128", "0 127.9 10 0 128 10", 1.0f, 0, {{0, 127.9f, 10, 0}, {0, 128, 10, 0}}, 10, 1},
        {"a last note without its duration is dropped", "0 60 500\n500 62", 1.0f, 0, {{0, 60, 500, 0}}, 500, 1},
        {"a word ends the reading", "0 60 500\nend 500 62 100", 1.0f, 0, {{0, 60, 500, 0}}, 500, 1},
        {"a plus sign is read", "+5 +60 +5", 1.0f, 0, {{5, 60, 5, 0}}, 10, 1},
        {"exponent and hexadecimal values", "0 6.9e3 5 0 0x10 5", 1.0f, 0, {{0, 6900, 5, 0}, {0, 16, 5, 0}}, 5, 1},
        {"tempo 7/3 truncates 62.999996", "27 60 3", 7.0f / 3.0f, 0, {{62, 60, 7, 0}}, 69, 1},
        {"16777217 rounds to single precision", "16777217 60 1", 1.0f, 0, {{16777216, 60, 1, 0}}, 16777217, 1},
        {"largest time that stays in 32 bits", "4294967040 60 0", 1.0f, 0, {{4294967040u, 60, 0, 0}}, 4294967040u, 1},
        {"empty file", "", 1.0f, -1, {}, 0, 1},
        {"header line of words", "onset note duration\n0 60 500\n", 1.0f, -1, {}, 0, 1},
        {"commas", "0, 60, 500\n", 1.0f, -1, {}, 0, 1},
        {"onset 0 and duration 0", "0 60 0", 1.0f, -1, {{0, 60, 0, 0}}, 0, 1},
        {"tempo 1/2 shortens duration 1 to 0", "0 60 1", 0.5f, -1, {{0, 60, 0, 0}}, 0, 1},
        {"a note value read as \"%f\" reads it: 6e is 6", "0 60 500 500 6e 100", 1.0f, 0,
         {{0, 60, 500, 0}, {500, 6, 100, 0}}, 600, 1},
        {"what \"%f\" leaves of a note value starts the duration", "0 nan5 7", 1.0f, 0, {{0, NAN, 5, 0}}, 5, 1},
        {"nan and infinities are values", "0 nan 5 5 -inf 5 10 INFINITY 5", 1.0f, 0,
         {{0, NAN, 5, 0}, {5, INFINITY, 5, 1}, {10, INFINITY, 5, 0}}, 15, 2},
        {"refused: minus sign on an onset", "0 60 500\n-1 -60 500\n", 1.0f, 0, {{0, 60, 500, 0}}, 500, 1},
        {"refused: minus sign on a duration", "0 60 500\n0 -60 -1\n", 1.0f, 0, {{0, 60, 500, 0}}, 500, 1},
        {"refused: onset above 32 bits", "0 60 500\n4294967296 -60 1\n", 1.0f, 0, {{0, 60, 500, 0}}, 500, 1},
        {"refused: 10^30", "0 60 500\n0 -60 1000000000000000000000000000000\n", 1.0f, 0, {{0, 60, 500, 0}}, 500, 1},
        {"refused: 4294967295 rounds up to 2^32", "0 60 500\n4294967295 -60 0\n", 1.0f, 0, {{0, 60, 500, 0}}, 500, 1},
        {"refused: tempo scaling leaves 32 bits", "0 60 500\n500000000 -60 1\n", 9.0f, 0, {{0, 60, 4500, 0}}, 4500, 1},
        {"refused: onset + duration leaves 32 bits", "0 60 500\n4000000000 -60 400000000\n", 1.0f, 0,
         {{0, 60, 500, 0}}, 500, 1},
    };
    for (const ReadCase& c : cases) {
        SCOPED_TRACE(c.name);
        const NoteList list = readNoteText(c.text, c.tempo).list;
        EXPECT_EQ(hasSoundingLength(list) ? 0 : -1, c.result);
        // Sizes must agree only where a sounding list is expected; for -1 the loop below compares
        // as many notes as both lists have.
        if (c.result == 0) {
            ASSERT_EQ(list.notes.size(), c.notes.size());
        }
        EXPECT_EQ(list.endTime, c.endTime);
        EXPECT_EQ(list.channelCount, c.totalChannels);
        for (std::size_t i = 0; i < c.notes.size() && i < list.notes.size(); ++i) {
            const NoteEvent& got = list.notes[i];
            EXPECT_EQ(got.onset, c.notes[i].onset) << "note " << i;
            EXPECT_EQ(got.duration, c.notes[i].duration) << "note " << i;
            EXPECT_EQ(got.channel, c.notes[i].channel) << "note " << i;
            // NaN compares unequal even to itself, so equality cannot check it.
            if (std::isnan(c.notes[i].note)) {
                EXPECT_TRUE(std::isnan(got.note)) << "note " << i;
            } else {
                EXPECT_EQ(got.note, c.notes[i].note) << "note " << i;
                // -0.0f equals 0.0f, so only the sign bit shows whether minus zero was kept.
                EXPECT_EQ(std::signbit(got.note), std::signbit(c.notes[i].note)) << "note " << i;
            }
        }
    }
}

TEST(NoteListRead, NoteValueGoesStraightToSinglePrecision) {
    // Through a double first this would round twice and land one step lower.
    const NoteList list = readNoteText("0 1.00000005960464477539062500000000001 1").list;
    ASSERT_EQ(list.notes.size(), 1u);
    // The text lies just above 1 + 2^-24, halfway between 1 and the next float. A double would
    // drop the tail and hold the exact halfway value, which then rounds to the even neighbour,
    // 1.0.
    EXPECT_EQ(list.notes[0].note, std::nextafter(1.0f, 2.0f));
}

TEST(NoteListRead, StopsAtCapacity) {
    std::string text;
    // Notes from index 1024 on are negative, so the channel count would become 2 if one beyond the
    // capacity were taken into the list.
    for (int i = 0; i < 1030; ++i) text += std::to_string(i) + (i >= 1024 ? " -60 " : " 60 ") + "10\n";
    const NoteReading reading = readNoteText(text);
    EXPECT_EQ(reading.list.notes.size(), 1024u);
    // The last kept note has onset 1023 and duration 10; a note beyond the capacity would push the
    // end to 1034 or later.
    EXPECT_EQ(reading.list.endTime, 1033u);
    EXPECT_EQ(reading.list.channelCount, 1);
    EXPECT_EQ(reading.trace.end, ReadingEnd::TextAfterCapacity);
    EXPECT_EQ(reading.trace.noteLines.size(), 1024u);
    EXPECT_EQ(reading.trace.endLine, 1025u);
    EXPECT_EQ(reading.trace.endText, "1024 -60 10");
    EXPECT_EQ(reading.trace.notesInAll, 1030u);
}

// Beyond the capacity the notes are counted as the reader would read them, and the text that
// ended the reading is the start of the first line not read; what is no note there ends the
// reading as it would without the capacity.
TEST(NoteListRead, CountsTheNotesBeyondTheCapacity) {
    struct Case {
        const char* name;
        std::string text;
        std::size_t capacity;
        float tempo;
        ReadingEnd end;
        // 0 unless the reading ended with TextAfterCapacity; otherwise the kept notes plus those
        // counted beyond them.
        std::size_t notesInAll;
        // The line, from 1, where the unread text starts, or where the text ends if only white
        // space is left.
        std::uint32_t endLine;
        std::string endText;
    };
    // Counting applies the same refusals as reading. At tempo 9 the onset 500000000 becomes
    // 4500000000, above 2^32, so the count stops at 2 although a good note follows. Where the text
    // after the capacity does not begin with a whole note, the end is the one an uncapped reading
    // would give, and notesInAll stays 0.
    const Case cases[] = {
        {"notes to the end", "0 60 5\n1 61 5\n2 62 5\n3 63 5\n", 2, 1.0f, ReadingEnd::TextAfterCapacity, 4, 3, "2 62 5"},
        {"a word after them", "0 60 5\n1 61 5\n2 62 5\nend\n", 1, 1.0f, ReadingEnd::TextAfterCapacity, 3, 2, "1 61 5"},
        {"a partial note after them", "0 60 5\n1 61 5\n2 62", 1, 1.0f, ReadingEnd::TextAfterCapacity, 2, 2, "1 61 5"},
        {"notes sharing the line", "0 60 5 1 61 5 2 62 5 3 63 5", 1, 1.0f, ReadingEnd::TextAfterCapacity, 4, 1,
         "1 61 5 2 62 5 3 63 5"},
        {"a note over three lines", "0 60 5\n1\n61\n5 2 62 5\n", 1, 1.0f, ReadingEnd::TextAfterCapacity, 3, 2, "1"},
        {"a long line, cut", "0 60 5 " + std::string(60, ' ') + "1 61 5 2 62 5 3 63 5 4 64 5 5 65 5 6 66 5 7 67 5", 1,
         1.0f, ReadingEnd::TextAfterCapacity, 8, 1, "1 61 5 2 62 5 3 63 5 4 64 5 5 65 5 6 66 5"},
        {"a note the tempo takes past 32 bits", "0 60 5\n1 61 5\n500000000 62 5\n3 63 5\n", 1, 9.0f,
         ReadingEnd::TextAfterCapacity, 2, 2, "1 61 5"},
        {"only white space after the capacity", "0 60 5\n1 61 5\n \n\t", 2, 1.0f, ReadingEnd::WhiteSpaceOnly, 0, 4, ""},
        {"a comment right after the capacity", "0 60 5\n1 61 5\n# the end\n", 2, 1.0f,
         ReadingEnd::FieldDoesNotConvert, 0, 3, "# the end"},
        {"a partial note right after it", "0 60 5\n1 61 5\n2\n62", 2, 1.0f, ReadingEnd::PartialNote, 0, 3, "2\n62"},
        {"a refused time right after it", "0 60 5\n1 61 5\n-2 62 5\n3 63 5\n", 2, 1.0f, ReadingEnd::TimeRefused, 0, 3,
         "-2 62 5"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const NoteReading reading = readNoteText(c.text, c.tempo, c.capacity);
        // Holds because the texts all contain at least as many good notes as their capacity.
        EXPECT_EQ(reading.list.notes.size(), c.capacity);
        EXPECT_EQ(reading.trace.end, c.end);
        EXPECT_EQ(reading.trace.notesInAll, c.notesInAll);
        EXPECT_EQ(reading.trace.endLine, c.endLine);
        EXPECT_EQ(reading.trace.endText, c.endText);
    }
}

// A list of random notes, words and refused times: the count beyond a small capacity is the
// number of notes read when the capacity holds them all.
TEST(NoteListRead, CountBeyondTheCapacityIsWhatALargerCapacityReads) {
    std::mt19937 random(20270117);
    // Gives an index from 0 to n - 1. n must be at least 1, since n - 1 would wrap around for 0.
    const auto pick = [&random](std::size_t n) { return std::uniform_int_distribution<std::size_t>(0, n - 1)(random); };
    // Mixes fields that convert only in some positions with times near the limit: 4294967040 fits
    // at tempo 1 but leaves 32 bits at 4/3.
    const std::string pieces[] = {"7", "60", "-61.5", "6900", "1e2", "0x1p6", "nan", "4294967040", "4000000000", "-5",
                                  "x", "#", " ", "\n", "\t", ".", "60e"};
    for (int sample = 0; sample < 2000 && !HasFailure(); ++sample) {
        std::string text;
        const std::size_t fields = pick(60);
        for (std::size_t i = 0; i < fields; ++i) {
            text += pick(10) == 0 ? pieces[pick(std::size(pieces))] : std::to_string(pick(3000));
            text += pick(3) == 0 ? "\n" : " ";
        }
        const float tempo = pick(2) == 0 ? 1.0f : 4.0f / 3.0f;
        const std::size_t all = readNoteText(text, tempo, LargestNoteCapacity).list.notes.size();
        const std::size_t capacity = 1 + pick(8);
        const NoteReading capped = readNoteText(text, tempo, capacity);
        SCOPED_TRACE(text);
        // More notes than the capacity means that the first unread text is a whole note. When the
        // two are equal, what follows is no note, so the ending must be another one, which is why
        // equality belongs to the other branch.
        if (all > capacity) {
            EXPECT_EQ(capped.trace.end, ReadingEnd::TextAfterCapacity);
            EXPECT_EQ(capped.trace.notesInAll, all);
        } else {
            EXPECT_NE(capped.trace.end, ReadingEnd::TextAfterCapacity);
            EXPECT_EQ(capped.list.notes.size(), all);
        }
    }
}

// Input without end: a prefix, then one unit repeated, as good as for ever (a reader that reads on
// meets the end after 64 MiB and fails its bound). Unbuffered, so that the bytes handed over are
// the bytes the reader asked for.
struct EndlessText {
    std::string prefix;
    std::string unit;
    // Both the position in the text and the number of bytes handed over, which the test holds
    // against its bound.
    std::size_t delivered = 0;
};

// The read callback of the stream: it fills the whole buffer asked for, and returning 0 signals
// the end of the file. The limit is checked only on entry, so the last call may run past it.
ssize_t readEndless(void* cookie, char* buffer, std::size_t size) {
    auto& text = *static_cast<EndlessText*>(cookie);
    if (text.delivered >= (std::size_t{64} << 20)) return 0;
    for (std::size_t i = 0; i < size; ++i, ++text.delivered) {
        const std::size_t at = text.delivered;
        // Past the prefix the position wraps around within the unit, which therefore must not be
        // empty. With prefix "0 1e" and unit "5", positions from 4 on all give '5'.
        buffer[i] = at < text.prefix.size() ? text.prefix[at] : text.unit[(at - text.prefix.size()) % text.unit.size()];
    }
    return static_cast<ssize_t>(size);
}

// The stream keeps a pointer to text rather than a copy; it is closed before returning, and
// text.delivered then holds what the reading cost.
NoteReading readEndlessText(EndlessText& text, std::size_t capacity = DefaultNoteCapacity) {
    std::FILE* stream = fopencookie(&text, "r", cookie_io_functions_t{readEndless, nullptr, nullptr, nullptr});
    // Has to come before the first read, as the C library allows a change of buffering only on a
    // stream not yet used.
    std::setvbuf(stream, nullptr, _IONBF, 0);
    NoteReading reading = readNoteList(stream, 1.0f, capacity);
    std::fclose(stream);
    return reading;
}

// A number longer than any the reader accepts ends the reading where it shows: a time once it
// passes 32 bits or has a minus sign, a note value past its bound, a list past the largest capacity.
TEST(NoteListRead, EndlessInputEndsTheReadingAtOnce) {
    struct Case {
        const char* name;
        std::string prefix;
        std::string unit;
        ReadingEnd end;
        std::size_t notes;
        // An upper bound on the bytes taken from the stream. For endless notes it is 7 bytes a
        // line, for one line more than the LargestNoteCapacity + 1 notes that get counted.
        std::size_t mostBytes;
    };
    const Case cases[] = {
        {"an endless onset", "", "1", ReadingEnd::TimeRefused, 0, 42},
        {"an endless negative onset", "-", "9", ReadingEnd::TimeRefused, 0, 42},
        {"an endless duration after a note", "0 60 5\n1 61 ", "7", ReadingEnd::TimeRefused, 1, 60},
        {"an endless note value", "0 60 5\n1 ", "5", ReadingEnd::FieldDoesNotConvert, 1, MaxNoteValueBytes + 20},
        {"an endless exponent", "0 1e", "5", ReadingEnd::FieldDoesNotConvert, 0, MaxNoteValueBytes + 20},
        {"endless notes", "", "0 60 1\n", ReadingEnd::TextAfterCapacity, DefaultNoteCapacity, 7 * (LargestNoteCapacity + 2)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EndlessText text{c.prefix, c.unit};
        const NoteReading reading = readEndlessText(text);
        EXPECT_EQ(reading.trace.end, c.end);
        EXPECT_EQ(reading.list.notes.size(), c.notes);
        EXPECT_LE(text.delivered, c.mostBytes);
        if (c.end == ReadingEnd::TextAfterCapacity) {
            // Counting stops at the first note past the largest capacity, which is enough to show
            // that no capacity would hold the list.
            EXPECT_EQ(reading.trace.notesInAll, LargestNoteCapacity + 1);
            // With one note to a line, note number LargestNoteCapacity lies on the line of the
            // same number.
            EXPECT_EQ(reading.trace.largestCapacityLine, LargestNoteCapacity);
        }
    }
    // Leading zeros make no value too long: any number of them is read as before.
    EndlessText zeros{"0 60 1\n" + std::string(1 << 20, '0') + "5 61 2\n", "x"};
    // The second onset is 1048576 zeros and then a 5. Capacity 2 holds both notes, and the x's
    // that follow start no note, so the endless part ends the reading.
    const NoteReading padded = readEndlessText(zeros, 2);
    ASSERT_EQ(padded.list.notes.size(), 2u);
    EXPECT_EQ(padded.list.notes[1].onset, 5u);
}

// The reference: the note value through fscanf("%f") itself; the times through "%llu", refused as
// the reader refuses them (a minus sign, more than 32 bits, also once in single precision).
bool referenceTime(std::FILE* f, std::uint32_t& value) {
    // White space is skipped by hand so that a minus sign can be seen before fscanf gets it:
    // "%llu" accepts the sign and would turn "-0" into a valid 0.
    int c = std::getc(f);
    while (c != EOF && std::isspace(c)) c = std::getc(f);
    if (c == '-' || c == EOF) return false;
    // One character of pushback is all the standard guarantees, and all that is needed here.
    std::ungetc(c, f);
    unsigned long long v = 0;
    if (std::fscanf(f, "%llu", &v) != 1 || v > 0xFFFFFFFFull) return false;
    const float scaled = static_cast<float>(v);  // at tempo 1
    // 4294967295 passes the integer check but becomes 4294967296 as a float; converting that to 32
    // bits would be undefined, so it is refused first.
    if (!(scaled < 4294967296.0f)) return false;
    value = static_cast<std::uint32_t>(scaled);
    return true;
}

// Collects notes until a field fails, a sum leaves 32 bits or the default capacity is reached. The
// conditions run left to right and consume the stream in field order; a note that fails partway is
// left in n and not added.
std::vector<Note> readWithFscanf(const std::string& text) {
    // fmemopen takes a writable buffer, hence the copy, which must outlive the stream. Passing the
    // size lets null bytes within the text be read as characters.
    std::string bytes = text;
    std::FILE* f = fmemopen(bytes.data(), bytes.size(), "r");
    std::vector<Note> notes;
    Note n{};
    while (notes.size() < DefaultNoteCapacity && referenceTime(f, n.onset) && std::fscanf(f, "%f", &n.note) == 1 &&
           referenceTime(f, n.duration) && std::uint64_t{n.onset} + n.duration <= 0xFFFFFFFFull) {
        // False for NaN and for minus zero, so both keep their sign bit and stay in channel 0.
        n.channel = n.note < 0.0f ? 1 : 0;
        if (n.channel == 1) n.note = -n.note;
        notes.push_back(n);
    }
    std::fclose(f);
    return notes;
}

void expectSameAsFscanf(const std::string& text) {
    SCOPED_TRACE(text.size() > 200 ? text.substr(0, 200) + "..." : text);
    const NoteList list = readNoteText(text).list;
    const std::vector<Note> expected = readWithFscanf(text);
    // A failed ASSERT returns from this function only; callers that should stop have to look at
    // HasFailure themselves.
    ASSERT_EQ(list.notes.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        const NoteEvent& got = list.notes[i];
        EXPECT_EQ(got.onset, expected[i].onset) << "note " << i;
        // Comparing bits lets a NaN match itself and tells apart signs of zero and of NaN, which
        // float equality cannot.
        EXPECT_EQ(std::bit_cast<std::uint32_t>(got.note), std::bit_cast<std::uint32_t>(expected[i].note)) << "note " << i;
        EXPECT_EQ(got.duration, expected[i].duration) << "note " << i;
        EXPECT_EQ(got.channel, expected[i].channel) << "note " << i;
    }
}

TEST(NoteListRead, NoteValueAsFscanfReadsAwkwardTokens) {
    // The token with a null byte is built with an explicit length, or it would end at the null.
    // The one with 60000 zeros is 60003 bytes long and must convert as in fscanf, so
    // MaxNoteValueBytes cannot be lowered below that without failing here.
    const std::string tokens[] = {
        "60e", "1.4E", "52e+", "0x1p", "0x.", "0x", "0X", "0xg", "0x1.8p1", "0X1P-3", "0x1p+", "-x", "+", "-", ".", "+.",
        "-.5", "+.e", "e5", "5.", ".5", "1..2", "1.5.3", "1e5e", "1e+x", "12-5", "1,5", "--5", "+-5", "-0", "+0",
        "nan", "NaN", "-nan", "nanx", "nan5", "nan(123)", "nan(", "inf", "-inf", "INF", "Infinity", "-INFINITY",
        "infin", "infinityx", "inf5", "1e39", "-1e39", "1e-50", "1e-45", "3.4028235e38", "3.4028236e38",
        "0x1.fffffep127", "1.00000005960464477539062500000000001", "00000000000000000000001",
        "69" + std::string(400, '0') + "e-400", std::string(1000, '9'), "0." + std::string(60000, '0') + "1",
        "6\x01", "6\x7f", "\xd9\xa1", std::string("6\0", 2), "60#", "60,", "1e5,",
        // a short number in a token longer than the bound: what follows it is read on
        "60" + [] { std::string plusOnes; while (plusOnes.size() < MaxNoteValueBytes + 100) plusOnes += "+1"; return plusOnes; }(),
        "60" + std::string(MaxNoteValueBytes + 100, 'x'),
    };
    for (const std::string& token : tokens) {
        // What a token leaves unread shifts the fields after it: with "nan5" the 5 becomes the
        // duration, and the next note is 5, 7, 61. The other two placements put the token at the
        // very end of the text, and twice in one text.
        expectSameAsFscanf("0 " + token + " 5\n7 61 9\n");
        expectSameAsFscanf("0 " + token);
        expectSameAsFscanf("0 " + token + " 5 7 " + token + " 9");
    }
}

TEST(NoteListRead, NoteValueAsFscanfReadsARandomSample) {
    std::mt19937 random(20261222);
    // The explicit length takes in the null at the end, which construction from the bare literal
    // would cut off.
    const std::string alphabet("0123456789+-.eEpPxXaAbBcCdDfFnNiItTyY(),# \0", 44);
    const std::string blanks[] = {" ", "\n", "\t", "  \r\n"};
    const auto pick = [&random](std::size_t n) { return std::uniform_int_distribution<std::size_t>(0, n - 1)(random); };
    for (int sample = 0; sample < 3000; ++sample) {
        std::string text;
        for (int note = 0; note < 4; ++note) {
            std::string token;
            // The length, 1 to 10, is drawn once before the loop; blanks from the alphabet may
            // split the token into several fields.
            for (std::size_t length = 1 + pick(10); token.size() < length;) token += alphabet[pick(alphabet.size())];
            text += std::to_string(pick(100000)) + blanks[pick(4)] + token + blanks[pick(4)] + std::to_string(pick(100000)) +
                    blanks[pick(4)];
        }
        expectSameAsFscanf(text);
        // Stops at the first sample that differs, since the helper's ASSERT does not end this
        // test.
        if (HasFailure()) return;
    }
}

TEST(NoteListRead, NoteValueLongerThanTheBoundEndsTheReading) {
    // Exactly MaxNoteValueBytes long: 2 for "0.", MaxNoteValueBytes - 3 zeros and the final 1. It
    // is the longest value that still converts.
    const std::string longest = "0." + std::string(MaxNoteValueBytes - 3, '0') + "1";
    EXPECT_EQ(readNoteText("0 60 5\n1 " + longest + " 5\n").list.notes.size(), 2u);
    EXPECT_EQ(readNoteText("0 60 5\n1 " + longest + "1 5\n").list.notes.size(), 1u) << "one byte more does not convert";

    // The one place where the reader departs from fscanf, which reads on through 100 KiB of digits.
    const std::string digitRun = "0 60 5\n1 " + std::string(100 << 10, '0') + "61 5\n2 62 5\n";
    EXPECT_EQ(readWithFscanf(digitRun).size(), 3u);
    // The 102400 zeros and "61" exceed the bound, so the second note fails to convert and the
    // third is not reached.
    EXPECT_EQ(readNoteText(digitRun).list.notes.size(), 1u);
}

}  // namespace

// Scala scales and keyboard mappings read from text, and the cents they give each key.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "notes/note_list_contract.h"
#include "scala/scala.h"

namespace {

// Feeds Scala scale and keyboard mapping texts to their readers and checks either the values read
// or the fault and the line it is reported on. A second group joins the two: a scale and a mapping
// are read, prepareRetuning combines them, and retuneKey then gives a key's cents or reports that
// it is unmapped. Pitches are cents in which 6900 is key 69 at 440 Hz. The last test turns such
// cents into frequencies.
constexpr double Exact = 1e-9;  // cents; what double arithmetic leaves of an exact result

// A row either reads or fails, and line decides which: 0 means it reads and cents is compared,
// while any other value means fault and line are compared. The default fault has no meaning in a
// row that reads.
struct ScaleCase {
    const char* name;
    std::string text;
    std::vector<double> cents;  // when it reads
    ScalaFault fault = ScalaFault::NoDescription;
    int line = 0;               // of the error, when it does not
};

TEST(ScalaScale, ReadsPitchesOrNamesTheLineAtFault) {
    const ScaleCase cases[] = {
        {"comments, cents and ratios, a bare integer as n/1", "! test.scl\n!\nA test\n 3\n!\n 100.0\n 3/2\n 2\n",
         {100.0, 701.9550008653874, 1200.0}},
        {"DOS line endings", "desc\r\n2\r\n150.5\r\n2/1\r\n", {150.5, 1200.0}},
        {"an empty description", "! c\n\n1\n2/1\n", {1200.0}},
        {"text after a value", "d\n2 pitches\n 701.955 a fifth\n 2/1 the octave\n", {701.955, 1200.0}},
        {"negative cents and a point without decimals", "d\n2\n-5.5\n1200.\n", {-5.5, 1200.0}},
        {"blank lines between pitches", "d\n2\n\n100.0\n   \n2/1\n", {100.0, 1200.0}},
        {"lines past the count are not read", "d\n1\n2/1\nnot a pitch\n", {1200.0}},
        {"an empty file", "", {}, ScalaFault::NoDescription, 1},
        {"only comments", "! a\n! b\n", {}, ScalaFault::NoDescription, 3},
        {"no count", "desc\n", {}, ScalaFault::NoCount, 2},
        {"a count that is no number", "desc\ntwelve\n", {}, ScalaFault::NotACount, 2},
        {"a negative count", "desc\n-3\n", {}, ScalaFault::NotACount, 2},
        {"a count of 0", "desc\n0\n", {}, ScalaFault::ZeroPitches, 2},
        {"missing pitch lines", "desc\n! c\n3\n100.0\n200.0\n", {}, ScalaFault::MissingPitches, 3},
        {"a negative ratio", "desc\n1\n-3/2\n", {}, ScalaFault::NegativeRatio, 3},
        {"a negative denominator", "desc\n1\n3/-2\n", {}, ScalaFault::NegativeRatio, 3},
        {"a ratio of 0", "desc\n1\n0/1\n", {}, ScalaFault::ZeroRatio, 3},
        {"a denominator of 0", "desc\n1\n3/0\n", {}, ScalaFault::ZeroRatio, 3},
        {"a word", "desc\n2\n100.0\nfifth\n", {}, ScalaFault::NotAPitch, 4},
        {"a ratio without its denominator", "desc\n1\n3/\n", {}, ScalaFault::NotAPitch, 3},
        {"cents that are not finite", "desc\n1\n1.0e999\n", {}, ScalaFault::NotAPitch, 3},
        {"a byte-order mark before a comment", "\xEF\xBB\xBF! bom.scl\nA test\n1\n2/1\n", {1200.0}},
        {"old Mac line ends", "! mac.scl\rdesc\r2\r100.0\r2/1\r", {100.0, 1200.0}},
        {"line ends of every kind, counted once each", "desc\r\n2\r100.0\nfifth\n", {}, ScalaFault::NotAPitch, 4},
        {"a decimal comma in cents", "desc\n2\n76,049\n2/1\n", {}, ScalaFault::DecimalComma, 3},
        {"a decimal comma before a point", "desc\n1\n1,200.0\n", {}, ScalaFault::DecimalComma, 3},
        {"a comma after a ratio, in its comment", "desc\n1\n2/1, the octave\n", {1200.0}},
        {"a description that is a number, then a scale", "12\n12\n100.0\n200.0\n300.0\n400.0\n500.0\n600.0\n"
         "700.0\n800.0\n900.0\n1000.0\n1100.0\n2/1\n", {100.0, 200.0, 300.0, 400.0, 500.0, 600.0, 700.0, 800.0,
         900.0, 1000.0, 1100.0, 1200.0}},
        {"a keyboard mapping", "! a4.kbm\n! map size\n12\n0\n127\n60\n69\n440.0\n12\n0\n1\n2\n3\n4\n5\n6\n7\n"
         "8\n9\n10\n11\n", {}, ScalaFault::KeyboardMapAsScale, 3},
        {"a keyboard mapping that would read as a scale of 21 pitches",
         "7\n21\n108\n60\n69\n415.3\n12\n0\nx\n2\n", {}, ScalaFault::KeyboardMapAsScale, 1},
    };
    for (const ScaleCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Fresh for each row, so no pitch or fault from the row before can satisfy a check.
        Scale scale;
        ScalaError error;
        const int result = readScale(c.text, scale, error);
        if (c.line == 0) {
            ASSERT_EQ(result, 0) << "fault " << static_cast<int>(error.fault) << " on line " << error.line;
            // Stops on a wrong size, because the loop below indexes both lists.
            ASSERT_EQ(scale.cents.size(), c.cents.size());
            for (std::size_t i = 0; i < c.cents.size(); ++i) EXPECT_NEAR(scale.cents[i], c.cents[i], Exact);
        } else {
            ASSERT_EQ(result, -1);
            EXPECT_EQ(error.fault, c.fault);
            EXPECT_EQ(error.line, c.line);
        }
    }
}

// The usual layout written out: twelve keys from key 60, degree 12 as the octave and key 69 at 440
// Hz. Comment lines stand at the start and inside, so the reader must skip them in both places.
const std::string A440Map = "! a4-440.kbm\n12\n0\n127\n60\n69\n440.0\n12\n! mapping\n0\n1\n2\n3\n4\n5\n6\n7\n8\n9\n10\n11\n";

struct MapCase {
    const char* name;
    std::string text;
    KeyboardMap map;  // when it reads
    ScalaFault fault = ScalaFault::NoDescription;
    int line = 0;
    // Names the field being read when the fault arose. This matters when a file ends early and the
    // line number points past its end.
    int item = 0;
};

KeyboardMap mapOf(int size, int first, int last, int middle, int reference, double hz, int octave,
                  std::vector<int> degrees) {
    // The final 0 fills a member that the test below does not compare.
    return {size, first, last, middle, reference, hz, octave, std::move(degrees), 0};
}

TEST(ScalaKeyboardMap, ReadsTheFieldsOrNamesTheLineAtFault) {
    const int x = UnmappedKey;
    const MapCase cases[] = {
        {"twelve keys to the octave, A4 at 440 Hz", A440Map,
         mapOf(12, 0, 127, 60, 69, 440.0, 12, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11})},
        {"map size 0: linear", "0\n0\n127\n60\n69\n440\n0\n", mapOf(0, 0, 127, 60, 69, 440.0, 0, {})},
        {"x keys, and the keys left out at the end", "7\r\n21\r\n108\r\n60\r\n69\r\n415.3\r\n12\r\n0\r\nx\r\n2 D\r\nX\r\n",
         mapOf(7, 21, 108, 60, 69, 415.3, 12, {0, x, 2, x})},
        {"a file that ends early", "12\n0\n127\n60\n", {}, ScalaFault::EndsEarly, 5, ReferenceKeyField},
        {"a map size that is no number", "twelve\n", {}, ScalaFault::NotANumber, 1, MapSizeField},
        {"a key above 127", "12\n0\n128\n", {}, ScalaFault::KeyOutOfRange, 3, LastKeyField},
        {"the last key below the first", "12\n60\n59\n", {}, ScalaFault::KeysReversed, 3, LastKeyField},
        {"a frequency of 0", "12\n0\n127\n60\n69\n0\n12\n", {}, ScalaFault::NotAFrequency, 6, ReferenceHzField},
        {"a negative octave degree", "12\n0\n127\n60\n69\n440\n-1\n", {}, ScalaFault::NotANumber, 7, OctaveDegreeField},
        {"a degree that is no number", "2\n0\n127\n60\n69\n440\n2\n0\nfirst\n", {}, ScalaFault::NotADegree, 9, MappingField},
        {"a frequency with a decimal comma", "0\n0\n127\n60\n69\n261,63\n0\n", {}, ScalaFault::DecimalComma, 6,
         ReferenceHzField},
        {"a byte-order mark and old Mac line ends", "\xEF\xBB\xBF" "0\r0\r127\r60\r69\r415\r0\r",
         mapOf(0, 0, 127, 60, 69, 415.0, 0, {})},
    };
    for (const MapCase& c : cases) {
        SCOPED_TRACE(c.name);
        KeyboardMap map;
        ScalaError error;
        const int result = readKeyboardMap(c.text, map, error);
        if (c.line == 0) {
            ASSERT_EQ(result, 0) << "fault " << static_cast<int>(error.fault) << " on line " << error.line;
            EXPECT_EQ(map.mapSize, c.map.mapSize);
            EXPECT_EQ(map.firstKey, c.map.firstKey);
            EXPECT_EQ(map.lastKey, c.map.lastKey);
            EXPECT_EQ(map.middleKey, c.map.middleKey);
            EXPECT_EQ(map.referenceKey, c.map.referenceKey);
            // Compared exactly, unlike the cents: the frequency is read from the file and not
            // calculated, so it must equal the same number written in C++.
            EXPECT_EQ(map.referenceHz, c.map.referenceHz);
            EXPECT_EQ(map.octaveDegree, c.map.octaveDegree);
            EXPECT_EQ(map.degrees, c.map.degrees);
        } else {
            ASSERT_EQ(result, -1);
            EXPECT_EQ(error.fault, c.fault);
            EXPECT_EQ(error.line, c.line);
            EXPECT_EQ(error.item, c.item);
        }
    }
}

const std::string EqualScale = "12-tone equal\n12\n100.0\n200.0\n300.0\n400.0\n500.0\n600.0\n700.0\n800.0\n"
                               "900.0\n1000.0\n1100.0\n2/1\n";
// The ninth degree, 5/3, is 884.359 cents. Key 69 is the reference under the default mapping, so
// key 60 comes out at 6900 - 884.359 = 6015.641.
const std::string JustScale = "5-limit just\n12\n16/15\n9/8\n6/5\n5/4\n4/3\n45/32\n3/2\n8/5\n5/3\n9/5\n15/8\n2/1\n";
// Has five pitches, so a linear mapping reaches the next period after 5 keys and not 12.
const std::string Pentatonic = "5 of 12\n5\n200.0\n400.0\n700.0\n900.0\n1200.0\n";

struct RetuneCase {
    const char* name;
    std::string scale;
    std::string map;  // empty: the default mapping
    int key;
    // Empty for a key that the mapping leaves without a pitch, which is a valid result and not an
    // error.
    std::optional<double> cents;  // none: unmapped
};

TEST(ScalaRetuning, GivesEachKeyItsCents) {
    // Seven entries, one for each white key from C to B. This mapping and the next two differ only
    // in the octave degree: 12, 0 and 7.
    const std::string whiteKeys = "7\n0\n127\n60\n69\n440\n12\n0\n2\n4\n5\n7\n9\n11\n";
    const std::string whiteKeysOctaveZero = "7\n0\n127\n60\n69\n440\n0\n0\n2\n4\n5\n7\n9\n11\n";
    const std::string whiteKeysOctaveSeven = "7\n0\n127\n60\n69\n440\n7\n0\n2\n4\n5\n7\n9\n11\n";
    // Size 7 with six entries, one of them x. Keys 63 and 66 are thus unmapped for different
    // reasons: the first meets the x, the second the seventh place, which has no entry.
    const std::string pentatonicOnSix = "7\n0\n127\n60\n69\n440\n5\n0\n1\n2\nx\n3\n4\n";
    const std::string middleRange = "0\n36\n96\n60\n69\n440\n0\n";
    // A key's cents are 6900 plus its distance from the reference key, both measured from key 60.
    // With octave degree 7 each repeat adds 700 cents: key 69 is one repeat and degree 4, or 1100,
    // and key 53 is one repeat down, or -700, which gives 6900 - 700 - 1100. Key 64 in the just
    // scale is 6900 - 884.359 + 386.314 = 6401.955.
    const RetuneCase cases[] = {
        {"equal, default mapping: A4", EqualScale, "", 69, 6900.0},
        {"equal, default mapping: C4", EqualScale, "", 60, 6000.0},
        {"equal, default mapping: key 127", EqualScale, "", 127, 12700.0},
        {"just, default mapping: A4 stays at 440 Hz", JustScale, "", 69, 6900.0},
        {"just, default mapping: C4 a just sixth below A4", JustScale, "", 60, 6015.641287000552},
        {"just, default mapping: E4 a just fifth above A3", JustScale, "", 64, 6401.955000865387},
        {"A4 at 415 Hz", EqualScale, "12\n0\n127\n60\n69\n415\n12\n0\n1\n2\n3\n4\n5\n6\n7\n8\n9\n10\n11\n", 69,
         6798.729375251553},
        // Key 69 is degree 9: a period and degree 4, 2100 cents above key 60.
        {"linear mapping walks the degrees: key 60", Pentatonic, "", 60, 4800.0},
        {"linear mapping walks the degrees: key 65 is a period up", Pentatonic, "", 65, 6000.0},
        // Key 69 is the third entry of the second repeat: degree 4 and an octave, 1600 cents.
        {"each repeat of a 7-key mapping adds the octave degree", EqualScale, whiteKeys, 67, 6900.0 + 1200.0 - 1600.0},
        {"octave degree 0 means the scale's last", EqualScale, whiteKeysOctaveZero, 53, 6900.0 - 1200.0 - 1600.0},
        {"octave degree 7 for comparison", EqualScale, whiteKeysOctaveSeven, 53, 6900.0 - 700.0 - 1100.0},
        {"a mapped key beside an x", Pentatonic, pentatonicOnSix, 62, 6900.0 + 400.0 - 1600.0},
        {"an x key is unmapped", Pentatonic, pentatonicOnSix, 63, std::nullopt},
        {"keys past the mapping's entries are unmapped", Pentatonic, pentatonicOnSix, 66, std::nullopt},
        {"keys outside first to last keep their equal-tempered cents", JustScale, middleRange, 20, 2000.0},
        {"the last key retuned", JustScale, middleRange, 96, 6015.641287000552 + 3 * 1200.0},
    };
    for (const RetuneCase& c : cases) {
        SCOPED_TRACE(c.name);
        Scale scale;
        KeyboardMap map;
        ScalaError error;
        ASSERT_EQ(readScale(c.scale, scale, error), 0);
        // Without a text the map stays as constructed, and that is the default mapping these rows
        // test.
        if (!c.map.empty()) {
            ASSERT_EQ(readKeyboardMap(c.map, map, error), 0);
        }
        Retuning retuning;
        // Has to succeed before retuneKey is called, since that works from the prepared retuning
        // alone.
        ASSERT_EQ(prepareRetuning(scale, map, retuning, error), 0);
        double cents = 0.0;
        const bool mapped = retuneKey(retuning, c.key, cents);
        // Guards the line that reads *c.cents: past this point a mapped key is known to have an
        // expected value.
        ASSERT_EQ(mapped, c.cents.has_value());
        if (mapped) {
            EXPECT_NEAR(cents, *c.cents, Exact);
        }
    }
}

TEST(ScalaRetuning, RefusesAnUnmappedReferenceKeyAtItsLine) {
    Scale scale;
    KeyboardMap map;
    ScalaError error;
    ASSERT_EQ(readScale(EqualScale, scale, error), 0);
    // Reading succeeds, since an x is a valid entry. Key 69 is 9 keys above the middle key 60 and
    // so takes the tenth entry, which is the x; that shows only when the mapping is prepared.
    ASSERT_EQ(readKeyboardMap("! map\n12\n0\n127\n60\n! the reference\n69\n440\n12\n0\n1\n2\n3\n4\n5\n6\n7\n8\nx\n", map, error), 0);
    Retuning retuning;
    ASSERT_EQ(prepareRetuning(scale, map, retuning, error), -1);
    EXPECT_EQ(error.fault, ScalaFault::UnmappedReference);
    EXPECT_EQ(error.line, 7);
}

// The frequencies the synthesiser sounds the cents at, at its default pitch standard.
TEST(ScalaRetuning, TurnsCentsIntoHzAround440) {
    // The tolerance follows the size of the frequency: it doubles for 880 Hz, which is 1200 cents,
    // or a factor of 2, above 440.
    EXPECT_NEAR(centsToHz(6900.0), 440.0, 2e-11);
    EXPECT_NEAR(centsToHz(8100.0), 880.0, 4e-11);
    EXPECT_NEAR(centsToHz(6000.0), 261.6255653005986, 2e-11);
    // Exact equality, because leaving out the second argument must mean the same calculation with
    // 440.
    EXPECT_EQ(centsToHz(6950.0), centsToHz(6950.0, 440.0f));
}

}  // namespace

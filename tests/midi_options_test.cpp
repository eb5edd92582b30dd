// The companion's command line: options and their values, the refusals, the selection they make.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "companion/options.h"

// Sets print as their members, by track or channel number.
void PrintTo(const NumberSet& set, std::ostream* out) {
    *out << "{";
    // lowestFrom returns a negative number when no member is left, which ends the loop. After
    // 65535, the last index, the loop ends by itself instead of asking from 65536. Indexes 0 and 2
    // print as { 1 3 }.
    for (int n = lowestFrom(set, 0); n >= 0; n = n == 65535 ? -1 : lowestFrom(set, static_cast<unsigned>(n) + 1)) {
        *out << " " << n + 1;
    }
    *out << " }";
}

namespace {

using Words = std::vector<std::string>;

// Track numbers from 1, as bits by index.
NumberSet numbered(std::initializer_list<unsigned> numbers) {
    NumberSet set;
    // A range of one index per number. Numbers must start at 1, since 0 would wrap round to the
    // largest unsigned value.
    for (const unsigned n : numbers) addRange(set, n - 1, n - 1);
    return set;
}

// Puts a program name in front, as a real command line has, so the words start at argv[1]. argv
// points into the strings of words, so a pointer that parseOptions keeps from it holds only while
// words lives.
int parse(const Words& words, Options& options, UsageError& error) {
    std::vector<const char*> argv{"velkaresonyth-midi"};
    for (const std::string& word : words) argv.push_back(word.c_str());
    return parseOptions(static_cast<int>(argv.size()), argv.data(), options, error);
}

std::string orNull(const char* text) { return text == nullptr ? "(null)" : text; }

// The expectation is a complete Options, so a case also fails when parsing changes a field it
// should have left alone.
struct AcceptedCase {
    Words words;
    Options expected;
};

// Starts from the defaults and lets the case set what differs. The lambdas capture nothing, so
// they convert to the plain function pointer.
Options expecting(void (*set)(Options&)) {
    Options options;
    set(options);
    return options;
}

// Values are accepted both as the next word and after an equals sign. Help and version need no
// input file, and --version is accepted even with an unknown option behind it. After -- a word
// with a leading dash is an input path.
TEST(MidiOptions, ReadsEveryOptionAndItsValue) {
    const AcceptedCase cases[] = {
        {{"song.mid"}, expecting([](Options& o) { o.inputPath = "song.mid"; })},
        {{"-o", "out.txt", "song.mid"}, expecting([](Options& o) { o.inputPath = "song.mid"; o.outputPath = "out.txt"; })},
        {{"song.mid", "--tracks", "1,3-5"}, expecting([](Options& o) { o.inputPath = "song.mid"; o.choices.tracks = numbered({1, 3, 4, 5}); o.choices.tracksGiven = true; })},
        {{"--tracks=2", "song.mid"}, expecting([](Options& o) { o.inputPath = "song.mid"; o.choices.tracks = numbered({2}); o.choices.tracksGiven = true; })},
        {{"--channels", "1,10", "song.mid"}, expecting([](Options& o) {
             o.inputPath = "song.mid";
             // Channel n is bit n - 1, so channels 1 and 10 are 0x0001 and 0x0200.
             o.choices.channels = 0x0201;
             o.choices.channelsGiven = true;
         })},
        {{"--right", "t2,3,c4-5", "song.mid"}, expecting([](Options& o) {
             o.inputPath = "song.mid";
             // The 3 has no letter of its own and takes the t of the item before it. A list that
             // starts without a letter is refused below.
             o.choices.rightTracks = numbered({2, 3});
             // Channels 4 and 5 are bits 3 and 4, 0x0008 + 0x0010.
             o.choices.rightChannels = 0x0018;
         })},
        {{"--from", "1:12.4", "--to", "90.25", "song.mid"}, expecting([](Options& o) {
             o.inputPath = "song.mid";
             // Times are whole microseconds: 1:12.4 is 60 + 12.4 seconds.
             o.choices.fromUs = 72400000;
             o.choices.toUs = 90250000;
         })},
        {{"--to", "0.000001", "song.mid"}, expecting([](Options& o) { o.inputPath = "song.mid"; o.choices.toUs = 1; })},
        {{"--transpose", "-12", "song.mid"}, expecting([](Options& o) { o.inputPath = "song.mid"; o.choices.transpose = -12; })},
        {{"--transpose=+7", "song.mid"}, expecting([](Options& o) { o.inputPath = "song.mid"; o.choices.transpose = 7; })},
        {{"--list", "--drums", "--pedal", "--truncate", "song.mid"}, expecting([](Options& o) {
             o.inputPath = "song.mid";
             o.list = o.choices.drums = o.choices.pedal = o.truncate = true;
         })},
        {{"--scl", "w.scl", "--kbm", "a.kbm", "song.mid"}, expecting([](Options& o) {
             o.inputPath = "song.mid";
             o.scalePath = "w.scl";
             o.mapPath = "a.kbm";
         })},
        {{"--", "-odd.mid"}, expecting([](Options& o) { o.inputPath = "-odd.mid"; })},
        {{"--help"}, expecting([](Options& o) { o.help = true; })},
        {{"--version", "--bogus"}, expecting([](Options& o) { o.version = true; })},
    };
    for (const AcceptedCase& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.words));
        Options options;
        UsageError error;
        // On a refusal the message shows the fault's number and the option, as there is no result
        // worth comparing.
        ASSERT_EQ(parse(c.words, options, error), 0) << static_cast<int>(error.fault) << " " << error.option;
        const Options& e = c.expected;
        EXPECT_EQ(orNull(options.inputPath), orNull(e.inputPath));
        EXPECT_EQ(orNull(options.outputPath), orNull(e.outputPath));
        EXPECT_EQ(orNull(options.scalePath), orNull(e.scalePath));
        EXPECT_EQ(orNull(options.mapPath), orNull(e.mapPath));
        EXPECT_EQ(options.help, e.help);
        EXPECT_EQ(options.version, e.version);
        EXPECT_EQ(options.list, e.list);
        EXPECT_EQ(options.truncate, e.truncate);
        EXPECT_EQ(options.choices.pedal, e.choices.pedal);
        EXPECT_EQ(options.choices.drums, e.choices.drums);
        // Kept apart from the set itself, so that a list that was given can be told from the
        // default.
        EXPECT_EQ(options.choices.tracksGiven, e.choices.tracksGiven);
        EXPECT_EQ(options.choices.tracks, e.choices.tracks);
        EXPECT_EQ(options.choices.channels, e.choices.channels);
        EXPECT_EQ(options.choices.channelsGiven, e.choices.channelsGiven);
        EXPECT_EQ(options.choices.rightTracks, e.choices.rightTracks);
        EXPECT_EQ(options.choices.rightChannels, e.choices.rightChannels);
        EXPECT_EQ(options.choices.fromUs, e.choices.fromUs);
        EXPECT_EQ(options.choices.toUs, e.choices.toUs);
        EXPECT_EQ(options.choices.transpose, e.choices.transpose);
    }
}

// The option is the word the error should name: the whole word for an unknown option, the option
// without its value for a bad value, the file name for a second input, and nothing when there is
// no input.
struct RefusedCase {
    Words words;
    UsageFault fault;
    std::string option;
};

TEST(MidiOptions, RefusesWhatItCannotUse) {
    // Several rows sit just past a limit: track 0, channel 17, 60 seconds after a colon, a seventh
    // decimal where microseconds allow six, and a transposition of 128. --drums=yes counts as
    // unknown because that option takes no value. --to 0 leaves no time after the default start,
    // so it is an empty window like 10 to 5.
    const RefusedCase cases[] = {
        {{}, UsageFault::NoInput, ""},
        {{"--list"}, UsageFault::NoInput, ""},
        {{"--bogus", "song.mid"}, UsageFault::UnknownOption, "--bogus"},
        {{"-x", "song.mid"}, UsageFault::UnknownOption, "-x"},
        {{"--drums=yes", "song.mid"}, UsageFault::UnknownOption, "--drums=yes"},
        {{"song.mid", "--tracks"}, UsageFault::MissingValue, "--tracks"},
        {{"song.mid", "-o"}, UsageFault::MissingValue, "-o"},
        {{"--tracks", "0", "song.mid"}, UsageFault::BadTrackList, "--tracks"},
        {{"--tracks", "1,,2", "song.mid"}, UsageFault::BadTrackList, "--tracks"},
        {{"--tracks", "3-1", "song.mid"}, UsageFault::BadTrackList, "--tracks"},
        {{"--tracks", "two", "song.mid"}, UsageFault::BadTrackList, "--tracks"},
        {{"--tracks", "", "song.mid"}, UsageFault::BadTrackList, "--tracks"},
        {{"--channels", "17", "song.mid"}, UsageFault::BadChannelList, "--channels"},
        {{"--channels", "0", "song.mid"}, UsageFault::BadChannelList, "--channels"},
        {{"--right", "2", "song.mid"}, UsageFault::BadRightList, "--right"},
        {{"--right", "t0", "song.mid"}, UsageFault::BadRightList, "--right"},
        {{"--right", "c17", "song.mid"}, UsageFault::BadRightList, "--right"},
        {{"--right", "t2,x3", "song.mid"}, UsageFault::BadRightList, "--right"},
        {{"--from", "1:60", "song.mid"}, UsageFault::BadTime, "--from"},
        {{"--from", "1.1234567", "song.mid"}, UsageFault::BadTime, "--from"},
        {{"--from", "-1", "song.mid"}, UsageFault::BadTime, "--from"},
        {{"--from", "1:2:3", "song.mid"}, UsageFault::BadTime, "--from"},
        {{"--from", "1.", "song.mid"}, UsageFault::BadTime, "--from"},
        {{"--to", "99999999999", "song.mid"}, UsageFault::BadTime, "--to"},
        {{"--from", "10", "--to", "5", "song.mid"}, UsageFault::EmptyWindow, "--to"},
        {{"--to", "0", "song.mid"}, UsageFault::EmptyWindow, "--to"},
        {{"--transpose", "128", "song.mid"}, UsageFault::BadTranspose, "--transpose"},
        {{"--transpose", "1.5", "song.mid"}, UsageFault::BadTranspose, "--transpose"},
        {{"a.mid", "b.mid"}, UsageFault::SecondInput, "b.mid"},
        {{"--kbm", "a.kbm", "song.mid"}, UsageFault::MapWithoutScale, "--kbm"},
    };
    for (const RefusedCase& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.words));
        Options options;
        UsageError error;
        ASSERT_EQ(parse(c.words, options, error), -1);
        EXPECT_EQ(error.fault, c.fault);
        EXPECT_EQ(error.option, c.option);
    }
}

// Parsing comes first and knows nothing of the file. selectionFromOptions then takes the parsed
// choices with the number of tracks, 3 here, which is where a track the file lacks can first be
// noticed.
TEST(MidiOptions, SelectTracksOfTheFileAndKeepTheDrumsWhenChannel10IsNamed) {
    Options options;
    UsageError error;
    ASSERT_EQ(parse({"--tracks", "1,3", "--right", "t3,c2", "--channels", "9-10", "song.mid"}, options, error), 0);
    Selection selection;
    ASSERT_EQ(selectionFromOptions(options, 3, selection, error), 0);
    EXPECT_FALSE(selection.everyTrack);
    EXPECT_EQ(selection.tracks, numbered({1, 3}));
    EXPECT_EQ(selection.rightTracks, numbered({3}));
    // c2 is bit 1. The t3 before it went to the track set.
    EXPECT_EQ(selection.rightChannels, 0x0002);
    // Channels 9 and 10 are bits 8 and 9, 0x0100 + 0x0200.
    EXPECT_EQ(selection.channels, 0x0300);
    // No --drums was given; naming channel 10 is enough to keep the drums.
    EXPECT_TRUE(selection.drums);

    // The assignment inside the call resets options before parsing, so no choice carries over from
    // the line above. selection is reused on purpose in effect: the checks below need both flags
    // to be written afresh.
    ASSERT_EQ(parse({"--channels", "1", "song.mid"}, options = {}, error), 0);
    ASSERT_EQ(selectionFromOptions(options, 3, selection, error), 0);
    EXPECT_FALSE(selection.drums);
    EXPECT_TRUE(selection.everyTrack);

    // Both numbers are valid as a list, so parsing accepts them. Track 4 is refused in the next
    // step, against a file of three.
    ASSERT_EQ(parse({"--tracks", "2,4", "song.mid"}, options = {}, error), 0);
    ASSERT_EQ(selectionFromOptions(options, 3, selection, error), -1);
    EXPECT_EQ(error.fault, UsageFault::TrackNotInFile);
    EXPECT_EQ(error.option, "--tracks");
    EXPECT_EQ(error.value, "4");
}

}  // namespace

// Both ends are included, and they are indexes from 0, not track numbers.
struct RangeCase {
    unsigned first;
    unsigned last;
};

// Ranges within a word, across words and over the whole set, against a bit-by-bit count.
TEST(NumberSets, HoldEveryRangeAddedAndNothingElse) {
    // 63 and 64 lie on either side of a word boundary, and 65535 is the last index. The
    // overlapping pair 5-9 and 7-200 must come out as 5-200, with 1000 apart from it.
    const std::vector<std::vector<RangeCase>> cases = {
        {{0, 0}}, {{63, 64}}, {{0, 63}}, {{64, 127}}, {{1, 62}}, {{65535, 65535}}, {{0, 65535}},
        {{5, 9}, {7, 200}, {1000, 1000}}, {{300, 100}},  // a reversed range adds nothing
    };
    for (const std::vector<RangeCase>& ranges : cases) {
        NumberSet set;
        // A plain flag for each index, filled one by one, so the expected result shares no
        // arithmetic with addRange.
        std::vector<bool> expected(65536, false);
        for (const RangeCase& r : ranges) {
            addRange(set, r.first, r.last);
            for (unsigned n = r.first; n <= r.last && r.first <= r.last; ++n) expected[n] = true;
        }
        // Stays -1 for the reversed range, which is also what lowestFrom must return for an empty
        // set.
        int lowest = -1;
        for (unsigned n = 0; n < 65536; ++n) {
            ASSERT_EQ(contains(set, n), expected[n]) << n;
            if (lowest < 0 && expected[n]) lowest = static_cast<int>(n);
        }
        EXPECT_EQ(lowestFrom(set, 0), lowest);
        if (lowest >= 0) {
            // The search includes its starting index, so asking from the lowest member finds that
            // member again.
            EXPECT_EQ(lowestFrom(set, static_cast<unsigned>(lowest)), lowest);
        }
    }
}

// The ranges overlap and repeat 18000 times, yet the result must be the same as adding each once.
// A 7 is already inside 1-65535 and changes nothing.
TEST(MidiOptions, TakeAListOfTensOfThousandsOfRangesAsOneSet) {
    std::string tracks;
    std::string right;
    for (int i = 0; i < 18000; ++i) {
        if (i > 0) tracks += ',';
        tracks += i % 100 == 1 ? "7" : "1-65535";
        right += i == 0 ? "t1-3,c1-16" : ",t1-3,c1-16";
    }
    Options options;
    UsageError error;
    ASSERT_EQ(parse({"--tracks", tracks, "--right", right, "song.mid"}, options, error), 0);
    // Keeps the test honest if the loop is edited: the list comes to 142919 characters as built
    // here.
    EXPECT_GT(tracks.size(), 128000u);
    NumberSet every;
    // Tracks 1 to 65535 are indexes 0 to 65534, so the set's last index stays empty.
    addRange(every, 0, 65534);
    EXPECT_EQ(options.choices.tracks, every);
    EXPECT_EQ(options.choices.rightTracks, numbered({1, 2, 3}));
    EXPECT_EQ(options.choices.rightChannels, 0xFFFF);
    Selection selection;
    // The list parses, but a file of three tracks lacks everything from 4 up, and the error has to
    // name one of them.
    ASSERT_EQ(selectionFromOptions(options, 3, selection, error), -1);
    EXPECT_EQ(error.fault, UsageFault::TrackNotInFile);
    EXPECT_EQ(error.value, "4") << "the lowest track the file lacks";
}

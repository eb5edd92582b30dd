// The user's choices on paired notes: tracks, channels, window, rounding, transposition, routing, order.
#include "conversion/note_limit.h"
#include "midi_conversion.h"

namespace {

// Feeds hand-made paired notes to the selection step and compares the resulting note list as text,
// with no MIDI bytes or process involved. Small builders make the notes and the Selection,
// selectNotes applies the choices, and formatNoteList turns what is left into lines. Times go in
// as microseconds of the file and come out as whole milliseconds from the window's start. Tracks
// and channels count from 0 here, unlike on the command line, and sets of channels are bit masks.
// The last test takes up where selection ends: adviseOnLimit reads the notes kept, one more than
// the capacity, and the counts per track.
constexpr std::uint64_t Ms = 1000;  // µs

// track, channel, key; start and end in µs
PairedNote note(std::uint16_t track, std::uint8_t channel, std::uint8_t key, std::uint64_t startUs,
                std::uint64_t endUs) {
    // The fields are filled by position, with the times first, while the helper takes the track
    // first; a change in the order of PairedNote's fields must be followed here.
    return {startUs, endUs, track, channel, key};
}

// Track indices chosen, by a flag for each.
NumberSet tracks(std::initializer_list<bool> chosen) {
    NumberSet set;
    unsigned index = 0;
    for (const bool kept : chosen) {
        // A range from index to index adds one number, as both ends belong to it. The index also
        // moves on for a track not chosen, so {false, true} gives the set of track 1 alone.
        if (kept) addRange(set, index, index);
        ++index;
    }
    return set;
}

// One selection and what must come of it. The last two fields have defaults, so a case that drops
// nothing and keeps no key 0 on the left can leave them out.
struct SelectionCase {
    const char* name;
    std::vector<PairedNote> notes;
    Selection selection;
    std::string noteList;
    std::vector<std::pair<DropReason, std::uint64_t>> dropped = {};
    std::uint64_t keyZeroKeptLeft = 0;
};

// The window takes in its start and leaves out its end: a note that begins at toUs is outside, and
// so is one that ends at fromUs.
Selection window(std::uint64_t fromUs, std::uint64_t toUs) {
    Selection s;
    s.fromUs = fromUs;
    s.toUs = toUs;
    return s;
}

Selection keeping(const NumberSet& chosenTracks, std::uint16_t channels) {
    Selection s;
    // Cleared so that the set of tracks decides; a default Selection takes notes from all tracks.
    // A note must then pass both the set and the channel mask.
    s.everyTrack = false;
    s.tracks = chosenTracks;
    s.channels = channels;
    return s;
}

// Sends notes to the right without leaving any out. The track or the channel is enough: in the
// table below, track 1 on channel 0 and track 0 on channel 4 both get the minus sign.
Selection routing(const NumberSet& rightTracks, std::uint16_t rightChannels) {
    Selection s;
    s.rightTracks = rightTracks;
    s.rightChannels = rightChannels;
    return s;
}

Selection transposed(int semitones) {
    Selection s;
    s.transpose = semitones;
    return s;
}

TEST(NoteSelection, AppliesTheChoicesInTurn) {
    // Onset and end are rounded apart, and the duration is their difference: 1499 to 2500 µs gives
    // 1 to 3 and so 2 ms, though the length alone would round to 1. By the same rule 1500 to 2499
    // µs becomes 2 to 2 and is dropped, while 0 to 500 µs stays as 1 ms. In the window of 1000 to
    // 2200 ms, the note from 500 to 1500 ms is cut to 1000 to 1500 and printed as 0 and 500. For
    // the last representable time it is the end that counts: two notes share an onset, and the one
    // ending 1 ms later is dropped.
    const SelectionCase cases[] = {
        {"onset and end rounded on their own: 1.499 and 2.5 ms give 1 and 3",
         {note(0, 0, 60, 1499, 2500)}, {}, "1 60 2\n"},
        {"notes shorter than 1 ms after rounding are dropped",
         {note(0, 0, 60, 0, 499), note(0, 0, 62, 1500, 2499), note(0, 0, 64, 0, 500)}, {}, "0 64 1\n",
         {{DroppedShorterThan1Ms, 2}}},
        {"the window cuts notes at its edges and starts at 0",
         {note(0, 0, 60, 0, 1000 * Ms), note(0, 0, 62, 500 * Ms, 1500 * Ms), note(0, 0, 64, 2000 * Ms, 2500 * Ms),
          note(0, 0, 65, 2200 * Ms, 2300 * Ms)},
         window(1000 * Ms, 2200 * Ms), "0 62 500\n1000 64 200\n", {{DroppedOutsideWindow, 2}}},
        {"--tracks and --channels", {note(0, 0, 60, 0, Ms), note(1, 0, 62, 0, Ms), note(1, 3, 64, 0, Ms)},
         keeping(tracks({false, true}), 0x0001), "0 62 1\n", {{DroppedTrackOrChannel, 2}}},
        {"--right by track and by channel", {note(0, 0, 60, 0, Ms), note(1, 0, 62, 0, Ms), note(0, 4, 64, 0, Ms)},
         routing(tracks({false, true}), 1u << 4), "0 60 1\n0 -62 1\n0 -64 1\n"},
        {"key 0 stays left, -0 would read as 0", {note(0, 0, 0, 0, Ms), note(0, 0, 1, 0, Ms)},
         routing(tracks({true}), 0), "0 0 1\n0 -1 1\n", {}, 1},
        {"sorted by onset, then pitch, left before right",
         {note(1, 0, 64, 0, Ms), note(0, 0, 67, 2 * Ms, 3 * Ms), note(0, 0, 64, 0, Ms), note(0, 0, 60, 0, 2 * Ms)},
         routing(tracks({false, true}), 0), "0 60 2\n0 64 1\n0 -64 1\n2 67 1\n"},
        {"--transpose moves keys; those leaving 0 to 127 are dropped",
         {note(0, 0, 60, 0, Ms), note(0, 0, 120, 0, Ms), note(0, 0, 5, 0, Ms)}, transposed(12), "0 17 1\n0 72 1\n",
         {{DroppedKeyOutOfRange, 1}}},
        {"--transpose down", {note(0, 0, 60, 0, Ms), note(0, 0, 5, 0, Ms)}, transposed(-6), "0 54 1\n",
         {{DroppedKeyOutOfRange, 1}}},
        {"notes alike but for their length go shortest first, whatever order they started in",
         {note(0, 1, 60, 0, 2 * Ms), note(0, 0, 60, 0, Ms), note(1, 2, 60, 0, 3 * Ms)}, {}, "0 60 1\n0 60 2\n0 60 3\n"},
        {"a note list holds no time past 4294967039 ms",
         {note(0, 0, 60, 4294967038 * Ms, 4294967039 * Ms), note(0, 0, 62, 4294967038 * Ms, 4294967040 * Ms)}, {},
         "4294967038 60 1\n", {{DroppedBeyondLastMs, 1}}},
    };
    for (const SelectionCase& c : cases) {
        SCOPED_TRACE(c.name);
        const SelectedNotes selected = selectNotes(c.notes, c.selection, DefaultNoteCapacity);
        EXPECT_EQ(formatNoteList(selected.notes), c.noteList);
        // Starts at zero for all reasons, so a reason the case does not name must have dropped
        // nothing.
        std::array<std::uint64_t, DropReasonCount> expected{};
        for (const auto& [reason, count] : c.dropped) expected[reason] = count;
        EXPECT_EQ(selected.dropped, expected);
        EXPECT_EQ(selected.keyZeroKeptLeft, c.keyZeroKeptLeft);
    }
}

TEST(NoteSelection, WritesCentsWithThreeDecimals) {
    // The sign of the right channel stands before the cents as before a key. The last note is not
    // in cents and so prints as a plain number without decimals.
    const std::vector<OutputNote> notes{{.onsetMs = 0, .durationMs = 500, .pitch = 5984.3587, .inCents = true},
                                        {.onsetMs = 500, .durationMs = 250, .pitch = 6900.0, .right = true, .inCents = true},
                                        {.onsetMs = 750, .durationMs = 1, .pitch = 128.0004, .inCents = true},
                                        {.onsetMs = 750, .durationMs = 3, .pitch = 61, .right = true}};
    EXPECT_EQ(formatNoteList(notes), "0 5984.359 500\n500 -6900.000 250\n750 128.000 1\n750 -61 3\n");
}

// Notes in an order of their own, shuffled, with ties of onset and pitch among them.
std::vector<PairedNote> shuffledNotes(int count) {
    std::vector<PairedNote> notes;
    // The fixed seed gives the same notes in each run. The multiplication wraps modulo 2^32, which
    // is defined for unsigned numbers.
    std::uint32_t state = 12345;
    for (int i = 0; i < count; ++i) {
        state = state * 1103515245u + 12345u;
        // Shift comes before &, so this takes ten bits, 0 to 1023, and the key below takes two, 60
        // to 63. 3000 notes on at most 4096 pairs of onset and key make ties certain in practice,
        // and lengths of 1 to 5 ms then decide between them.
        const std::uint64_t startMs = state >> 16 & 0x3FF;
        const auto key = static_cast<std::uint8_t>(60 + (state >> 8 & 3));
        notes.push_back(note(static_cast<std::uint16_t>(i % 3), static_cast<std::uint8_t>(i % 2), key,
                             startMs * Ms, (startMs + 1 + i % 5) * Ms));
    }
    return notes;
}

// The whole list sorted from the formula: onset, pitch, left before right, duration.
std::string sortedWhole(const std::vector<PairedNote>& notes, std::size_t lines) {
    std::vector<std::size_t> order(notes.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
    // The side is not compared, as the test routes nothing to the right. At equal onsets the
    // earlier end is the shorter duration. Notes still equal after that print the same line, so
    // their order cannot show.
    std::stable_sort(order.begin(), order.end(), [&notes](std::size_t a, std::size_t b) {
        if (notes[a].startUs != notes[b].startUs) return notes[a].startUs < notes[b].startUs;
        if (notes[a].key != notes[b].key) return notes[a].key < notes[b].key;
        return notes[a].endUs < notes[b].endUs;
    });
    std::string text;
    for (std::size_t i = 0; i < std::min(lines, order.size()); ++i) {
        const PairedNote& n = notes[order[i]];
        text += std::to_string(n.startUs / Ms) + " " + std::to_string(n.key) + " " +
                std::to_string((n.endUs - n.startUs) / Ms) + "\n";
    }
    return text;
}

TEST(NoteSelection, KeepsTheFirstNotesPastTheCapacityAndCountsTheRest) {
    const std::vector<PairedNote> notes = shuffledNotes(3000);
    // From no capacity at all to more than there are notes. At 2999 the one extra note is the last
    // of the 3000; at 5000 the list simply ends.
    for (const std::size_t capacity : {std::size_t{0}, std::size_t{1}, std::size_t{100}, std::size_t{2999},
                                       std::size_t{5000}}) {
        SCOPED_TRACE(capacity);
        const SelectedNotes selected = selectNotes(notes, Selection{}, capacity);
        // The total and the counts per track cover all the notes, however few are kept; the
        // refusal and its advice are worded from them.
        EXPECT_EQ(selected.total, 3000u);
        EXPECT_EQ(selected.perTrack, (std::vector<std::uint64_t>{1000, 1000, 1000}));
        // One note past the capacity is kept as well: it is the first that does not fit, and the
        // limit advice needs its onset.
        EXPECT_EQ(formatNoteList(selected.notes), sortedWhole(notes, capacity + 1));
    }
}

// Retuned cents are held as the note list prints them, so that notes that print alike sort alike:
// the nearest thousandth, also where the product of one multiplication lies next to a half.
TEST(NoteSelection, CentsAreHeldAsPrinted) {
    // Mostly values close to half a thousandth, where multiplying by 1000 can itself round and tip
    // the result the wrong way. Others carry into the next whole number, as 127.9996 does to 128,
    // or vanish to 0.
    std::vector<double> values{6900.0001, 6899.9999, 127.9996, 127.99949999999999, 0.0005, 1.0005, 2.0005,
                               16777215.9996, 4400.1234567, 1e-9};
    // Steps of half a thousandth from 128 up to nearly 228, so that each odd i lands at a half,
    // shifted by -3 to 3 times 1e-13 to fall just below, at or just above it.
    for (int i = 0; i < 200000; ++i) values.push_back(128.0 + i * 0.0005 + (i % 7 - 3) * 1e-13);
    for (const double cents : values) {
        std::array<char, 64> text{};
        std::snprintf(text.data(), text.size(), "%.3f", cents);
        // Exact equality is meant: the held value must be the very double that the printed text
        // reads back as, or two notes printed alike could still compare as different.
        ASSERT_EQ(printedCents(cents), std::strtod(text.data(), nullptr)) << text.data();
    }
}

TEST(NoteSelection, CountsTheDrumKeysItKeeps) {
    // Channel 9 counted from 0 is MIDI channel 10, the percussion channel of General MIDI; the
    // third note, on channel 0, must not be counted.
    const std::vector<PairedNote> notes{note(0, 9, 36, 0, Ms), note(0, 9, 38, Ms, 2 * Ms), note(0, 0, 60, 0, Ms)};
    Selection drums;
    drums.drums = true;
    EXPECT_EQ(selectNotes(notes, drums, DefaultNoteCapacity).drumKeys, 2u);
    EXPECT_EQ(selectNotes(notes, Selection{}, DefaultNoteCapacity).drumKeys, 0u);
}

// Input and expected advice for a piece over the limit. firstLeftOutMs is measured from the
// window's start, toUs in the file's own time, and toUs has no meaning unless suggestTo is set.
struct LimitCase {
    const char* name;
    std::vector<OutputNote> notes;  // the first capacity + 1, sorted
    std::vector<std::uint64_t> perTrack;
    std::uint64_t fromUs;
    std::size_t capacity;
    std::uint32_t firstLeftOutMs;
    bool suggestTo;
    std::uint64_t toUs;
    std::vector<int> fittingTracks;
};

// The onset and the track are what the advice depends on here, so the other fields are fixed.
OutputNote at(std::uint32_t onsetMs, std::uint16_t track) {
    return {.onsetMs = onsetMs, .durationMs = 10, .pitch = 60, .right = false, .channel = 0, .track = track};
}

TEST(NoteLimit, AdvisesAWindowAndTracksThatFit) {
    // The end suggested is the last tenth surely before the first note left out: 72463 ms gives
    // 72.4 s. A note printed at 7200 ms may start at 7199.5 in the file, so 7.2 s could still let
    // it in and 7.1 s is given. With the window from 60 s, 1500 ms stands for 61.5 s and gives
    // 61.4 s. Tracks are added in order while the sum fits: counts of 1, 0, 2 and 1 with a
    // capacity of 2 take the first, pass over the empty one and the 2, and take the last.
    const LimitCase cases[] = {
        {"the --to before the first note left out, in tenths of a second",
         {at(0, 0), at(100, 1), at(72463, 1)}, {2, 2}, 0, 2, 72463, true, 72400000, {0}},
        {"a first note left out at a tenth exactly: 0.5 ms earlier, a tenth less",
         {at(0, 0), at(5000, 1), at(7200, 1)}, {1, 2}, 0, 2, 7200, true, 7100000, {0}},
        {"measured from --from, in the file's time", {at(0, 0), at(0, 0), at(1500, 0)}, {3}, 60000000, 2, 1500, true,
         61400000, {}},
        {"no --to when the first note left out starts at the window's start", {at(0, 0), at(0, 1), at(0, 2)},
         {1, 1, 1}, 0, 2, 0, false, 0, {0, 1}},
        {"tracks without notes are passed over", {at(0, 0), at(0, 2), at(5, 2)}, {1, 0, 2, 1}, 0, 2, 5, false, 0,
         {0, 3}},
    };
    for (const LimitCase& c : cases) {
        SCOPED_TRACE(c.name);
        SelectedNotes selected;
        selected.notes = c.notes;
        selected.perTrack = c.perTrack;
        // The total comes from the counts per track and not from the notes, which stop one past
        // the capacity: the first case lists 3 notes of 4.
        for (const std::uint64_t n : c.perTrack) selected.total += n;
        const LimitAdvice advice = adviseOnLimit(selected, c.fromUs, c.capacity);
        EXPECT_EQ(advice.firstLeftOutMs, c.firstLeftOutMs);
        EXPECT_EQ(advice.suggestTo, c.suggestTo);
        if (c.suggestTo) {
            EXPECT_EQ(advice.toUs, c.toUs);
        }
        EXPECT_EQ(advice.fittingTracks, c.fittingTracks);
    }
}

}  // namespace

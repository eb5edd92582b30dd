// A file's own pitch: the bend in force when a note starts, by its channel's range, and the
// tuning the MIDI Tuning Standard's messages give a key, from bytes built here to the note list.
#include <array>
#include <cmath>
#include <cstdio>

#include "midi/mts_messages.h"
#include "midi_conversion.h"

namespace {

// Byte builders assemble tuning messages and MIDI events, convert() turns the resulting file into
// a note list and counts, and the tests compare both with expected values. A key left alone is
// expected as its bare number, while a bent or tuned one is expected in cents with three decimals.
// Expected tunings are rounded through the same three-byte form that the message carries, so the
// texts can match exactly. The message builders leave out the leading 0xF0, which sysexMessage
// supplies. Centre is the middle of the 14-bit range, used for pitch bends and for two-byte scale
// offsets alike.
constexpr int Centre = 8192;

// Quarter-comma meantone with A4 at 6900 cents: each pitch class n fifths of 1200·log2(3/2)
// less a quarter of 1200·log2(81/80) from A, Eb to G#.
double meantoneCents(int key) {
    // Indexed by pitch class from C. C lies three fifths below A (C-G-D-A), hence -3, and A itself
    // is 0, which keeps key 69 at 6900.
    constexpr std::array<int, 12> FifthsFromA{-3, 4, -1, -6, 1, -4, 3, -2, 5, 0, -5, 2};  // C to B
    const double fifth = 1200.0 * std::log2(1.5) - 1200.0 * std::log2(81.0 / 80.0) / 4.0;
    // Just the difference from an equal-tempered fifth of 700 cents is scaled, so whole octaves
    // drop out. The fifth is about 696.58 cents, so C moves by -3 × -3.42 and key 60 comes to
    // about 6010.26.
    return 100.0 * key + FifthsFromA[static_cast<std::size_t>(key % 12)] * (fifth - 700.0);
}

// A pitch as the Tuning Standard sends it: the semitone below it, and 14 bits of a semitone.
Bytes frequencyBytes(double cents) {
    // Floor leaves a remainder from 0 up to 100 cents, so the fraction sent is never negative.
    int semitone = static_cast<int>(std::floor(cents / 100.0));
    // One step is 100/16384 of a cent, about 0.0061. Rounding to the nearest step keeps the error
    // within half of that, the tolerance the exported dump is held to below.
    long fraction = std::lround((cents - 100.0 * semitone) * 16384.0 / 100.0);
    // A pitch within half a step under the next semitone rounds up to 16384, which does not fit 14
    // bits: 6099.999 gives 16384 and has to become semitone 61, fraction 0. Without the carry, the
    // high part would be 128 and set the bit that data bytes keep clear.
    if (fraction == 16384) ++semitone, fraction = 0;
    // High seven bits first. 6012.5 cents is semitone 60 and 2048 steps, sent as 60, 16, 0.
    return {static_cast<std::uint8_t>(semitone), static_cast<std::uint8_t>(fraction >> 7),
            static_cast<std::uint8_t>(fraction & 0x7F)};
}

// What the three bytes say, from the standard's own definition.
double centsSent(const Bytes& frequency) {
    // Inverse of frequencyBytes, up to its rounding. Expected lines pass through both, so they
    // hold the pitch that was sent and not the one asked for.
    return frequency[0] * 100.0 + (frequency[1] * 128 + frequency[2]) * (100.0 / 16384.0);
}

// XOR over what it is given, cut to seven bits so that the result is itself a data byte. The
// caller passes the body before the checksum and 0xF7 are appended, since neither takes part.
std::uint8_t checksum(const Bytes& body) {
    std::uint8_t sum = 0;
    for (const std::uint8_t byte : body) sum ^= byte;
    return sum & 0x7F;
}

// A bulk dump (non-real-time 08 01) of program to every key, checksummed, name and all.
Bytes bulkDump(int program, double (*cents)(int)) {
    // These five bytes and the sixteen of the name put the first key's pitch at index 21.
    Bytes body{0x7E, 0x7F, 0x08, 0x01, static_cast<std::uint8_t>(program)};
    // The name field has a fixed width of sixteen characters, so the thirteen letters are padded
    // with three spaces. A shorter text would shift every pitch after it.
    body = body + text("quarter-comma   ");
    // The keys carry no numbers of their own: position alone says which key a triple belongs to,
    // so all 128 go out in order, 384 bytes in all.
    for (int key = 0; key < 128; ++key) body = body + frequencyBytes(cents(key));
    // The checksum ends up second to last, where the malformed-message test looks for it.
    return body + Bytes{checksum(body), 0xF7};
}

// Single-note changes: real-time 08 02 to a program, or 08 07 to a bank and program.
Bytes singleNotes(std::uint8_t universal, int bank, int program, std::initializer_list<std::pair<int, double>> keys) {
    // A negative bank means the form without a bank. Bank 0 is a real bank and gets the longer
    // form.
    Bytes body{universal, 0x7F, 0x08, static_cast<std::uint8_t>(bank < 0 ? 0x02 : 0x07)};
    if (bank >= 0) body.push_back(static_cast<std::uint8_t>(bank));
    // The count tells the reader how many four-byte entries follow, so it must agree with the loop
    // below.
    body = body + Bytes{static_cast<std::uint8_t>(program), static_cast<std::uint8_t>(keys.size())};
    for (const auto& [key, cents] : keys) body = body + Bytes{static_cast<std::uint8_t>(key)} + frequencyBytes(cents);
    return body + Bytes{0xF7};
}

// Scale/octave tuning of the channels in the mask (bit c: channel c + 1), twelve offsets in cents.
Bytes scaleOctave(bool twoBytes, std::uint32_t channels, const std::array<double, 12>& offsets) {
    // The sixteen mask bits are spread over three seven-bit bytes, highest channels first: 15 and
    // 16, then 8 to 14, then 1 to 7. Channel 2 gives 0, 0, 2, and channels 15 and 16 give 3, 0, 0.
    Bytes body{0x7F, 0x7F, 0x08, static_cast<std::uint8_t>(twoBytes ? 0x09 : 0x08),
               static_cast<std::uint8_t>(channels >> 14 & 0x03), static_cast<std::uint8_t>(channels >> 7 & 0x7F),
               static_cast<std::uint8_t>(channels & 0x7F)};
    for (const double cents : offsets) {
        if (!twoBytes) {
            // Whole cents around 64, so -14 is sent as 50. Offsets must lie from -64 to 63 to fit
            // seven bits, and the cast drops a fraction.
            body.push_back(static_cast<std::uint8_t>(cents + 64));
            continue;
        }
        // Steps of 100/8192 of a cent around the centre. -13.671875 is exactly -1120 steps, giving
        // 7072, sent as 55 and 32, so the case that uses it loses nothing to rounding. An offset
        // of +100 would reach 16384 and overflow the 14 bits.
        const long value = std::lround(cents * 8192.0 / 100.0) + Centre;
        body = body + Bytes{static_cast<std::uint8_t>(value >> 7), static_cast<std::uint8_t>(value & 0x7F)};
    }
    return body + Bytes{0xF7};
}

// Three decimals are the precision at which the tests compare pitches. The line break is part of
// the result, so lines can be joined as they are.
std::string centsLine(std::uint32_t onset, double cents, std::uint32_t duration) {
    char line[64];
    std::snprintf(line, sizeof line, "%u %.3f %u\n", onset, cents, duration);
    return line;
}

// The two counts default to zero, so a row that leaves them out expects no bent note and no bend
// moving under a sounding one.
struct BendCase {
    const char* name;
    Bytes events;
    std::string noteList;
    std::uint64_t bent = 0;
    std::uint64_t bendMoved = 0;
};

// Each case is converted twice, with the file's tuning and without it, so the same events also
// show that switching it off leaves bare keys and zero counts.
TEST(FileTuning, ANoteTakesTheBendInForceWhenItStartsByItsChannelsRange) {
    const Bytes note = on(0, 0, 60) + off(480, 0, 60);
    // The expected pitch is the key's cents plus (bend - 8192) / 8192 of the range. Half of the
    // default 200 cents turns 6000 into 6100, half of 12 semitones gives 6600, and the lowest bend
    // over 150 cents gives 5850. The top value is 8191 steps above the centre, so it reaches
    // 199.976 cents and not 200.
    const BendCase cases[] = {
        {"half the default range of 2 semitones up", pitchBend(0, 0, Centre + 4096) + note, "0 6100.000 500\n", 1},
        {"RPN 0 of 12 semitones, +4096", registeredParameter(0, 0, 0, 12) + pitchBend(0, 0, Centre + 4096) + note,
         "0 6600.000 500\n", 1},
        {"a range of a semitone and 50 cents, the lowest bend", registeredParameter(0, 0, 0, 1, 50) + pitchBend(0, 0, 0) + note,
         "0 5850.000 500\n", 1},
        {"the highest bend stops a step short of the range", pitchBend(0, 0, 16383) + note,
         centsLine(0, 6000.0 + 8191.0 * 200.0 / 8192.0, 500), 1},
        {"a bend back at the centre is none", pitchBend(0, 0, 100) + pitchBend(0, 0, Centre) + note, "0 60 500\n"},
        {"the bend of another channel", pitchBend(0, 1, 0) + note, "0 60 500\n"},
        {"reset all controllers centres the bend", pitchBend(0, 0, 0) + controller(0, 0, 121, 0) + note, "0 60 500\n"},
        {"data entry after an NRPN is not the bend range",
         controller(0, 0, 99, 0) + controller(0, 0, 98, 0) + controller(0, 0, 6, 12) + pitchBend(0, 0, Centre + 4096) + note,
         "0 6100.000 500\n", 1},
        {"a bend that moves under a sounding note leaves it as it started",
         on(0, 0, 60) + pitchBend(240, 0, 0) + off(240, 0, 60) + on(0, 0, 64) + off(480, 0, 64),
         "0 60 500\n500 6200.000 500\n", 1, 1},
        {"a bend to where it was moves nothing", on(0, 0, 60) + pitchBend(240, 0, Centre) + off(240, 0, 60), "0 60 500\n"},
    };
    for (const BendCase& c : cases) {
        SCOPED_TRACE(c.name);
        const Conversion conversion = convert(singleTrack(c.events));
        ASSERT_EQ(conversion.read, 0);
        EXPECT_EQ(conversion.noteList, c.noteList);
        EXPECT_EQ(conversion.selected.bent, c.bent);
        EXPECT_EQ(conversion.selected.bendMoved, c.bendMoved);
        Selection keysAlone;
        keysAlone.fileTuning = false;
        const Conversion off = convert(singleTrack(c.events), keysAlone);
        // The list is not compared here; what counts is that no note is given in cents.
        for (const OutputNote& n : off.selected.notes) EXPECT_FALSE(n.inCents);
        EXPECT_EQ(off.selected.bent + off.selected.bendMoved, 0u);
    }
}

// A bend 2048 below the centre is a quarter of 200 cents, so key 69 sounds at 6850. Key, bend and
// sounding pitch are checked as separate fields, because a pitch alone could not tell which part
// came from the bend.
TEST(FileTuning, EveryNoteKeepsItsVelocityAndItsBendApart) {
    const Conversion c = convert(singleTrack(pitchBend(0, 0, Centre - 2048) + on(0, 0, 69, 127) + off(480, 0, 69) +
                                             on(0, 0, 69, 64) + off(480, 0, 69) + on(0, 0, 69, 32) + off(480, 0, 69)));
    // Has to stop the test on a mismatch, since the loop indexes three notes.
    ASSERT_EQ(c.selected.notes.size(), 3u);
    const std::uint8_t velocities[] = {127, 64, 32};
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(c.selected.notes[i].velocity, velocities[i]);
        EXPECT_EQ(c.selected.notes[i].key, 69);
        EXPECT_EQ(c.selected.notes[i].bendCents, -50.0);
        EXPECT_EQ(c.selected.notes[i].pitch, 6850.0);
    }
}

// Holds a whole file and not just events, because some cases need two tracks. The count is of
// notes that took a tuning from the file.
struct TuningCase {
    const char* name;
    Bytes file;
    std::string noteList;
    std::uint64_t fileTuned;
};

TEST(FileTuning, TuningMessagesGiveAPitchToTheKeysOfTheChannelsTheyAddress) {
    const Bytes dump = bulkDump(0, meantoneCents);
    // The delta goes on the first event alone, and the three releases come together 480 ticks
    // later. Chords placed one after another therefore start at 0, 500 and 1000 in the note list.
    const auto chord = [](std::uint32_t delta, int channel) {
        return on(delta, channel, 60) + on(0, channel, 64) + on(0, channel, 69) + off(480, channel, 60) +
               off(0, channel, 64) + off(0, channel, 69);
    };
    const auto meantone = [](std::uint32_t onset, std::initializer_list<int> keys) {
        std::string lines;
        for (const int key : keys) lines += centsLine(onset, centsSent(frequencyBytes(meantoneCents(key))), 500);
        return lines;
    };
    // About 6868.23 cents, so the message carries semitone 68 and a fraction, although the key it
    // retunes is 69.
    const double a432 = 6900.0 + 1200.0 * std::log2(432.0 / 440.0);
    // Index 4 is E, counted from C, and key 64 is the chord's E.
    const std::array<double, 12> flatE{0, 0, 0, 0, -14, 0, 0, 0, 0, 0, 0, 0};
    const Bytes twoChannels = header(1, 2, 480);
    // Scale/octave cases expect three tuned notes although just E moves: a zero offset still
    // counts as tuning and prints in cents. Lines at one onset stand in order of pitch, which is
    // why the meantone C and E fall between the plain 60 and 64. In the last case the channel
    // chose bank 2, so the change sent to bank 0 of the same program leaves key 64 alone.
    const TuningCase cases[] = {
        {"a bulk dump tunes every key of every channel, from the next note on",
         singleTrack(chord(0, 0) + sysexMessage(0, dump) + chord(0, 0) + chord(0, 3)),
         "0 60 500\n0 64 500\n0 69 500\n" + meantone(500, {60, 64, 69}) + meantone(1000, {60, 64, 69}), 6},
        {"a real-time single-note change of A4 to 432 Hz, and 7F 7F 7F changing nothing",
         singleTrack(sysexMessage(0, singleNotes(0x7F, -1, 0, {{69, a432}})) +
                     sysexMessage(0, Bytes{0x7F, 0x7F, 0x08, 0x02, 0x00, 0x01, 69, 0x7F, 0x7F, 0x7F, 0xF7}) + chord(0, 0)),
         "0 60 500\n0 64 500\n" + centsLine(0, centsSent(frequencyBytes(a432)), 500), 1},
        {"a non-real-time change in a bank",
         singleTrack(sysexMessage(0, singleNotes(0x7E, 5, 0, {{64, 6390.0}, {60, 5990.0}})) + chord(0, 0)),
         centsLine(0, centsSent(frequencyBytes(5990.0)), 500) + centsLine(0, centsSent(frequencyBytes(6390.0)), 500) +
             "0 69 500\n", 2},
        {"scale/octave tuning, one byte, on channel 2 alone",
         singleTrack(sysexMessage(0, scaleOctave(false, 1u << 1, flatE)) + chord(0, 0) + chord(0, 1)),
         "0 60 500\n0 64 500\n0 69 500\n" + centsLine(500, 6000.0, 500) + centsLine(500, 6386.0, 500) +
             centsLine(500, 6900.0, 500), 3},
        {"scale/octave tuning, two bytes, on channels 15 and 16",
         singleTrack(sysexMessage(0, scaleOctave(true, 3u << 14, {0, 0, 0, 0, -13.671875, 0, 0, 0, 0, 0, 0, 0})) +
                     chord(0, 15)),
         centsLine(0, 6000.0, 500) + centsLine(0, 6400.0 - 13.671875, 500) + centsLine(0, 6900.0, 500), 3},
        {"where the file chooses tuning programs (RPN 3), a dump tunes the channels that choose its program",
         twoChannels + track(registeredParameter(0, 0, 3, 1) + sysexMessage(0, bulkDump(1, meantoneCents)) +
                             chord(0, 0) + endOfTrack()) +
             track(chord(0, 1) + endOfTrack()),
         "0 60 500\n" + meantone(0, {60, 64}) + "0 64 500\n" + meantone(0, {69}) + "0 69 500\n", 3},
        {"where it does not, a dump to any program tunes every channel",
         twoChannels + track(sysexMessage(0, bulkDump(1, meantoneCents)) + chord(0, 0) + endOfTrack()) +
             track(chord(0, 1) + endOfTrack()),
         meantone(0, {60, 60, 64, 64, 69, 69}), 6},
        {"a bank chosen by RPN 4 with its program by RPN 3",
         singleTrack(registeredParameter(0, 0, 4, 2) + registeredParameter(0, 0, 3, 7) +
                     sysexMessage(0, singleNotes(0x7F, 2, 7, {{60, 6010.0}})) +
                     sysexMessage(0, singleNotes(0x7F, 0, 7, {{64, 6410.0}})) + chord(0, 0)),
         centsLine(0, centsSent(frequencyBytes(6010.0)), 500) + "0 64 500\n0 69 500\n", 1},
    };
    for (const TuningCase& c : cases) {
        SCOPED_TRACE(c.name);
        const Conversion conversion = convert(c.file);
        ASSERT_EQ(conversion.read, 0);
        EXPECT_EQ(conversion.noteList, c.noteList);
        EXPECT_EQ(conversion.selected.fileTuned, c.fileTuned);
        EXPECT_TRUE(conversion.tuningWarnings.empty());
        Selection keysAlone;
        keysAlone.fileTuning = false;
        // The same bytes with the file's tuning switched off must count no tuned note.
        EXPECT_EQ(convert(c.file, keysAlone).selected.fileTuned, 0u);
    }
}

// The tuning is found by the key as written, 60, and the two semitones are added after. Looking up
// the transposed key 62 would lose the 12.5 cents. That value is 2048 whole steps, so the expected
// text needs no rounding.
TEST(FileTuning, ATranspositionMovesTheFilesPitchByItsSemitones) {
    Selection up;
    up.transpose = 2;
    const Conversion c =
        convert(singleTrack(sysexMessage(0, singleNotes(0x7F, -1, 0, {{60, 6012.5}})) + pitchBend(0, 0, Centre + 2048) +
                            on(0, 0, 60) + off(480, 0, 60)), up);
    EXPECT_EQ(c.noteList, "0 6262.500 500\n");  // 6012.5, two semitones, and a quarter of the range
}

// The message is held without its leading 0xF0, as sysexMessage takes it.
struct MalformedCase {
    const char* name;
    Bytes message;
    TuningMessageFault fault;
};

TEST(FileTuning, AMessageMalformedOrCutShortIsAWarningWithItsOffsetAndTunesNothing) {
    Bytes dump = bulkDump(0, meantoneCents);
    Bytes badChecksum = dump;
    // Flips the lowest bit of the checksum, just before 0xF7. The high bit stays clear, so the
    // mismatch is the one thing wrong with the message.
    badChecksum[badChecksum.size() - 2] ^= 0x01;
    Bytes highByte = singleNotes(0x7F, -1, 0, {{60, 6012.0}});
    // Index 7 is the semitone byte of the first entry, after four header bytes, program, count and
    // key.
    highByte[7] = 0x81;
    // Two keys, so that cutting five bytes, the second entry and 0xF7, leaves one complete entry
    // under a count of two. Key 60 must then stay untuned too: a message is taken whole or not at
    // all.
    const Bytes change = singleNotes(0x7F, -1, 0, {{60, 6012.0}, {64, 6412.0}});
    const MalformedCase cases[] = {
        {"a dump cut short", Bytes(dump.begin(), dump.begin() + 200) + Bytes{0xF7}, TuningMessageFault::CutShort},
        {"a single-note change with fewer keys than it counts", Bytes(change.begin(), change.end() - 5) + Bytes{0xF7},
         TuningMessageFault::CutShort},
        {"a message without its end byte", Bytes(change.begin(), change.end() - 1), TuningMessageFault::CutShort},
        {"no form at all", Bytes{0x7F, 0x7F, 0x08, 0xF7}, TuningMessageFault::CutShort},
        {"bytes past the form", Bytes(change.begin(), change.end() - 1) + Bytes{0x01, 0xF7}, TuningMessageFault::Malformed},
        {"a byte with its high bit set", highByte, TuningMessageFault::Malformed},
        {"a dump whose checksum does not match", badChecksum, TuningMessageFault::ChecksumDiffers},
    };
    for (const MalformedCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The first note moves the message away from the start of the track, so its offset is put
        // to the test, and key 60 after it would show a tuning that was applied by mistake.
        const Bytes events = on(0, 0, 62) + off(480, 0, 62) + sysexMessage(0, c.message) + on(0, 0, 60) + off(480, 0, 60);
        const Bytes file = singleTrack(events);
        const Conversion conversion = convert(file);
        ASSERT_EQ(conversion.read, 0);
        EXPECT_EQ(conversion.noteList, "0 62 500\n500 60 500\n");
        // Fourteen bytes of file header, eight of track header, the first note's events, and one
        // byte for the message's zero delta time.
        const std::size_t messageAt = 14 + 8 + (on(0, 0, 62) + off(480, 0, 62)).size() + 1;
        // Checks the sum above against the file itself before the reported offset is compared with
        // it.
        ASSERT_EQ(file[messageAt], 0xF0);
        ASSERT_EQ(conversion.tuningWarnings.size(), 1u);
        EXPECT_EQ(conversion.tuningWarnings[0].fault, c.fault);
        EXPECT_EQ(conversion.tuningWarnings[0].offset, messageAt);
    }
}

// The bulk dump the companion exports for other instruments, read back by the reader: every key at
// its pitch within what the dump's 14 bits of a semitone hold.
TEST(FileTuning, TheExportedDumpReadsBackToItsPitches) {
    KeyPitches pitches{};
    for (int key = 0; key < 128; ++key) pitches[static_cast<std::size_t>(key)] = meantoneCents(key);
    const std::vector<std::uint8_t> dump = bulkTuningDump("quarter-comma", pitches);
    ASSERT_EQ(dump.front(), 0xF0);
    // The exported dump comes with its own 0xF0, dropped here because sysexMessage writes one.
    Bytes events = sysexMessage(0, Bytes(dump.begin() + 1, dump.end()));
    // The keys sound one after another, each for 48 ticks, all of them after the dump has taken
    // effect.
    for (int key = 0; key < 128; ++key) events = events + on(0, 0, key) + off(48, 0, key);
    const Conversion c = convert(singleTrack(events));
    ASSERT_EQ(c.read, 0);
    EXPECT_TRUE(c.tuningWarnings.empty());
    // Keys 0 and 1 lie below the 128 cents from which a note list reads cents.
    ASSERT_EQ(c.selected.notes.size(), 126u);
    EXPECT_EQ(c.selected.dropped[DroppedBelow128Cents], 2u);
    for (const OutputNote& note : c.selected.notes) {
        SCOPED_TRACE(note.key);
        EXPECT_TRUE(note.fileTuned);
        // Half a step of the 14-bit fraction, about 0.003 cents, plus a little for floating-point
        // error.
        EXPECT_NEAR(note.pitch, pitches[note.key], 100.0 / 16384.0 / 2 + 1e-9);
    }
}

}  // namespace

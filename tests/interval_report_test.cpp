// The table of intervals, its CSV form and the verdict lines, for small pieces.
#include "app/interval_report.h"
#include "test_support.h"
#include "tuning/pitch.h"

namespace {

// The tones are placed from the reading's list and the spans name notes by their position in it,
// so all three members must come from the same text, temperament and rate.
struct Piece {
    NoteReading reading;
    std::vector<PlacedTone> tones;
    std::vector<SpanReading> spans;
};

// Each step feeds the next: the text gives the list, the row gives the temperament, both give the
// tones, and list and tones together give the spans. Row 0 is equal temperament and row 1 just
// intonation in the tables expected below.
Piece pieceOf(const std::string& text, int row, Tone tone, int rate) {
    Piece piece{readNoteText(text), {}, {}};
    PitchRules rules;
    selectTuning(row, 0, rules.temperament);
    // Multiplying before dividing keeps the remainder: 500 ms at 44100 Hz make 22050 samples,
    // while 44100 / 1000 cut to 44 first would make 22000.
    const std::uint64_t samples = piece.reading.list.endTime * static_cast<std::uint64_t>(rate) / 1000;
    piece.tones = placeTones(piece.reading.list, rules, samples, {rate, tone});
    piece.spans = readIntervals(piece.reading.list, piece.tones);
    return piece;
}

// A just triad on the organ; a third of sines with C doubled on the right channel.
const std::string Triad = "0 60 1000\n0 64 1000\n0 67 1000\n";
// The doubled C is last in the text but second in the table, because a span lists its notes from
// the lowest up.
const std::string Sines = "0 60 500\n0 64 500\n0 -60 500\n";

TEST(IntervalReport, TableAndVerdict) {
    const Piece organ = pieceOf(Triad, 1, Tone::Organ, 44100);
    const Piece sines = pieceOf(Sines, 0, Tone::Sine, 4000);
    const std::string text = printed([&] {
        PrintIntervalHeading("Just-Intonation");
        PrintIntervalSpans(organ.reading.list, organ.tones, organ.spans);
        PrintVerdict("Just-Intonation", verdictOf(organ.spans), Tone::Organ);
        PrintIntervalHeading("Equal-Temperament");
        PrintIntervalSpans(sines.reading.list, sines.tones, sines.spans);
        PrintVerdict("Equal-Temperament", verdictOf(sines.spans), Tone::Sine);
    });
    // The just C4 stands at 6015.64 because it lies a pure 5/3, 884.36 cents, below 6900. A
    // verdict has rows only for the kinds that occur: the sines' C4-C4 is neither third nor fifth,
    // so major thirds stand alone.
    EXPECT_EQ(text,
              "\n Intervals in Just-Intonation\n"
              "        0 -     1000 ms   C4 (6015.64)  E4 (6401.95)  G4 (6717.60)\n"
              "     C4-E4       386.31 c  5/4       0.00 c  no beat  (p 5, q 4)\n"
              "     C4-G4       701.96 c  3/2       0.00 c  no beat  (p 3, q 2)\n"
              "     E4-G4       315.64 c  6/5       0.00 c  no beat  (p 6, q 5)\n"
              "\n Verdict on Just-Intonation\n"
              "                     deviation   either way        beats\n"
              "   major thirds         0.00 c       0.00 c      0.00 Hz\n"
              "   minor thirds         0.00 c       0.00 c      0.00 Hz\n"
              "   fifths               0.00 c       0.00 c      0.00 Hz\n"
              "\n Intervals in Equal-Temperament\n"
              "        0 -      500 ms   C4 (6000.00)  C4 (6000.00)  E4 (6400.00)\n"
              "     C4-C4         0.00 c  1/1       0.00 c  no beat  (p 1, q 1)\n"
              "     C4-E4       400.00 c  5/4     +13.69 c  sines beat only near unison\n"
              "     C4-E4       400.00 c  5/4     +13.69 c  sines beat only near unison\n"
              "\n Verdict on Equal-Temperament\n"
              "                     deviation   either way        beats\n"
              "   major thirds       +13.69 c      13.69 c none (sines)\n");
}

// C5 sounds from 1000 to 1500 ms and cuts the third into three spans. Each pair gets a row, so the
// spans of two, three and two notes give 1 + 3 + 1 rows.
TEST(IntervalReport, CsvRows) {
    const Piece organ = pieceOf("0 60 2000\n0 64 2000\n1000 72 500\n", 0, Tone::Organ, 44100);
    // The name holds a comma and quotes, so its field is quoted and each inner quote doubled.
    // Strength is in decibels: 20 log10(0.2 / 2.7) is -22.6 for the organ's fifth partial.
    EXPECT_EQ(intervalCsvHeader() + intervalCsvRows("Equal, \"tempered\"", organ.reading.list, organ.tones, organ.spans),
              "temperament,start_ms,end_ms,notes,lower,lower_cents,upper,upper_cents,interval_cents,just,deviation_cents,"
              "beat,beat_hz,p,q,strength_db\n"
              "\"Equal, \"\"tempered\"\"\",0,1000,C4 E4,C4,6000.00,E4,6400.00,400.00,5/4,13.69,beats,10.38,5,4,-22.6\n"
              "\"Equal, \"\"tempered\"\"\",1000,1500,C4 E4 C5,C4,6000.00,E4,6400.00,400.00,5/4,13.69,beats,10.38,5,4,-22.6\n"
              "\"Equal, \"\"tempered\"\"\",1000,1500,C4 E4 C5,C4,6000.00,C5,7200.00,1200.00,2/1,0.00,still,0.00,2,1,-13.1\n"
              "\"Equal, \"\"tempered\"\"\",1000,1500,C4 E4 C5,E4,6400.00,C5,7200.00,800.00,8/5,-13.69,beats,20.76,8,5,-34.6\n"
              "\"Equal, \"\"tempered\"\"\",1500,2000,C4 E4,C4,6000.00,E4,6400.00,400.00,5/4,13.69,beats,10.38,5,4,-22.6\n");
}

}  // namespace

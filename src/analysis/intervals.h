// The intervals a piece sounds: every span in which the same notes sound together, each pair's
// size against the nearest just interval, the beat of its partials, and a verdict per kind.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "notes/note_list.h"
#include "synth/placement.h"

// ---- Just intervals -------------------------------------------------------------------

// The kinds a verdict is given for; every other interval is Other.
enum class IntervalKind : unsigned char { MajorThird, MinorThird, Fifth, Sixth, Other };
inline constexpr std::size_t VerdictKindCount = 4;

// A ratio a/b in lowest terms.
struct JustRatio {
    std::uint64_t a;
    std::uint64_t b;
};

// The just interval nearest to a size: one of the table's, from 1/1 to 2/1, raised by as many
// octaves as the size spans.
struct NearestJust {
    JustRatio simple;        // within the octave
    std::uint32_t octaves;   // above it
    double cents;            // of the compound: 1200 · log2(a / b) + 1200 · octaves
    IntervalKind kind;
};
NearestJust nearestJustInterval(double intervalCents);
// The compound as one ratio in lowest terms; none where it passes 64 bits.
std::optional<JustRatio> compoundRatio(const NearestJust& just);

// ---- The beat of two notes' partials ----------------------------------------------------

// Partial p of the lower note and q of the upper nearly coincide when p·f1 and q·f2 lie less
// than a quarter tone apart: nearer to each other than to a semitone.
inline constexpr double NearlyCoincidentCents = 50.0;
// A beat slower than this shows as 0.00 Hz: the pair is still.
inline constexpr double StillBelowHz = 0.005;

enum class BeatKind : unsigned char {
    Beats,          // the lowest nearly coinciding pair beats at hz
    Still,          // it beats slower than StillBelowHz
    SinesApart,     // sines have no partials but their own: they beat only near unison
    PartialsApart,  // no sounding partial of one lies within a quarter tone of one of the other's
};

struct Beat {
    BeatKind kind = BeatKind::PartialsApart;
    double hz = 0.0;      // |p·f1 − q·f2|
    std::uint32_t p = 0;  // the lower note's partial, 1 its fundamental
    std::uint32_t q = 0;  // the upper note's
    double strength = 0.0;  // the smaller partial's part of a note's peak amplitude, at the span's start
};

// The lowest pair of the two notes' sounding partials that nearly coincide; secondsSounding says
// how long each note has sounded, for the partials that die away.
Beat coincidentPartials(const PlacedTone& lower, const PlacedTone& upper, double lowerSecondsSounding,
                        double upperSecondsSounding);

// ---- Spans and their intervals ------------------------------------------------------------

struct PairReading {
    std::size_t lower;  // positions in the span's notes
    std::size_t upper;
    double cents;       // the upper note's cents less the lower's
    NearestJust just;
    double deviation;   // cents less the just interval's
    Beat beat;
};

// A time in which the same two or more notes sound, with every pair of them.
struct SpanReading {
    std::uint64_t startMs;
    std::uint64_t endMs;
    std::vector<std::size_t> notes;  // indices into the note list, lowest pitch first
    std::vector<PairReading> pairs;  // each lower position with each higher one, in that order
};

// Every such span of the piece in time order, each shown to seen and gone once it returns, so that
// a long piece is read in the room of its fullest chord. A note sounds from its onset to its end
// when it has a duration, a frequency above 0 and a partial below half the sample rate; tones[i]
// is the note list's note i as placed.
using SpanSeen = std::function<void(const SpanReading& span)>;
void readIntervals(const NoteList& noteList, std::span<const PlacedTone> tones, const SpanSeen& seen);
// The same spans, all of them kept.
std::vector<SpanReading> readIntervals(const NoteList& noteList, std::span<const PlacedTone> tones);

// The note's name and octave: C4 for MIDI note 60, or for 6000 cents; a note given in cents is
// named by the nearest equal-tempered note.
std::string noteName(float noteValue, double cents);

// ---- The verdict ---------------------------------------------------------------------------

// One kind of interval over the piece, every pair weighted by how long its span lasts.
struct KindVerdict {
    IntervalKind kind;
    double meanDeviation;              // cents, signed: wide is positive
    double meanDistance;               // cents from pure either way
    std::optional<double> meanBeatHz;  // over the pairs whose partials meet; none where none do
};

// What the verdict sums over the spans, per kind: ms of every pair of the kind, and the
// deviations, distances and beat rates weighted by them.
struct KindSums {
    double weight = 0.0;
    double deviation = 0.0;
    double distance = 0.0;
    double beatWeight = 0.0;  // of the pairs whose partials meet
    double beatHz = 0.0;
};
using VerdictSums = std::array<KindSums, VerdictKindCount>;
void addToVerdict(VerdictSums& sums, const SpanReading& span);

// The kinds that sound, in the order of IntervalKind.
std::vector<KindVerdict> verdictOf(const VerdictSums& sums);
std::vector<KindVerdict> verdictOf(std::span<const SpanReading> spans);

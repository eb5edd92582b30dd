// The notes the user chose: tracks, channels, a window in time, a transposition, a retuning;
// every note left out counted by its reason.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "midi/note_pairing.h"
#include "midi/number_set.h"

struct Retuning;

struct Selection {
    bool everyTrack = true;
    NumberSet tracks;                    // by track index, when not every track is kept
    std::uint16_t channels = 0xFFFF;     // bit c keeps channel c
    bool drums = false;
    NumberSet rightTracks;               // by track index
    std::uint16_t rightChannels = 0;
    std::uint64_t fromUs = 0;
    std::uint64_t toUs = UINT64_MAX;
    int transpose = 0;
    const Retuning* retuning = nullptr;  // null: MIDI note numbers
    const std::array<double, 128>* keyCents = nullptr;  // or each key's cents, NaN for unmapped
    bool inCents() const { return retuning != nullptr || keyCents != nullptr; }
    bool fileTuning = true;              // the bends and the file's tuning followed
};

struct OutputNote {
    std::uint32_t onsetMs = 0;
    std::uint32_t durationMs = 0;
    double pitch = 0.0;  // note number, or cents when inCents
    bool right = false;
    std::uint8_t channel = 0;
    std::uint16_t track = 0;
    std::uint32_t sequence = 0;  // of the note it was made from: ties keep the order notes started in
    std::uint8_t key = 0;        // after --transpose
    std::uint8_t velocity = 127;
    bool inCents = false;        // retuned, tuned by the file or bent: the pitch in cents with its bend
    bool fileTuned = false;      // the pitch the file's tuning gives it, transposed, with its bend
    double bendCents = 0.0;      // the bend in force when it started
};
static_assert(sizeof(OutputNote) == 40, "the notes kept are held as compactly as their fields allow");

enum DropReason : std::uint8_t {
    DroppedTrackOrChannel,  // left out by --tracks or --channels
    DroppedDrums,
    DroppedOutsideWindow,
    DroppedShorterThan1Ms,
    DroppedBeyondLastMs,
    DroppedKeyOutOfRange,   // after --transpose
    DroppedUnmapped,
    DroppedBelow128Cents,
    DroppedTooHigh,
    DroppedDoubledByLeftOutTrack,  // its sound is the note of a track left out
    DropReasonCount
};

struct SelectedNotes {
    std::vector<OutputNote> notes;        // the first capacity + 1 by onset, pitch, left before right
    std::uint64_t total = 0;              // every note chosen, kept in notes or not
    std::vector<std::uint64_t> perTrack;  // notes chosen per track index, up to the last with any
    std::array<std::uint64_t, DropReasonCount> dropped{};
    std::uint64_t keyZeroKeptLeft = 0;
    std::uint64_t drumKeys = 0;           // chosen notes of channel 10, sounded as pitches
    std::uint64_t bent = 0;               // chosen notes started under a bend, not tuned by the file
    std::uint64_t fileTuned = 0;          // chosen notes the file's tuning gives a pitch
    std::uint64_t bendMoved = 0;          // chosen notes whose channel's bend moved while they sounded
    std::uint64_t doubled = 0;            // doubled by a note that is kept, which sounds for both
};

// A retuned note's cents are written with this many decimals; held as they are written, notes
// that print alike compare alike.
inline constexpr int CentsDecimals = 3;
double printedCents(double cents);

// Applies the choices to one note; notes holds a heap until finishChoosing sorts it.
void chooseNote(const PairedNote& note, const Selection& selection, std::size_t capacity, SelectedNotes& selected);
void finishChoosing(SelectedNotes& selected);
// Notes in memory, in the order they started; or every note of the pairing as it ends.
SelectedNotes selectNotes(std::span<const PairedNote> notes, const Selection& selection, std::size_t capacity);
SelectedNotes selectNotes(NotePairing& pairing, const Selection& selection, std::size_t capacity);

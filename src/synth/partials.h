// The tones as tables of partials, and their sum for a run of samples of one note.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "synth/placement.h"

// One partial: a multiple of the note's frequency and its level before the table is normalised.
struct PartialRow {
    double h;
    double level;
};

// A tone: its partials, lowest first; the levels are divided by their sum, so that the partials
// together never pass the note's amplitude.
struct ToneTable {
    std::span<const PartialRow> rows;
    double decaySeconds;  // τ of the fundamental; partial h decays as exp(−t √h / τ) from the note's start; 0: sustained
};

inline constexpr std::array<PartialRow, 1> SinePartials{{{1, 1.0}}};

// A principal (open flue) pipe, sustained: a flue spectrum, the fundamental strongest, then falling harmonic by harmonic.
inline constexpr std::array<PartialRow, 8> OrganPartials{{
    {1, 1.0}, {2, 0.6}, {3, 0.4}, {4, 0.25}, {5, 0.2}, {6, 0.12}, {7, 0.08}, {8, 0.05},
}};

// A string plucked near one end: harmonic h at 1/h, the size of the string's mode h after such a pluck.
inline constexpr std::array<PartialRow, 16> HarpsichordPartials{{
    {1, 1.0 / 1},   {2, 1.0 / 2},   {3, 1.0 / 3},   {4, 1.0 / 4},   {5, 1.0 / 5},   {6, 1.0 / 6},
    {7, 1.0 / 7},   {8, 1.0 / 8},   {9, 1.0 / 9},   {10, 1.0 / 10}, {11, 1.0 / 11}, {12, 1.0 / 12},
    {13, 1.0 / 13}, {14, 1.0 / 14}, {15, 1.0 / 15}, {16, 1.0 / 16},
}};

// A plucked string's fundamental dies away over seconds, each upper partial sooner, with τ / √h.
inline constexpr double HarpsichordDecaySeconds = 1.2;

ToneTable toneTable(Tone tone);

// Partial i of a tone: its multiple of the note's frequency, its share of the note's amplitude (the
// table's levels divided by their sum) and its decay time τ_h = τ / √h (0: sustained).
struct PartialShape {
    double h;
    double amplitude;
    double tau;  // seconds
};
PartialShape partialShape(const ToneTable& table, std::size_t i);

// How many of the tone's partials lie below half the sample rate: the others are left out, never
// folded back. A sine keeps its one partial at any frequency, and folds back above half the rate.
std::uint32_t partialsBelowHalfRate(Tone tone, double frequency, int sampleRate);

// S(k) = Σ a_h · exp(−k √h / (τ · rate)) · sin(h · step · k) over the tone's sounding partials,
// a_h normalised, into S[0 .. count) for k from k0 on. Each partial follows a recurrence restarted
// from sin and exp every RestartSamples samples of the note, so that errors cannot grow and every
// value depends on k alone, not on where a run of samples begins.
inline constexpr std::uint64_t RestartSamples = 512;
void partialSums(const PlacedTone& tone, std::uint64_t k0, std::size_t count, double* S);

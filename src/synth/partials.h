// The tones as tables of partials with their envelopes, and their sum for a run of samples of one
// note.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "synth/placement.h"

// One partial: a multiple of the note's frequency and its level before the table is normalised;
// a negative level starts the partial in the opposite phase.
struct PartialRow {
    double h;
    double level;
};

inline constexpr std::size_t MaxPartials = 16;

// A tone: its partials, lowest first, whose levels are divided by the sum of their sizes, so that
// the partials together never pass the note's amplitude; how they die away; and, for a tone of
// partials, its envelope in milliseconds (a sine's follows its period, synth/envelope.h).
struct ToneTable {
    std::array<PartialRow, MaxPartials> rows{};
    std::size_t count = 0;
    // Partial h of a note of F Hz decays as exp(−t / τ), τ = decaySeconds × √(decayReferenceHz / (h F)),
    // from the note's start; a decaySeconds of 0: sustained.
    double decaySeconds = 0.0;
    double decayReferenceHz = 0.0;
    std::uint32_t attackMs = 0;   // from nothing to full, from the note's start
    std::uint32_t releaseMs = 0;  // from the level at the note's written end to nothing, after it

    std::span<const PartialRow> partials() const { return {rows.data(), count}; }
};

// A principal (open flue) pipe, sustained: a flue spectrum, the fundamental strongest, then falling
// harmonic by harmonic. Its wind speaks in about 10 ms and dies in about 20 ms after the key is let go.
inline constexpr std::array<PartialRow, 8> OrganPartials{{
    {1, 1.0}, {2, 0.6}, {3, 0.4}, {4, 0.25}, {5, 0.2}, {6, 0.12}, {7, 0.08}, {8, 0.05},
}};
inline constexpr std::uint32_t OrganAttackMs = 10;
inline constexpr std::uint32_t OrganReleaseMs = 20;

// A string plucked at a seventh of its length: the force of mode h on the bridge is
// sin(h π / 7) / h, so the 7th and 14th harmonics are missing and the 8th to 13th start in the
// opposite phase. The quill lets go within a millisecond, and the damper stops the string in about
// 30 ms when the key is let go.
inline constexpr std::size_t HarpsichordPartialCount = 16;
inline constexpr int PluckedAtOneIn = 7;
inline constexpr std::uint32_t HarpsichordAttackMs = 1;
inline constexpr std::uint32_t HarpsichordReleaseMs = 30;
// A string's partials die away the sooner the higher they lie, about as 1 / √f. The reference is
// this program's choice, not a measurement: 1.2 s for the fundamental of middle C (C4 at A4 = 440 Hz),
// so that the bass sounds for seconds and the treble for a fraction of one.
inline constexpr double HarpsichordDecaySeconds = 1.2;
double harpsichordDecayReferenceHz();  // middle C: 440 × 2^(−9/12) Hz

ToneTable toneTable(Tone tone);

// Partial i of a tone for a note of the frequency: its multiple of the note's frequency, its share
// of the note's amplitude (the table's level divided by the sum of the levels' sizes, negative in
// the opposite phase) and its decay time τ (0: sustained).
struct PartialShape {
    double h;
    double amplitude;
    double tau;  // seconds
};
PartialShape partialShape(const ToneTable& table, std::size_t i, double frequency);

// How many of the tone's partials lie below half the sample rate: the others are left out, never
// folded back. A sine keeps its one partial at any frequency, and folds back above half the rate.
std::uint32_t partialsBelowHalfRate(Tone tone, double frequency, int sampleRate);

// S(k) = Σ a_h · exp(−k / (τ_h · rate)) · sin(h · step · k) over the tone's sounding partials,
// a_h normalised, into S[0 .. count) for k from k0 on. Each partial follows a recurrence restarted
// from sin and exp every RestartSamples samples of the note, so that errors cannot grow and every
// value depends on k alone, not on where a run of samples begins.
inline constexpr std::uint64_t RestartSamples = 512;
void partialSums(const PlacedTone& tone, std::uint64_t k0, std::size_t count, double* S);

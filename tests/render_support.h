// The product's rendering of a whole piece into memory, as the driver runs it, and the same piece
// from the reference renderer, for the tests that compare them.
#pragma once

#include <vector>

#include "reference_renderer.h"
#include "synth/render.h"
#include "test_support.h"

struct RenderedPiece {
    std::vector<std::vector<std::int16_t>> channels;
    std::vector<std::uint64_t> clipped;
    std::vector<PlacedTone> tones;
};

// Every channel of the piece placed and rendered block by block, as the driver renders it.
inline RenderedPiece renderedPiece(const NoteList& list, const PitchRules& rules, unsigned seed,
                                   const SoundSettings& sound = {}) {
    RenderedPiece piece;
    Rendering rendering;
    EXPECT_EQ(prepareRendering(pieceSize(list, sound), rendering), 0);
    piece.tones = placeTones(list, rules, rendering.size.samples, sound);
    piece.channels.assign(static_cast<std::size_t>(list.channelCount), {});
    const NoiseStream noise = seedNoiseDraws(seed);
    piece.clipped = renderPiece(rendering, piece.tones, sound, noise,
                                [&](std::uint64_t first, std::size_t count, const std::int16_t* const* frames) {
                                    for (std::size_t c = 0; c < piece.channels.size(); ++c) {
                                        EXPECT_EQ(piece.channels[c].size(), first);
                                        piece.channels[c].insert(piece.channels[c].end(), frames[c], frames[c] + count);
                                    }
                                    return true;
                                }).clipped;
    return piece;
}

// The same notes for the reference renderer, their frequencies worked out from the formulas.
inline std::vector<ReferenceNote> referenceNotes(const NoteList& list, const PitchRules& rules) {
    std::vector<ReferenceNote> notes;
    for (const NoteEvent& note : list.notes) {
        notes.push_back({note.onset, note.duration,
                         referenceFrequency(note.note, rules.temperament.offsets, rules.highSharp, rules.pitchStandard),
                         note.channel});
    }
    return notes;
}

// The product's sound settings as the reference names them.
inline ReferenceSound referenceSound(const SoundSettings& sound) {
    const ReferenceTone tone = sound.tone == Tone::Organ         ? ReferenceTone::Organ
                               : sound.tone == Tone::Harpsichord ? ReferenceTone::Harpsichord
                                                                 : ReferenceTone::Sine;
    return {sound.sampleRate, tone};
}

// The piece's samples for the reference, from the note list's end by the formula, and a tone of
// partials' release after it.
inline std::uint64_t referenceSamples(const NoteList& list, const SoundSettings& sound) {
    return list.endTime * static_cast<std::uint64_t>(sound.sampleRate) / 1000 +
           referenceReleaseSamples(referenceSound(sound));
}

inline std::vector<std::vector<std::int16_t>> referencePiece(const NoteList& list, const PitchRules& rules,
                                                             unsigned seed, std::vector<std::uint64_t>* clipped = nullptr,
                                                             const SoundSettings& sound = {}) {
    return referenceChannels(referenceNotes(list, rules), list.channelCount, referenceSamples(list, sound), seed, clipped,
                             referenceSound(sound));
}

// The piece's size, and room for every sample of every channel reserved before anything is written.
#include <exception>

#include "synth/render.h"

PieceSize pieceSize(const NoteList& noteList, const SoundSettings& sound) {
    return {noteList.channelCount,
            samplesBefore(noteList.endTime, sound.sampleRate) + releaseSamples(sound.tone, sound.sampleRate)};
}

int prepareRendering(const PieceSize& size, Rendering& rendering) {
    try {
        rendering.size = size;
        rendering.room.resize(static_cast<std::size_t>(size.channelCount));
        for (std::vector<std::int16_t>& buffer : rendering.room) buffer.reserve(size.samples);
    } catch (const std::exception&) {
        rendering = {};
        return -1;
    }
    return 0;
}

// The texts of the diagnostics about the note list and the rendered sound; each is empty when
// there is nothing to say.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "notes/note_list.h"
#include "synth/placement.h"

std::string describeReadingEnd(const ReadingTrace& trace, std::size_t count);  // more than white space left
std::string describeEmptyReading(const NoteReading& reading);                  // no sounding length
std::string describeClipping(const std::vector<std::uint64_t>& clipped);       // samples saturated per channel
// Notes whose value gives no finite frequency (nan, infinities, values too large): they stay silent.
std::string describeSilentNotes(std::span<const PlacedTone> tones, std::span<const NoteEvent> notes,
                                const ReadingTrace& trace);
// Notes on keys that the keyboard mapping leaves unmapped: they stay silent too.
std::string describeUnmappedNotes(std::span<const PlacedTone> tones, std::span<const NoteEvent> notes,
                                  const ReadingTrace& trace);
// Notes above half the sample rate.
std::string describeFolding(std::span<const PlacedTone> tones, const ReadingTrace& trace, int sampleRate);

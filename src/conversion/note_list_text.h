// The note list the synthesiser reads: "onset note duration" per line, right channel negative.
#pragma once

#include <span>
#include <string>

#include "midi/note_selection.h"

// A note in cents is written with three decimals, a key as its number.
std::string formatNoteList(std::span<const OutputNote> notes);

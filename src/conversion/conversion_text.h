// What a MIDI file's conversion tells, as lines of text for either program to show: the faults
// that refuse a file, the warnings of its reading and pairing, the notes left out, and the advice
// for a piece larger than its capacity.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "conversion/note_limit.h"
#include "midi/file_tuning.h"
#include "midi/midi_file.h"
#include "midi/note_pairing.h"
#include "midi/note_selection.h"

inline constexpr std::size_t PathBytesShown = 200;

// The path quoted, its control bytes escaped, at most PathBytesShown of its bytes.
std::string quotedPath(const char* path);
std::string formatTime(std::uint64_t ms);  // m:ss.sss
std::string channelList(std::uint32_t mask);  // "channel 1" or "channels 1, 10"
const char* notes(std::uint64_t count);       // "note" or "notes"

// The text each fault or reason is said by, from its table: a printf format.
const char* midiFaultFormat(MidiFault fault);
const char* dropReasonFormat(DropReason reason);  // a "%llu" stands for the limit beside it

// Each line begins with the quoted path where it concerns the file.
std::string midiFaultText(const std::string& quotedName, const MidiError& error);
std::string tooLargeText(const std::string& quotedName, std::size_t maxBytes);
// The reading's warnings; the pitch bends are said to be left out unless they are followed.
std::vector<std::string> midiWarningLines(const std::string& quotedName, const MidiFile& file, bool bendsFollowed);
std::vector<std::string> pairingWarningLines(const Pairing& pairing, std::uint64_t endUs);
// The notes left out by each reason, and the notes kept that sound otherwise than a user may think.
std::vector<std::string> selectionLines(const SelectedNotes& selected);

// The file's tuning messages that could not be read, with the offset of the first of each kind.
std::vector<std::string> tuningMessageLines(const std::string& quotedName, const FileTuning& tuning);
// The notes whose bend moved while they sounded; with writtenInCents, also the bent notes that a
// note list holds in cents.
std::vector<std::string> bendLines(const SelectedNotes& selected, bool writtenInCents);
// How many notes take their pitch from the file's own tuning; empty when none does.
std::string fileTunedNotice(const SelectedNotes& selected);

// How a program takes more notes, for the advice: the option's name and what to add after it.
struct CapacityAdvice {
    const char* maxNotesNote;  // after "--max-notes N"
    bool truncate;             // --truncate is offered
};
std::vector<std::string> limitAdviceLines(const SelectedNotes& selected, const LimitAdvice& advice, std::size_t capacity,
                                          const CapacityAdvice& ways);
// A track chosen that the file lacks, and how many it has.
std::vector<std::string> missingTrackLines(const std::string& option, const std::string& number, std::size_t trackCount,
                                           const char* listing);

// The conversion's faults, warnings, left-out notes and advice, each as a line of text.
#include <array>
#include <bit>
#include <cstdio>

#include "conversion/conversion_text.h"
#include "messages/diagnostic_line.h"
#include "messages/listed_words.h"
#include "notes/note_list_contract.h"

namespace {

// Arguments, in this order: path, byte offset, value, other; a format takes as many as it needs.
// Where value and other count bytes, they come as texts: "1 byte", and "12 bytes remain".
inline constexpr std::array<const char*, MidiFaultCount> MidiFaultFormats{{
    "%s: byte %zu: not a MIDI file (no \"MThd\" header)",
    "%s: this is a WAV file, not MIDI",
    "%s: this looks like a note list: give it to velkaresonyth",
    "%s: byte %zu: a RIFF MIDI file without a \"data\" chunk",
    "%s: byte %zu: a chunk of %s, but only %s",
    "%s: byte %zu: the file ends inside a chunk header",
    "%s: byte %zu: a header chunk of %s, 6 are needed",
    "%s: byte %zu: format %llu, but only formats 0, 1 and 2 exist",
    "%s: byte %zu: a time division of 0 ticks",
    "%s: byte %zu: %llu frames per second, not 24, 25, 29.97 or 30",
    "%s: byte %zu: a variable-length number of more than 4 bytes",
    "%s: byte %zu: an event runs past the end of its track",
    "%s: byte %zu: data byte 0x%02llX with no status byte before it",
    "%s: byte %zu: status byte 0x%02llX does not belong in a MIDI file",
    "%s: byte %zu: data byte 0x%02llX has its high bit set",
}};
// Faults index the table, so its rows must follow the enum's order. This catches an enumerator
// added at the end without raising the count, but not two rows that have changed places.
static_assert(static_cast<std::size_t>(MidiFault::HighDataByte) + 1 == MidiFaultCount);

// Why notes were dropped; a "%llu" stands for the limit beside it.
struct DropReasonText {
    // May hold one "%llu" at most, because dropReason passes a single argument.
    const char* format;
    // Passed to the format in every case; printf ignores an argument that no conversion asks for,
    // so 0 does for the texts without a limit.
    unsigned long long limit;
};

// Indexed by DropReason, so the rows must keep the enum's order. selectionLines also lists the
// dropped notes in this order.
inline constexpr std::array<DropReasonText, DropReasonCount> DropReasonTexts{{
    {"not in --tracks or --channels", 0},
    {"on channel 10, the drums (--drums keeps them)", 0},
    {"outside --from and --to", 0},
    {"shorter than 1 ms", 0},
    {"ending after %llu ms, past what a note list holds", LargestRoundedNoteEndMs},
    {"moved by --transpose outside keys 0 to 127", 0},
    {"on keys the keyboard mapping leaves unmapped", 0},
    {"retuned below %llu cents, which a note list reads as note numbers", static_cast<unsigned long long>(FirstCentsValue)},
    {"retuned to %llu cents or more", static_cast<unsigned long long>(CentsPrecisionLimit)},
    {"doubled at the same moment on its key and channel by a note of a track left out, which sounds for it", 0},
}};

// Arguments, in this order: path, byte offset, count.
inline constexpr std::array<const char*, TuningMessageFaultCount> TuningMessageFaultFormats{{
    "%s: byte %zu: a tuning message cut short, ignored (%llu in all)",
    "%s: byte %zu: a tuning message not in the form of its kind, ignored (%llu in all)",
    "%s: byte %zu: a tuning dump whose checksum does not match its bytes, ignored (%llu in all)",
}};
// Ties the last enumerator to the count, as for the table of file faults; tuningMessageLines
// indexes the rows by fault.
static_assert(static_cast<std::size_t>(TuningMessageFault::ChecksumDiffers) + 1 == TuningMessageFaultCount);

// Shared by notesPerTrack, as the number of tracks it names, and by trackList, as both the length
// past which it joins tracks and the most ranges it writes.
constexpr std::size_t TracksNamed = 10;  // in the advice, before the rest is summed up

// printf into a string, for the formats of the tables above.
template <typename... Arguments>
std::string formatted(const char* format, Arguments... arguments) {
    // The first call measures and the second writes, so no text is cut at a fixed size. Formats
    // from the tables are not known at compile time here, so each argument must have the type its
    // conversion expects: counts as unsigned long long and texts as C strings.
    const int length = std::snprintf(nullptr, 0, format, arguments...);
    if (length <= 0) return {};
    // One more character than the text makes room for the terminating zero snprintf writes;
    // pop_back takes it off again.
    std::string text(static_cast<std::size_t>(length) + 1, '\0');
    std::snprintf(text.data(), text.size(), format, arguments...);
    text.pop_back();
    return text;
}

std::string dropReason(std::size_t reason) {
    return formatted(dropReasonFormat(static_cast<DropReason>(reason)), DropReasonTexts[reason].limit);
}

const char* trackOrTracks(std::uint64_t count) { return count == 1 ? "track" : "tracks"; }
// uint64_t may be unsigned long on some platforms, while %llu needs unsigned long long, which
// matters for arguments passed through printf.
unsigned long long ull(std::uint64_t n) { return static_cast<unsigned long long>(n); }

std::string tenthsOfSecond(std::uint64_t us) {
    // Cuts off instead of rounding, so a window ending at the printed time can't reach past the
    // one that was worked out: 72450000 us is 724 tenths, written "1:12.4". The --to option reads
    // this form back.
    const std::uint64_t tenths = us / 100000;
    return formatted("%llu:%02llu.%llu", ull(tenths / 600), ull(tenths / 10 % 60), ull(tenths % 10));
}

// "track 1: 700, track 2: 700", the first ten by number, the others summed up after them.
std::string notesPerTrack(const std::vector<std::uint64_t>& perTrack) {
    std::string text;
    std::size_t named = 0;
    std::uint64_t otherTracks = 0;
    std::uint64_t otherNotes = 0;
    for (std::size_t t = 0; t < perTrack.size(); ++t) {
        if (perTrack[t] == 0) continue;
        // named stops at ten, so each later track with notes goes into the sum. Twelve tracks of 5
        // notes end in ", and 10 in 2 more tracks".
        if (named == TracksNamed) {
            ++otherTracks;
            otherNotes += perTrack[t];
            continue;
        }
        if (named++ > 0) text += ", ";
        text += "track " + std::to_string(t + 1) + ": " + std::to_string(perTrack[t]);
    }
    if (otherTracks > 0) {
        text += ", and " + std::to_string(otherNotes) + " in " + std::to_string(otherTracks) + " more " +
                (otherTracks == 1 ? "track" : "tracks");
    }
    return text;
}

// Looks strictly between the two indices, so neighbouring tracks give true without a look at the
// counts. last may not exceed the size of perTrack.
bool noNotesBetween(const std::vector<std::uint64_t>& perTrack, int first, int last) {
    for (int t = first + 1; t < last; ++t) {
        if (perTrack[static_cast<std::size_t>(t)] != 0) return false;
    }
    return true;
}

// Up to ten tracks as they are, "1,3"; more as at most ten ranges, "1-300,302-1024", which still
// fit, being a part of them. Tracks without notes add nothing and may lie inside a range.
std::string trackList(const std::vector<int>& tracks, const std::vector<std::uint64_t>& perTrack) {
    std::vector<std::array<int, 2>> ranges;
    for (const int t : tracks) {
        // A gap may be closed just when the tracks in it have no notes; otherwise the range would
        // bring in notes that weren't counted as fitting. With more than ten tracks chosen,
        // indices 0, 1 and 3 become "1-4" if index 2 is empty, and "1-2,4" if it has notes. The
        // indices must come in ascending order.
        const bool joins = tracks.size() > TracksNamed && !ranges.empty() && noNotesBetween(perTrack, ranges.back()[1], t);
        if (joins) {
            ranges.back()[1] = t;
        } else if (ranges.size() < TracksNamed) {
            ranges.push_back({t, t});
        } else {
            // An eleventh range would be needed, so the rest of the tracks are left out. The list
            // stays valid advice because it then asks for fewer notes than the full choice.
            break;
        }
    }
    std::string text;
    for (const auto& [first, last] : ranges) {
        if (!text.empty()) text += ',';
        text += std::to_string(first + 1);
        // A range of one track is written as its number alone, without a dash.
        if (last > first) text.append("-").append(std::to_string(last + 1));
    }
    return text;
}

const char* times(std::uint64_t count) { return count == 1 ? "time" : "times"; }

std::string byteCount(std::uint64_t count) { return std::to_string(count) + (count == 1 ? " byte" : " bytes"); }
// The verb agrees with the count: "1 byte remains", "12 bytes remain".
std::string bytesRemaining(std::uint64_t count) { return byteCount(count) + (count == 1 ? " remains" : " remain"); }

// Must name exactly the faults whose formats take value and other as %s. A number passed to %s, or
// a text to %llu, is undefined behaviour, so a change to either wording in the table has to be
// matched here.
bool countsBytes(MidiFault fault) { return fault == MidiFault::ChunkPastEnd || fault == MidiFault::ShortHeader; }

// What value and other mean depends on the kind: a number of sequences or track chunks, a track
// number, or a length in bytes. count is how often the thing occurred, so that one line can stand
// for many.
std::string warningLine(const std::string& name, const MidiWarning& w) {
    const char* path = name.c_str();
    const unsigned long long count = ull(w.count);
    const unsigned long long value = ull(w.value);
    switch (w.kind) {
    case MidiWarningKind::FirstSequenceOnly:
        return formatted("%s: format 2 with %llu sequences: only the first is taken", path, value);
    case MidiWarningKind::TrackCountDiffers:
        // value is what the header announced and other what was found; the noun follows value,
        // which stands before it.
        return formatted("%s: %llu %s announced, the file holds %llu", path, value, trackOrTracks(value), ull(w.other));
    case MidiWarningKind::TracksPastLimit:
        return formatted("%s: %llu track chunks: only the first %zu are read", path, value, MaxTracks);
    case MidiWarningKind::NoEndOfTrack:
        // The track number is printed as it comes, with no 1 added, unlike the indices in
        // notesPerTrack and trackList.
        return formatted("%s: track %llu has no End of Track event (%llu %s in all)", path, value, count,
                         trackOrTracks(count));
    case MidiWarningKind::RunningStatusAfterMeta:
        return formatted("%s: byte %zu: running status after a meta or sysex event, taken as the status before it "
                         "(%llu %s)", path, w.offset, count, times(count));
    case MidiWarningKind::TempoZero:
        return formatted("%s: byte %zu: a tempo of 0 microseconds per quarter note, ignored (%llu %s)", path,
                         w.offset, count, times(count));
    case MidiWarningKind::TempoUnderSmpte:
        return formatted("%s: %llu tempo %s ignored: the file is timed in SMPTE frames", path, count,
                         count == 1 ? "event" : "events");
    case MidiWarningKind::PitchBend:
        return formatted("%s: %llu pitch-bend %s not applied: notes sound at their keys' pitch", path, count,
                         count == 1 ? "event" : "events");
    case MidiWarningKind::TrackChunkCut:
        // The strings made by byteCount and bytesRemaining last until the end of the full
        // expression, so their c_str() pointers are still valid while formatted runs.
        return formatted("%s: byte %zu: a track chunk after those announced runs past the end of the file (a chunk of "
                         "%s, but only %s), and is dropped", path, w.offset, byteCount(w.value).c_str(),
                         bytesRemaining(w.other).c_str());
    case MidiWarningKind::SysexCutShort:
        return formatted("%s: byte %zu: track %llu ends inside a system-exclusive message, cut short there (%llu in "
                         "all)", path, w.offset, value, count);
    }
    return {};
}

}  // namespace

// A null path is shown as an empty name, because quotedText is given text to quote and a length to
// keep to.
std::string quotedPath(const char* path) { return quotedText(path == nullptr ? "" : path, PathBytesShown); }

std::string formatTime(std::uint64_t ms) {
    // Minutes are not split into hours: 72400 ms is "1:12.400" and an hour is "60:00.000". The
    // divisions cut off, so callers that hold microseconds round to milliseconds first.
    return formatted("%llu:%02llu.%03llu", ull(ms / 60000), ull(ms / 1000 % 60), ull(ms % 1000));
}

const char* notes(std::uint64_t count) { return count == 1 ? "note" : "notes"; }

std::string channelList(std::uint32_t mask) {
    // The noun is chosen from the number of set bits before any channel is listed: 0x201 has bits
    // 0 and 9 and gives "channels 1, 10".
    std::string text = std::popcount(mask) == 1 ? "channel " : "channels ";
    for (int c = 0, listed = 0; c < MidiChannels; ++c) {
        if ((mask >> c & 1u) == 0) continue;
        if (listed++ > 0) text += ", ";
        text += std::to_string(c + 1);
    }
    return text;
}

// The fault is used as an index without a check, so it must be one of the enumerators.
const char* midiFaultFormat(MidiFault fault) { return MidiFaultFormats[static_cast<std::size_t>(fault)]; }
// Gives the raw format, in which "%llu" may still stand; a caller that prints it has to supply the
// limit, as dropReason does.
const char* dropReasonFormat(DropReason reason) { return DropReasonTexts[reason].format; }

std::string midiFaultText(const std::string& quotedName, const MidiError& error) {
    // These two faults are given their lengths as finished phrases, so that "1 byte" and "12 bytes
    // remain" both read properly.
    if (countsBytes(error.fault)) {
        return formatted(midiFaultFormat(error.fault), quotedName.c_str(), error.offset, byteCount(error.value).c_str(),
                         bytesRemaining(error.other).c_str());
    }
    // All four arguments are passed whatever the fault. printf takes them from the left and
    // ignores the ones left over, so a format may stop early but can't skip one: to show the value
    // it must show the offset too.
    return formatted(midiFaultFormat(error.fault), quotedName.c_str(), error.offset, ull(error.value), ull(error.other));
}

std::string tooLargeText(const std::string& quotedName, std::size_t maxBytes) {
    // Shifting by 20 bits divides by 1048576 and drops the remainder: 67108864 bytes is 64 MiB.
    return formatted("%s: larger than %zu MiB, too large to read", quotedName.c_str(), maxBytes >> 20);
}

std::vector<std::string> midiWarningLines(const std::string& quotedName, const MidiFile& file, bool bendsFollowed) {
    std::vector<std::string> lines;
    for (const MidiWarning& warning : file.warnings) {
        // The warning says that the bends are not applied, which would be untrue when the
        // conversion follows them.
        if (warning.kind == MidiWarningKind::PitchBend && bendsFollowed) continue;
        lines.push_back(warningLine(quotedName, warning));
    }
    return lines;
}

std::vector<std::string> pairingWarningLines(const Pairing& pairing, std::uint64_t endUs) {
    std::vector<std::string> lines;
    // Noun and pronoun both follow the count: "1 note-off with no note of its own", "3 note-offs
    // with no note of theirs".
    if (pairing.orphanNoteOffs > 0) {
        lines.push_back(formatted("ignored %llu %s with no note of %s sounding", ull(pairing.orphanNoteOffs),
                                  pairing.orphanNoteOffs == 1 ? "note-off" : "note-offs",
                                  pairing.orphanNoteOffs == 1 ? "its own" : "theirs"));
    }
    if (pairing.stillSounding > 0) {
        // The end comes in microseconds and is rounded to the nearest millisecond: 72400600 us is
        // shown as "1:12.401".
        lines.push_back(formatted("%llu %s still sounding at the end of the file, ended at its last event, %s",
                                  ull(pairing.stillSounding), notes(pairing.stillSounding),
                                  formatTime((endUs + 500) / 1000).c_str()));
    }
    // Reported when there was at least one press; the channels come from the mask kept beside the
    // count.
    if (pairing.pedalPresses > 0) {
        lines.push_back(formatted("the sustain pedal, pressed %llu %s on %s, is ignored (--pedal holds notes while it "
                                  "is down)", ull(pairing.pedalPresses), times(pairing.pedalPresses),
                                  channelList(pairing.pedalChannels).c_str()));
    }
    return lines;
}

std::vector<std::string> selectionLines(const SelectedNotes& selected) {
    std::vector<std::string> lines;
    // Comes first, so that the drop reasons after it read as the explanation of why nothing is
    // left.
    if (selected.notes.empty()) lines.emplace_back("no notes to write");
    for (std::size_t r = 0; r < DropReasonCount; ++r) {
        // Reasons that took no note are passed over, so a conversion that dropped nothing adds no
        // line here.
        if (selected.dropped[r] == 0) continue;
        lines.push_back(formatted("%llu %s dropped: %s", ull(selected.dropped[r]), notes(selected.dropped[r]),
                                  dropReason(r).c_str()));
    }
    // Kept apart from the drops above because these notes are still heard through the one that
    // sounds for them, so the line also says that nothing is lost.
    if (selected.doubled > 0) {
        const bool one = selected.doubled == 1;
        lines.push_back(formatted("%llu %s (the same key struck twice at one moment on one channel): one note sounds "
                                  "for both, and nothing is lost from the sound", ull(selected.doubled),
                                  one ? "note doubles another" : "notes double others"));
    }
    if (selected.drumKeys > 0) {
        lines.push_back(formatted("%llu %s of channel 10 kept: a drum key sounds as the pitch of its key number",
                                  ull(selected.drumKeys), notes(selected.drumKeys)));
    }
    if (selected.keyZeroKeptLeft > 0) {
        lines.push_back(formatted("%llu %s on key 0 kept on the left channel (-0 reads as 0)",
                                  ull(selected.keyZeroKeptLeft), notes(selected.keyZeroKeptLeft)));
    }
    return lines;
}

std::vector<std::string> tuningMessageLines(const std::string& quotedName, const FileTuning& tuning) {
    std::vector<std::string> lines;
    for (const TuningMessageWarning& w : tuning.warnings) {
        // The arguments follow the order the table states: path, offset, count. The fault is used
        // as the index, so it must be one of the enumerators.
        lines.push_back(formatted(TuningMessageFaultFormats[static_cast<std::size_t>(w.fault)], quotedName.c_str(),
                                  w.offset, ull(w.count)));
    }
    return lines;
}

std::vector<std::string> bendLines(const SelectedNotes& selected, bool writtenInCents) {
    std::vector<std::string> lines;
    // Depends on how the notes are written as well as on their number: without cents in the
    // output, the advice about temperament words would not apply.
    if (writtenInCents && selected.bent > 0) {
        const bool one = selected.bent == 1;
        lines.push_back(formatted("%llu %s under a pitch bend %s written in cents, 100 a key plus the bend: no "
                                  "temperament word tunes %s; velkaresonyth, given the MIDI file itself, keeps %s in "
                                  "its temperament", ull(selected.bent), one ? "note started" : "notes started",
                                  one ? "is" : "are", one ? "it" : "them", one ? "it" : "them"));
    }
    // Reported whether or not the output is in cents, since a note keeps its starting bend in both
    // cases.
    if (selected.bendMoved > 0) {
        const bool one = selected.bendMoved == 1;
        lines.push_back(formatted("%llu %s on while %s channel's pitch bend moved: %s the bend it started with",
                                  ull(selected.bendMoved), one ? "note sounded" : "notes sounded", one ? "its" : "their",
                                  one ? "it keeps" : "each keeps"));
    }
    return lines;
}

std::string fileTunedNotice(const SelectedNotes& selected) {
    // An empty string means that there is nothing to say, so a caller has to test for it before
    // printing a line.
    if (selected.fileTuned == 0) return {};
    const bool one = selected.fileTuned == 1;
    return formatted("%llu %s %s pitch from the file's tuning messages, in cents, which no temperament word tunes "
                     "(--file-tuning=off lets the temperament tune every key)", ull(selected.fileTuned),
                     one ? "note takes" : "notes take", one ? "its" : "their");
}

std::vector<std::string> limitAdviceLines(const SelectedNotes& selected, const LimitAdvice& advice, std::size_t capacity,
                                          const CapacityAdvice& ways) {
    std::vector<std::string> lines;
    // Gives the total beside the limit and then splits it by track, so the user can see which
    // tracks to leave out.
    lines.push_back(formatted("%llu notes, more than the %zu a note list holds (%s)", ull(selected.total), capacity,
                              notesPerTrack(selected.perTrack).c_str()));
    // Numbered from 1: with a capacity of 1000, note 1001 is the first without a place.
    lines.push_back(formatted("note %zu starts at %s", capacity + 1, formatTime(advice.firstLeftOutMs).c_str()));
    std::vector<std::string> options;
    // The options are gathered in a fixed order, and each is offered just when it applies: a cut
    // in time, a choice of tracks, a larger list, then truncation.
    if (advice.suggestTo) options.push_back("--to " + tenthsOfSecond(advice.toUs));
    if (!advice.fittingTracks.empty()) options.push_back("--tracks " + trackList(advice.fittingTracks, selected.perTrack));
    // A total above the largest capacity allowed could not be met by --max-notes, so it is not
    // proposed. When it is, the number given is the exact total, the smallest that holds every
    // note.
    if (selected.total <= LargestNoteCapacity) {
        options.push_back("--max-notes " + std::to_string(selected.total) + ways.maxNotesNote);
    }
    if (ways.truncate) options.emplace_back("--truncate");
    // Keeps the sentence below from ending in nothing when none of the ways above applies; the
    // user is then left to pick a window.
    if (options.empty()) options.emplace_back("--from and --to");
    lines.push_back("to make it fit, try " + listedWords(options, " or "));
    return lines;
}

std::vector<std::string> missingTrackLines(const std::string& option, const std::string& number, std::size_t trackCount,
                                           const char* listing) {
    // The number arrives as text, as selectionFromChoices puts it in MissingTrack, already counted
    // from 1.
    return {formatted("%s %s: no such track in the file", option.c_str(), number.c_str()),
            formatted("the file has %zu %s (see %s)", trackCount, trackOrTracks(trackCount), listing)};
}

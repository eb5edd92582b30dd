// The texts of the diagnostics about the note list and the rendered sound.
#include <cctype>
#include <cmath>
#include <cstring>
#include <string>

#include "app/run_diagnostics.h"
#include "messages/diagnostic_line.h"
#include "numeric/conversions.h"

namespace {

// Turns what the reading and the rendering found into sentences for the user; nothing here prints,
// and an empty string means there is nothing to say. The first functions explain from the
// reading's trace why it stopped or gave no sound, quoting the offending text and adding a hint at
// the likely mistake. The later ones walk the placed tones, count those with one trouble and name
// the line of the first. They use one index for the tones, the notes and the trace's line numbers,
// so the three must run in the same order, with an entry for each tone.
constexpr const char* NoteFormat = "every note is three numbers: onset in ms, note, duration in ms";

std::string notesRead(std::size_t count) { return std::to_string(count) + (count == 1 ? " note" : " notes"); }

std::string atLine(const ReadingTrace& trace) { return "line " + std::to_string(trace.endLine) + ": "; }

// The cast matters where char is signed: 0xC3, a byte of UTF-8 text, would be negative there,
// count as below 0x20, and be no valid argument for isspace. Tabs, line ends and the other white
// space pass, as do bytes from 0x80 on.
bool holdsControlBytes(std::string_view text) {
    for (const char byte : text) {
        const auto c = static_cast<unsigned char>(byte);
        if ((c < 0x20 && std::isspace(c) == 0) || c == 0x7F) return true;
    }
    return false;
}

// A few bytes are enough to recognise such text; forty of them escaped are only noise.
bool looksBinary(std::string_view text) {
    return text.starts_with("MThd") || text.starts_with("RIFF") || holdsControlBytes(text);
}

// What the text that stopped the reading most likely is.
std::string hintFor(std::string_view text) {
    // The first match wins, so the narrow tests precede the broad ones. A RIFF header usually
    // holds control bytes too and would otherwise be called just binary data.
    if (text.starts_with("RIFF")) return " (this is a RIFF file, such as a WAV file, not a note list)";
    if (text.starts_with("\xEF\xBB\xBF")) return " (the text begins with a byte-order mark: save it as plain text without one)";
    if (holdsControlBytes(text)) return " (this is binary data, not text)";
    if (text.starts_with('#') || text.starts_with("//") || text.starts_with(';') || text.starts_with('%')) {
        return " (a note list holds no comments)";
    }
    // Tested before the letters, so a heading such as "onset,note,duration" gets the hint about
    // commas and not the one about header lines.
    if (text.find(',') != std::string_view::npos) return " (fields are separated by white space, not commas)";
    // An empty view has no element 0 to read; the null byte put in its place lies in neither
    // letter range, so empty text gets no hint.
    const auto c0 = static_cast<unsigned char>(text.empty() ? '\0' : text[0]);
    if ((c0 >= 'a' && c0 <= 'z') || (c0 >= 'A' && c0 <= 'Z')) return " (a note list holds no header line or words)";
    return "";
}

// How many notes the list holds beyond those read, and the capacity that reads them all or
// the most that one run reads.
std::string describeCapacity(const ReadingTrace& trace, std::size_t count) {
    const std::string read = "at most " + std::to_string(count) + (count == 1 ? " is read" : " are read");
    const std::string largest = std::to_string(LargestNoteCapacity);
    // Here one option value can take in the whole list: with 12000 notes, 10000 read and a largest
    // capacity of at least 12000, the advice is --max-notes=12000.
    if (trace.notesInAll <= LargestNoteCapacity) {
        const std::string all = std::to_string(trace.notesInAll);
        return "this note list holds " + all + " notes, " + read + "; --max-notes=" + all + " reads them all";
    }
    // The run already had the largest capacity, so no option is suggested; below it, the last
    // return offers that capacity and tells how far it reaches.
    if (count == LargestNoteCapacity) return "this note list holds more than " + largest + " notes, the most a run reads";
    return "this note list holds more than " + largest + " notes, " + read + "; --max-notes=" + largest +
           " reads the first " + largest + ", to the one on line " + std::to_string(trace.largestCapacityLine);
}

}  // namespace

std::string describeReadingEnd(const ReadingTrace& trace, std::size_t count) {
    const std::string found = quotedText(trace.endText, looksBinary(trace.endText) ? 8 : 40);
    switch (trace.end) {
    // These two ends leave no text to complain of. A list of white space alone is reported by
    // describeEmptyReading, which tests for it before coming here.
    case ReadingEnd::Note:
    case ReadingEnd::WhiteSpaceOnly:
        return {};
    case ReadingEnd::FieldDoesNotConvert:
        return atLine(trace) + "reading stopped at " + found + " after " + notesRead(count) + "; " + NoteFormat +
               hintFor(trace.endText);
    // Single precision has 24 significant bits, so 16777216 is exact but 16777217 is held as
    // 16777216. The upper limit, 4294967295, is the largest 32-bit unsigned value.
    case ReadingEnd::TimeRefused:
        return atLine(trace) + "reading stopped at " + found + " after " + notesRead(count) +
               ": onsets and durations are whole milliseconds from 0 to 4294967295; each is held in single "
               "precision (exact up to 16777216, rounded beyond) and scaled by the tempo, and the two must still "
               "add up to at most 4294967295";
    case ReadingEnd::PartialNote:
        return atLine(trace) + "the last note, " + found + ", is incomplete and was ignored after " +
               notesRead(count) + "; " + NoteFormat;
    case ReadingEnd::TextAfterCapacity:
        return atLine(trace) + "reading stopped at " + found + ": " + describeCapacity(trace, count);
    case ReadingEnd::ReadError:
        return "reading the note list stopped after " + notesRead(count) + ": " + std::strerror(trace.readError);
    }
    return {};
}

// Separates notes that were read but all end at 0 ms from a list that gave no note. In the second
// case the way the reading ended is the reason, and the count passed on is 0.
std::string describeEmptyReading(const NoteReading& reading) {
    const ReadingTrace& trace = reading.trace;
    const std::size_t count = reading.list.notes.size();
    if (count > 0) {
        return "the " + notesRead(count) + " read " + (count == 1 ? "has" : "have") +
               " no sounding length: every one ends at 0 ms (after the tempo)";
    }
    if (trace.end == ReadingEnd::WhiteSpaceOnly) return "the note list holds no notes: it is empty or only white space";
    return describeReadingEnd(trace, 0);
}

std::string describeClipping(const std::vector<std::uint64_t>& clipped) {
    std::string counts;
    for (std::size_t channel = 0; channel < clipped.size(); ++channel) {
        if (clipped[channel] == 0) continue;
        // The separator depends on the text so far, not on the channel number: counts of 0 and 5
        // give "5 in the right channel" with no comma before it.
        if (!counts.empty()) counts += ", ";
        counts += std::to_string(clipped[channel]) + " in the " + (channel == 0 ? "left" : "right") + " channel";
    }
    if (counts.empty()) return {};
    return "samples clipped where the notes sounding at once passed the 16-bit range: " + counts +
           "; --gain=auto scales every note so that none clips, and a negative note value puts a note on the "
           "right channel";
}

namespace {

// A MIDI note number tuned to no pitch: its key is unmapped.
bool onUnmappedKey(const PlacedTone& tone, const NoteEvent& note) {
    // Both tests are needed: a note value that is no MIDI note number is left to
    // describeSilentNotes, even if its cents are not a number.
    return isMidiNoteNumber(note.note) && std::isnan(tone.cents);
}

}  // namespace

std::string describeUnmappedNotes(std::span<const PlacedTone> tones, std::span<const NoteEvent> notes,
                                  const ReadingTrace& trace) {
    std::size_t unmapped = 0;
    std::size_t first = 0;
    for (std::size_t i = 0; i < tones.size(); ++i) {
        if (!onUnmappedKey(tones[i], notes[i])) continue;
        // The old count is compared before it grows, so the index is kept for the first such note
        // alone.
        if (unmapped++ == 0) first = i;
    }
    if (unmapped == 0) return {};
    return notesRead(unmapped) + (unmapped == 1 ? " lies" : " lie") + " on keys the keyboard mapping leaves unmapped and stay" +
           (unmapped == 1 ? "s" : "") + " silent; " + (unmapped == 1 ? "it is" : "the first is") + " on line " +
           std::to_string(trace.noteLines[first]) + ", key " + std::to_string(truncateToInt32(notes[first].note));
}

std::string describeSilentNotes(std::span<const PlacedTone> tones, std::span<const NoteEvent> notes,
                                const ReadingTrace& trace) {
    std::size_t silent = 0;
    std::size_t first = 0;
    for (std::size_t i = 0; i < tones.size(); ++i) {
        // Notes on unmapped keys are passed over because describeUnmappedNotes reports them;
        // without this test a note could appear in both messages.
        if (std::isfinite(tones[i].frequency) || onUnmappedKey(tones[i], notes[i])) continue;
        if (silent++ == 0) first = i;
    }
    if (silent == 0) return {};
    char firstNote[96];
    std::snprintf(firstNote, sizeof firstNote, "%s on line %u", silent == 1 ? "it is" : "the first is",
                  trace.noteLines[first]);
    return notesRead(silent) + (silent == 1 ? " gives" : " give") +
           " no finite frequency (a note value of nan, inf or one too large) and stay" + (silent == 1 ? "s" : "") +
           " silent; " + firstNote;
}

// Uses half the sample rate as the limit, 22050 Hz at 44100. A sine exactly on it is not counted,
// while another tone is counted from the limit on, provided it has no partials left.
std::string describeFolding(std::span<const PlacedTone> tones, const ReadingTrace& trace, int sampleRate) {
    const double limit = sampleRate / 2.0;
    std::size_t above = 0;
    std::size_t first = 0;
    double firstFrequency = 0.0;
    for (std::size_t i = 0; i < tones.size(); ++i) {
        const double frequency = tones[i].frequency;
        // A sine above half the rate folds back; a tone of partials there has none left to sound.
        const bool beyond = tones[i].tone == Tone::Sine ? frequency > limit : frequency >= limit && tones[i].partials == 0;
        // An infinite frequency would pass the comparison with the limit, but it belongs to
        // describeSilentNotes. One that is not a number already fails both comparisons.
        if (!beyond || !std::isfinite(frequency)) continue;
        if (above++ == 0) first = i, firstFrequency = frequency;
    }
    if (above == 0) return {};
    char firstNote[96];
    // A very large finite double can print with more digits than the buffer holds; snprintf then
    // cuts the text and still ends it with a null.
    std::snprintf(firstNote, sizeof firstNote, "%s on line %u at %.2f Hz", above == 1 ? "it is" : "the first is",
                  trace.noteLines[first], firstFrequency);
    char half[32];
    std::snprintf(half, sizeof half, "%.6g", limit);
    // The first counted note decides the wording: other tones lose their partials at the limit and
    // fall silent, while a sine is still heard at a lower pitch.
    if (tones[first].tone != Tone::Sine) {
        return notesRead(above) + " at or above " + half + " Hz, half the sample rate, " +
               (above == 1 ? "is" : "are") + " silent: the tone leaves out every partial there; " + firstNote;
    }
    return notesRead(above) + " above " + half + " Hz, half the sample rate, " + (above == 1 ? "sounds" : "sound") +
           " folded back below it; " + firstNote;
}

// The choices of a MIDI file's notes as both programs' command lines give them: lists of tracks
// and channels, times, a transposition, on or off.
#include <algorithm>
#include <charconv>

#include "conversion/choices.h"

namespace {

constexpr int HighestTrack = 65535;
constexpr int LargestTranspose = 127;
constexpr std::uint64_t LargestTimeUs = 4294967295ull * 1000;  // what a note list's ms can hold

// Sets the fault and gives -1 in one expression, so a caller can return it straight from a
// conditional.
int fail(ChoiceFault& fault, ChoiceFault why) {
    fault = why;
    return -1;
}

// All of text as a decimal number from low to high.
bool wholeNumber(std::string_view text, int low, int high, int& value) {
    // from_chars reads a minus sign but refuses a plus, so a leading one is taken off first: "+5"
    // reads as 5.
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    // An overflowing number gives an error here, and "12x" leaves end short of the text. A number
    // that parses but lies out of range has already been stored in value when false is returned,
    // so value means nothing after a failure.
    const auto [end, fault] = std::from_chars(text.data(), text.data() + text.size(), value);
    return fault == std::errc{} && end == text.data() + text.size() && value >= low && value <= high;
}

// "n" or "a-b" with a ≤ b, added as the bits n - 1 or a - 1 to b - 1.
bool readRange(std::string_view item, int low, int high, NumberSet& numbers) {
    // Split at the first dash, so "-5" and "3-" each leave an empty half, which wholeNumber
    // refuses, and "1-2-3" fails on its second half, "2-3".
    const std::size_t dash = item.find('-');
    int first = 0;
    int last = 0;
    if (dash == std::string_view::npos) {
        if (!wholeNumber(item, low, high, first)) return false;
        last = first;
    } else if (!wholeNumber(item.substr(0, dash), low, high, first) ||
               !wholeNumber(item.substr(dash + 1), low, high, last) || first > last) {
        return false;
    }
    addRange(numbers, static_cast<unsigned>(first - 1), static_cast<unsigned>(last - 1));
    return true;
}

// Comma-separated numbers and ranges, such as 1,3-5.
bool readNumberList(std::string_view text, int low, int high, NumberSet& numbers) {
    // A repeated option replaces the earlier list instead of adding to it. After a failure the set
    // may hold the items read before the bad one.
    numbers = {};
    while (true) {
        const std::size_t comma = text.find(',');
        // An empty text or a trailing comma, as in "1,", leaves an empty item, which is refused
        // here.
        if (!readRange(text.substr(0, comma), low, high, numbers)) return false;
        if (comma == std::string_view::npos) return true;
        text.remove_prefix(comma + 1);
    }
}

// Channel 1 is bit 0, so the sixteen channels fill the low 16 bits of the first word.
std::uint16_t channelMask(const NumberSet& channels) { return static_cast<std::uint16_t>(channels.words[0] & 0xFFFF); }

// "t2,3" routes tracks, "c2" channels; a letter holds until the next one.
bool readRightList(std::string_view text, MidiChoices& choices) {
    // Channels are gathered in a set of their own because readRange adds to a NumberSet; they
    // become a mask once the whole list has been read.
    NumberSet channels;
    NumberSet* target = nullptr;
    choices.rightTracks = {};
    while (true) {
        const std::size_t comma = text.find(',');
        std::string_view item = text.substr(0, comma);
        if (!item.empty() && (item.front() == 't' || item.front() == 'c')) {
            // "t2,3,c2" adds bits 1 and 2 to the tracks, then bit 1 to the channels.
            target = item.front() == 't' ? &choices.rightTracks : &channels;
            item.remove_prefix(1);
        }
        // A list that begins with a bare number hasn't said whether it means tracks or channels.
        if (target == nullptr) return false;
        if (!readRange(item, 1, target == &channels ? MidiChannels : HighestTrack, *target)) return false;
        if (comma == std::string_view::npos) break;
        text.remove_prefix(comma + 1);
    }
    // Assigned even when no channel was named, so a later "t2" clears the channels of an earlier
    // list.
    choices.rightChannels = channelMask(channels);
    return true;
}

// Refuses signs and empty text, which is why readTime can leave the results of from_chars
// unchecked.
bool digitsOnly(std::string_view text) {
    return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Seconds, or minutes:seconds, with up to six decimals: "72.4", "1:12.4".
bool readTime(std::string_view text, std::uint64_t& us) {
    std::uint64_t minutes = 0;
    const std::size_t colon = text.find(':');
    if (colon != std::string_view::npos) {
        const std::string_view m = text.substr(0, colon);
        // Eight digits of minutes and ten of seconds come to less than 2 * 10^16 microseconds, so
        // the sum below can't overflow 64 bits before it is compared with the limit.
        if (!digitsOnly(m) || m.size() > 8) return false;
        std::from_chars(m.data(), m.data() + m.size(), minutes);
        text.remove_prefix(colon + 1);
    }
    const std::size_t point = text.find('.');
    const std::string_view whole = text.substr(0, point);
    const std::string_view fraction = point == std::string_view::npos ? std::string_view{} : text.substr(point + 1);
    if (!digitsOnly(whole) || whole.size() > 10) return false;
    if (point != std::string_view::npos && (!digitsOnly(fraction) || fraction.size() > 6)) return false;
    std::uint64_t seconds = 0;
    std::from_chars(whole.data(), whole.data() + whole.size(), seconds);
    // Seconds by themselves may pass 59, so "90" is a minute and a half, but "1:90" is refused.
    if (colon != std::string_view::npos && seconds >= 60) return false;
    std::uint64_t micro = 0;
    std::from_chars(fraction.data(), fraction.data() + fraction.size(), micro);
    // Scales the decimals to millionths: "4" becomes 400000, so "1:12.4" is 72400000. Without a
    // fraction micro stays 0.
    for (std::size_t digits = fraction.size(); digits < 6; ++digits) micro *= 10;
    us = (minutes * 60 + seconds) * 1000000 + micro;
    return us <= LargestTimeUs;
}

bool readOnOff(std::string_view text, bool& on) {
    if (text != OnOff[0] && text != OnOff[1]) return false;
    on = text == OnOff[0];
    return true;
}

// The lowest track chosen past the file's end, or -1.
int lowestMissing(const NumberSet& chosen, std::size_t trackCount) {
    // The count is capped before it is narrowed to unsigned. In a file of 3 tracks the search
    // starts at bit 3, which is track 4.
    return lowestFrom(chosen, static_cast<unsigned>(std::min<std::size_t>(trackCount, HighestTrack)));
}

}  // namespace

const ChoiceWord* findChoice(std::string_view name) {
    for (const ChoiceWord& choice : ChoiceWords) {
        if (choice.name == name) return &choice;
    }
    return nullptr;
}

int applyChoice(ChoiceId id, std::string_view value, MidiChoices& choices, ChoiceFault& fault) {
    NumberSet numbers;
    switch (id) {
    case ChoiceId::Tracks:
        // The list is read straight into the choices, but tracksGiven is set after it has been
        // read whole.
        if (!readNumberList(value, 1, HighestTrack, choices.tracks)) return fail(fault, ChoiceFault::BadTrackList);
        choices.tracksGiven = true;
        return 0;
    case ChoiceId::Channels:
        // Read into a local set first, so a bad list leaves the channel mask as it was.
        if (!readNumberList(value, 1, MidiChannels, numbers)) return fail(fault, ChoiceFault::BadChannelList);
        choices.channels = channelMask(numbers);
        choices.channelsGiven = true;
        return 0;
    case ChoiceId::Right: return readRightList(value, choices) ? 0 : fail(fault, ChoiceFault::BadRightList);
    case ChoiceId::Drums: choices.drums = true; return 0;
    case ChoiceId::Pedal: choices.pedal = true; return 0;
    case ChoiceId::From: return readTime(value, choices.fromUs) ? 0 : fail(fault, ChoiceFault::BadTime);
    case ChoiceId::To: return readTime(value, choices.toUs) ? 0 : fail(fault, ChoiceFault::BadTime);
    case ChoiceId::Transpose:
        return wholeNumber(value, -LargestTranspose, LargestTranspose, choices.transpose)
                   ? 0 : fail(fault, ChoiceFault::BadTranspose);
    case ChoiceId::FileTuning: return readOnOff(value, choices.fileTuning) ? 0 : fail(fault, ChoiceFault::BadOnOff);
    }
    return 0;
}

int checkWindow(const MidiChoices& choices, ChoiceFault& fault) {
    // Meant for when both ends have been applied, since the options may come in either order.
    // Equal ends count as empty, and the default end, the largest 64-bit value, passes with a
    // start at any time readTime accepts.
    return choices.toUs <= choices.fromUs ? fail(fault, ChoiceFault::EmptyWindow) : 0;
}

int selectionFromChoices(const MidiChoices& choices, std::size_t trackCount, Selection& selection, MissingTrack& missing) {
    selection = Selection{};
    const int missingTrack = choices.tracksGiven ? lowestMissing(choices.tracks, trackCount) : -1;
    const int missingRight = lowestMissing(choices.rightTracks, trackCount);
    // When both lists name a track that isn't there, --tracks is the one reported. The 1 added
    // turns the bit back into a track number.
    if (missingTrack >= 0 || missingRight >= 0) {
        missing = {missingTrack >= 0 ? "--tracks" : "--right", std::to_string((missingTrack >= 0 ? missingTrack : missingRight) + 1)};
        return -1;
    }
    selection.everyTrack = !choices.tracksGiven;
    selection.tracks = choices.tracks;
    selection.rightTracks = choices.rightTracks;
    selection.channels = choices.channels;
    // The default mask holds channel 10 as well, so its bit counts as a request for the drums just
    // when a channel list was given.
    selection.drums = choices.drums || (choices.channelsGiven && (choices.channels >> DrumChannel & 1u) != 0);
    selection.rightChannels = choices.rightChannels;
    selection.fromUs = choices.fromUs;
    selection.toUs = choices.toUs;
    selection.transpose = choices.transpose;
    selection.fileTuning = choices.fileTuning;
    return 0;
}

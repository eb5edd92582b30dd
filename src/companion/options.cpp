// The companion's command line: options, their values, and the selection they ask for.
#include <algorithm>
#include <charconv>
#include <cstdio>
#include <string_view>

#include "companion/options.h"

#include "companion/tuning_files.h"
#include "numeric/decimal_text.h"
#include "tuning/key_names.h"
#include "tuning/pitch.h"
#include "tuning/temperament_choice.h"

namespace {

enum class OptionId : std::uint8_t {
    Output, List, Tracks, Channels, Right, Drums, Pedal, From, To, Transpose, Scale, Map, Truncate, MaxNotes, Help,
    Version, Temperament, Key, PitchStandard, Retune, Export
};

struct OptionWord {
    std::string_view word;
    std::string_view brief;  // another word for it, or empty
    OptionId id;
    bool takesValue;
    CompanionOptionHelp help;
};

// In the order --help shows them; a description's lines are broken where the help breaks them.
inline constexpr std::array<OptionWord, 21> OptionWords{{
    {"-o", "", OptionId::Output, true, {"-o FILE", "write the note list (or the --retune file) to FILE, and only\nwhen the run succeeds"}},
    {"--list", "", OptionId::List, false,
     {"--list", "list the tracks with their names, channels, note counts\nand length; convert nothing"}},
    {"--tracks", "", OptionId::Tracks, true,
     {"--tracks LIST", "keep these tracks, numbered from 1 as --list shows them\n(1,3-5)"}},
    {"--channels", "", OptionId::Channels, true,
     {"--channels LIST", "keep these channels, 1 to 16 (naming 10 keeps the drums)"}},
    {"--right", "", OptionId::Right, true,
     {"--right LIST", "send tracks (t2,3) or channels (c2) to the right channel"}},
    {"--drums", "", OptionId::Drums, false, {"--drums", "keep channel 10, which is left out by default"}},
    {"--pedal", "", OptionId::Pedal, false,
     {"--pedal", "hold notes while the sustain pedal (controller 64) is down"}},
    {"--from", "", OptionId::From, true,
     {"--from TIME", "start at TIME, in seconds or m:ss.s; the note list starts\nat 0 there"}},
    {"--to", "", OptionId::To, true, {"--to TIME", "end at TIME; notes still sounding then are cut there"}},
    {"--transpose", "", OptionId::Transpose, true,
     {"--transpose N", "move every key by N semitones, before any retuning"}},
    {"--scl", "", OptionId::Scale, true, {"--scl FILE", "retune by a Scala scale and write each pitch in cents"}},
    {"--kbm", "", OptionId::Map, true,
     {"--kbm FILE", "lay the scale on the keys by a Scala keyboard mapping\n(default: degree 0 on key 60, key 69 at 440 Hz)"}},
    {"--temperament", "", OptionId::Temperament, true,
     {"--temperament NAME", "tune by a temperament code, a library name or a .scl file,\nas velkaresonyth does, and write each pitch in cents;\nlist: every name"}},
    {"--key", "", OptionId::Key, true, {"--key KEY", "lay the temperament in KEY, A to G, alone or with b or #\n(default C)"}},
    {"--pitch-standard", "", OptionId::PitchStandard, true,
     {"--pitch-standard HZ", "A4 at HZ, 220 to 880 (default 440)"}},
    {"--retune", "", OptionId::Retune, true,
     {"--retune FORM", "write the MIDI file (-o) in the temperament: bends moves\neach note to a channel whose pitch bend tunes it, mts\nputs the MIDI Tuning Standard's messages first"}},
    {"--export", "", OptionId::Export, true,
     {"--export FILE", "write the temperament as a tuning file: .tun, .syx,\n.scl (with .kbm), .txt (Hz) or .freq (thousandths of Hz)"}},
    {"--max-notes", "", OptionId::MaxNotes, true,
     {"--max-notes N", "let the note list hold N notes (default 1024, at most\n1048576); give velkaresonyth the same --max-notes"}},
    {"--truncate", "", OptionId::Truncate, false,
     {"--truncate", "keep the first notes the note list holds when there are more"}},
    {"--help", "-h", OptionId::Help, false, {"-h, --help", "show this help"}},
    {"--version", "", OptionId::Version, false, {"--version", "show the version and the licence"}},
}};

constexpr int HighestTrack = 65535;
constexpr int LargestTranspose = 127;
constexpr std::uint64_t LargestTimeUs = 4294967295ull * 1000;  // what a note list's ms can hold

int fail(UsageError& error, UsageFault fault, std::string_view option, std::string_view value = {}) {
    error = {fault, std::string(option), std::string(value)};
    return -1;
}

// All of text as a decimal number from low to high.
bool wholeNumber(std::string_view text, int low, int high, int& value) {
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    const auto [end, fault] = std::from_chars(text.data(), text.data() + text.size(), value);
    return fault == std::errc{} && end == text.data() + text.size() && value >= low && value <= high;
}

// A number from the lowest pitch standard to the highest, the whole text, as the synthesiser's word.
bool readPitchStandard(std::string_view text, float& hz) {
    double value = 0.0;
    const DecimalScan scan = readLeadingDecimal(text, value);
    if (scan.fault != std::errc{} || scan.used != text.size() || !(value >= LowestPitchStandard && value <= HighestPitchStandard)) {
        return false;
    }
    hz = static_cast<float>(value);
    return true;
}

// "n" or "a-b" with a ≤ b, added as the bits n - 1 or a - 1 to b - 1.
bool readRange(std::string_view item, int low, int high, NumberSet& numbers) {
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
    numbers = {};
    while (true) {
        const std::size_t comma = text.find(',');
        if (!readRange(text.substr(0, comma), low, high, numbers)) return false;
        if (comma == std::string_view::npos) return true;
        text.remove_prefix(comma + 1);
    }
}

std::uint16_t channelMask(const NumberSet& channels) { return static_cast<std::uint16_t>(channels.words[0] & 0xFFFF); }

// "t2,3" routes tracks, "c2" channels; a letter holds until the next one.
bool readRightList(std::string_view text, Options& options) {
    NumberSet channels;
    NumberSet* target = nullptr;
    options.rightTracks = {};
    while (true) {
        const std::size_t comma = text.find(',');
        std::string_view item = text.substr(0, comma);
        if (!item.empty() && (item.front() == 't' || item.front() == 'c')) {
            target = item.front() == 't' ? &options.rightTracks : &channels;
            item.remove_prefix(1);
        }
        if (target == nullptr) return false;
        if (!readRange(item, 1, target == &channels ? MidiChannels : HighestTrack, *target)) return false;
        if (comma == std::string_view::npos) break;
        text.remove_prefix(comma + 1);
    }
    options.rightChannels = channelMask(channels);
    return true;
}

bool digitsOnly(std::string_view text) {
    return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Seconds, or minutes:seconds, with up to six decimals: "72.4", "1:12.4".
bool readTime(std::string_view text, std::uint64_t& us) {
    std::uint64_t minutes = 0;
    const std::size_t colon = text.find(':');
    if (colon != std::string_view::npos) {
        const std::string_view m = text.substr(0, colon);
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
    if (colon != std::string_view::npos && seconds >= 60) return false;
    std::uint64_t micro = 0;
    std::from_chars(fraction.data(), fraction.data() + fraction.size(), micro);
    for (std::size_t digits = fraction.size(); digits < 6; ++digits) micro *= 10;
    us = (minutes * 60 + seconds) * 1000000 + micro;
    return us <= LargestTimeUs;
}

int applyValue(OptionId id, std::string_view option, const char* text, Options& options, UsageError& error) {
    const std::string_view value = text;
    NumberSet numbers;
    switch (id) {
        case OptionId::Output: options.outputPath = text; return 0;
        case OptionId::Temperament:
            if (kindOfTemperamentName(value) == TemperamentName::Unknown) return fail(error, UsageFault::BadTemperament, option, value);
            options.temperament = text;
            return 0;
        case OptionId::Key:
            if (!readKeyName(value, options.key)) return fail(error, UsageFault::BadKey, option, value);
            options.keyGiven = true;
            return 0;
        case OptionId::PitchStandard:
            if (!readPitchStandard(value, options.pitchStandard)) return fail(error, UsageFault::BadPitchStandard, option, value);
            options.pitchStandardGiven = true;
            return 0;
        case OptionId::Retune:
            if (value != "bends" && value != "mts") return fail(error, UsageFault::BadRetune, option, value);
            options.retune = value == "bends" ? RetuneForm::Bends : RetuneForm::Mts;
            return 0;
        case OptionId::Export:
            if (!exportKindOf(value)) return fail(error, UsageFault::BadExport, option, value);
            options.exportPath = text;
            return 0;
        case OptionId::Scale: options.scalePath = text; return 0;
        case OptionId::Map: options.mapPath = text; return 0;
        case OptionId::Tracks:
            if (!readNumberList(value, 1, HighestTrack, options.tracks)) return fail(error, UsageFault::BadTrackList, option, value);
            options.tracksGiven = true;
            return 0;
        case OptionId::Channels:
            if (!readNumberList(value, 1, MidiChannels, numbers)) return fail(error, UsageFault::BadChannelList, option, value);
            options.channels = channelMask(numbers);
            options.channelsGiven = true;
            return 0;
        case OptionId::Right:
            return readRightList(value, options) ? 0 : fail(error, UsageFault::BadRightList, option, value);
        case OptionId::From:
            return readTime(value, options.fromUs) ? 0 : fail(error, UsageFault::BadTime, option, value);
        case OptionId::To:
            return readTime(value, options.toUs) ? 0 : fail(error, UsageFault::BadTime, option, value);
        case OptionId::Transpose:
            if (!wholeNumber(value, -LargestTranspose, LargestTranspose, options.transpose)) {
                return fail(error, UsageFault::BadTranspose, option, value);
            }
            return 0;
        case OptionId::MaxNotes: {
            int capacity = 0;
            if (!wholeNumber(value, 1, static_cast<int>(LargestNoteCapacity), capacity)) {
                return fail(error, UsageFault::BadMaxNotes, option, value);
            }
            options.capacity = static_cast<std::size_t>(capacity);
            return 0;
        }
        default: return 0;
    }
}

void applyFlag(OptionId id, Options& options) {
    switch (id) {
        case OptionId::List: options.list = true; break;
        case OptionId::Drums: options.drums = true; break;
        case OptionId::Pedal: options.pedal = true; break;
        case OptionId::Truncate: options.truncate = true; break;
        case OptionId::Help: options.help = true; break;
        case OptionId::Version: options.version = true; break;
        default: break;
    }
}

const OptionWord* findOption(std::string_view word) {
    for (const OptionWord& option : OptionWords) {
        if (option.word == word || (!option.brief.empty() && option.brief == word)) return &option;
    }
    return nullptr;
}

// The choices of notes a note list is made of, which a retuned file, keeping every note, does without.
constexpr std::array<OptionId, 10> NoteListChoices{OptionId::Tracks, OptionId::Channels, OptionId::Right, OptionId::Drums,
                                                   OptionId::Pedal, OptionId::From, OptionId::To, OptionId::Transpose,
                                                   OptionId::Truncate, OptionId::MaxNotes};

void noteGiven(OptionId id, Options& options) {
    for (std::size_t i = 0; i < NoteListChoices.size(); ++i) {
        if (NoteListChoices[i] == id) options.selectionGiven |= 1u << i;
    }
}

std::string_view wordOf(OptionId id) {
    for (const OptionWord& option : OptionWords) {
        if (option.id == id) return option.word;
    }
    return {};
}

// The temperament's options together: what needs a temperament, what needs a Scala file.
int checkTemperament(Options& options, UsageError& error) {
    const std::pair<bool, std::string_view> needing[] = {{options.keyGiven, "--key"},
                                                        {options.pitchStandardGiven, "--pitch-standard"},
                                                        {options.retune != RetuneForm::None, "--retune"},
                                                        {options.exportPath != nullptr, "--export"}};
    for (const auto& [given, word] : needing) {
        if (given && options.temperament == nullptr) return fail(error, UsageFault::NeedsTemperament, word);
    }
    if (options.temperament == nullptr) return 0;
    if (options.scalePath != nullptr) return fail(error, UsageFault::TwoTemperaments, "--scl");
    if (options.mapPath != nullptr && kindOfTemperamentName(options.temperament) != TemperamentName::ScalaFile) {
        return fail(error, UsageFault::MapWithoutScaleFile, "--kbm");
    }
    if (options.retune == RetuneForm::None) return 0;
    for (std::size_t i = 0; i < NoteListChoices.size(); ++i) {
        if ((options.selectionGiven >> i & 1u) != 0) return fail(error, UsageFault::NotWithRetune, wordOf(NoteListChoices[i]));
    }
    return 0;
}

int checkComplete(Options& options, UsageError& error) {
    if (options.temperament != nullptr && std::string_view(options.temperament) == "list") {
        options.listTemperaments = true;
        return 0;
    }
    if (checkTemperament(options, error) != 0) return -1;
    const bool exportsOnly = options.exportPath != nullptr && options.retune == RetuneForm::None;
    if (options.inputPath == nullptr && exportsOnly) return 0;
    if (options.inputPath == nullptr) return fail(error, UsageFault::NoInput, "");
    if (options.retune != RetuneForm::None && options.outputPath == nullptr) {
        return fail(error, UsageFault::RetuneWithoutOutput, "--retune");
    }
    if (options.toUs <= options.fromUs) return fail(error, UsageFault::EmptyWindow, "--to");
    if (options.mapPath != nullptr && options.scalePath == nullptr && options.temperament == nullptr) {
        return fail(error, UsageFault::MapWithoutScale, "--kbm");
    }
    return 0;
}

// Every chosen track must be in the file: the lowest one past its end is named.
int checkTracks(const NumberSet& chosen, std::size_t trackCount, std::string_view option, UsageError& error) {
    const int missing = lowestFrom(chosen, static_cast<unsigned>(std::min<std::size_t>(trackCount, HighestTrack)));
    if (missing < 0) return 0;
    return fail(error, UsageFault::TrackNotInFile, option, std::to_string(missing + 1));
}

}  // namespace

std::string usageFaultValues(UsageFault fault) {
    const auto number = [](double x) {
        std::array<char, 32> text{};
        std::snprintf(text.data(), text.size(), "%g", x);
        return std::string(text.data());
    };
    switch (fault) {
    case UsageFault::BadPitchStandard: return number(LowestPitchStandard) + " to " + number(HighestPitchStandard);
    case UsageFault::BadExport: return exportExtensionList();
    default: return {};
    }
}

std::vector<CompanionOptionHelp> companionOptionHelp() {
    std::vector<CompanionOptionHelp> help;
    for (const OptionWord& option : OptionWords) help.push_back(option.help);
    return help;
}

int parseOptions(int argc, const char* const* argv, Options& options, UsageError& error) {
    bool optionsEnded = false;
    for (int i = 1; i < argc; ++i) {
        const std::string_view word = argv[i];
        if (!optionsEnded && word == "--") {
            optionsEnded = true;
            continue;
        }
        if (optionsEnded || word.empty() || word.front() != '-' || word == "-") {
            if (options.inputPath != nullptr) return fail(error, UsageFault::SecondInput, word);
            options.inputPath = argv[i];
            continue;
        }
        const std::size_t equals = word.find('=');
        const std::string_view name = word.substr(0, word.starts_with("--") ? equals : std::string_view::npos);
        const OptionWord* option = findOption(name);
        if (option == nullptr || (!option->takesValue && name.size() != word.size())) {
            return fail(error, UsageFault::UnknownOption, word);
        }
        if (!option->takesValue) {
            applyFlag(option->id, options);
            noteGiven(option->id, options);
            if (options.help || options.version) return 0;
            continue;
        }
        const char* value = name.size() < word.size() ? argv[i] + name.size() + 1 : (i + 1 < argc ? argv[++i] : nullptr);
        if (value == nullptr) return fail(error, UsageFault::MissingValue, name);
        if (applyValue(option->id, name, value, options, error) != 0) return -1;
        noteGiven(option->id, options);
    }
    return checkComplete(options, error);
}

int selectionFromOptions(const Options& options, std::size_t trackCount, Selection& selection, UsageError& error) {
    selection = Selection{};
    if (options.tracksGiven && checkTracks(options.tracks, trackCount, "--tracks", error) != 0) return -1;
    if (checkTracks(options.rightTracks, trackCount, "--right", error) != 0) return -1;
    selection.everyTrack = !options.tracksGiven;
    selection.tracks = options.tracks;
    selection.rightTracks = options.rightTracks;
    selection.channels = options.channels;
    selection.drums = options.drums || (options.channelsGiven && (options.channels >> DrumChannel & 1u) != 0);
    selection.rightChannels = options.rightChannels;
    selection.fromUs = options.fromUs;
    selection.toUs = options.toUs;
    selection.transpose = options.transpose;
    return 0;
}

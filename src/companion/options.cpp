// The companion's command line: options, their values, and the selection they ask for.
#include <algorithm>
#include <charconv>
#include <string_view>

#include "companion/options.h"

namespace {

enum class OptionId : std::uint8_t { Output, List, Shared, Scale, Map, Truncate, MaxNotes, Quiet, Help, Version };

struct OptionWord {
    std::string_view word;
    std::string_view brief;  // another word for it, or empty
    OptionId id;
    bool takesValue;
    CompanionOptionHelp help;
};

// In the order --help shows them; a description's lines are broken where the help breaks them.
inline constexpr std::array<OptionWord, 18> OptionWords{{
    {"-o", "", OptionId::Output, true,
     {"-o FILE", "write the note list to FILE, and only when the run succeeds\n(- is standard output)"}},
    {"--list", "", OptionId::List, false,
     {"--list", "list the tracks with their names, channels, note counts\nand length; convert nothing"}},
    {"--tracks", "", OptionId::Shared, true,
     {"--tracks LIST", "keep these tracks, numbered from 1 as --list shows them\n(1,3-5)"}},
    {"--channels", "", OptionId::Shared, true,
     {"--channels LIST", "keep these channels, 1 to 16 (naming 10 keeps the drums)"}},
    {"--right", "", OptionId::Shared, true,
     {"--right LIST", "send tracks (t2,3) or channels (c2) to the right channel"}},
    {"--drums", "", OptionId::Shared, false, {"--drums", "keep channel 10, which is left out by default"}},
    {"--pedal", "", OptionId::Shared, false,
     {"--pedal", "hold notes while the sustain pedal (controller 64) is down"}},
    {"--from", "", OptionId::Shared, true,
     {"--from TIME", "start at TIME, in seconds or m:ss.s; the note list starts\nat 0 there"}},
    {"--to", "", OptionId::Shared, true, {"--to TIME", "end at TIME; notes still sounding then are cut there"}},
    {"--transpose", "", OptionId::Shared, true,
     {"--transpose N", "move every key by N semitones, before any retuning"}},
    {"--file-tuning", "", OptionId::Shared, true,
     {"--file-tuning on|off", "follow the file's pitch bends and tuning messages (on, the\ndefault), or tune "
                              "every note by its key alone (off)"}},
    {"--scl", "", OptionId::Scale, true, {"--scl FILE", "retune by a Scala scale and write each pitch in cents"}},
    {"--kbm", "", OptionId::Map, true,
     {"--kbm FILE", "lay the scale on the keys by a Scala keyboard mapping\n(default: degree 0 on key 60, key 69 at 440 Hz)"}},
    {"--max-notes", "", OptionId::MaxNotes, true,
     {"--max-notes N", "let the note list hold N notes (default 1024, at most\n1048576); give velkaresonyth the same --max-notes"}},
    {"--truncate", "", OptionId::Truncate, false,
     {"--truncate", "keep the first notes the note list holds when there are more"}},
    {"--quiet", "-q", OptionId::Quiet, false, {"-q, --quiet", "say only warnings and failures"}},
    {"--help", "-h", OptionId::Help, false, {"-h, --help", "show this help"}},
    {"--version", "", OptionId::Version, false, {"--version", "show the version"}},
}};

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

UsageFault usageFaultOf(ChoiceFault fault) {
    switch (fault) {
    case ChoiceFault::BadTrackList: return UsageFault::BadTrackList;
    case ChoiceFault::BadChannelList: return UsageFault::BadChannelList;
    case ChoiceFault::BadRightList: return UsageFault::BadRightList;
    case ChoiceFault::BadTime: return UsageFault::BadTime;
    case ChoiceFault::BadTranspose: return UsageFault::BadTranspose;
    case ChoiceFault::BadOnOff: return UsageFault::BadOnOff;
    case ChoiceFault::EmptyWindow: return UsageFault::EmptyWindow;
    case ChoiceFault::TrackNotInFile: break;
    }
    return UsageFault::TrackNotInFile;
}

// One of the choices both programs share, by its own parser.
int applyShared(std::string_view option, std::string_view value, Options& options, UsageError& error) {
    ChoiceFault fault = ChoiceFault::BadTrackList;
    if (applyChoice(findChoice(option)->id, value, options.choices, fault) == 0) return 0;
    return fail(error, usageFaultOf(fault), option, value);
}

int applyValue(OptionId id, std::string_view option, const char* text, Options& options, UsageError& error) {
    const std::string_view value = text;
    switch (id) {
        case OptionId::Output: options.outputPath = value == "-" ? nullptr : text; return 0;
        case OptionId::Scale: options.scalePath = text; return 0;
        case OptionId::Map: options.mapPath = text; return 0;
        case OptionId::MaxNotes: {
            int capacity = 0;
            if (!wholeNumber(value, 1, static_cast<int>(LargestNoteCapacity), capacity)) {
                return fail(error, UsageFault::BadMaxNotes, option, value);
            }
            options.capacity = static_cast<std::size_t>(capacity);
            return 0;
        }
        case OptionId::Shared: return applyShared(option, value, options, error);
        default: return 0;
    }
}

void applyFlag(OptionId id, Options& options) {
    switch (id) {
        case OptionId::List: options.list = true; break;
        case OptionId::Truncate: options.truncate = true; break;
        case OptionId::Quiet: options.quiet = true; break;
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

int checkComplete(const Options& options, UsageError& error) {
    if (options.inputPath == nullptr) return fail(error, UsageFault::NoInput, "");
    ChoiceFault fault = ChoiceFault::EmptyWindow;
    if (checkWindow(options.choices, fault) != 0) return fail(error, usageFaultOf(fault), "--to");
    if (options.mapPath != nullptr && options.scalePath == nullptr) return fail(error, UsageFault::MapWithoutScale, "--kbm");
    return 0;
}

}  // namespace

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
        if (!option->takesValue && option->id == OptionId::Shared) {
            if (applyShared(name, {}, options, error) != 0) return -1;
            continue;
        }
        if (!option->takesValue) {
            applyFlag(option->id, options);
            if (options.help || options.version) return 0;
            continue;
        }
        const char* value = name.size() < word.size() ? argv[i] + name.size() + 1 : (i + 1 < argc ? argv[++i] : nullptr);
        if (value == nullptr) return fail(error, UsageFault::MissingValue, name);
        if (applyValue(option->id, name, value, options, error) != 0) return -1;
    }
    return checkComplete(options, error);
}

int selectionFromOptions(const Options& options, std::size_t trackCount, Selection& selection, UsageError& error) {
    MissingTrack missing;
    if (selectionFromChoices(options.choices, trackCount, selection, missing) == 0) return 0;
    return fail(error, UsageFault::TrackNotInFile, missing.option, missing.number);
}

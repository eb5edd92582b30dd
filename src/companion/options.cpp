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

// One id for each row of OptionWords. The parsing functions dispatch on it and the numeric value
// is never used as an index, so the order here is free; an option added here needs a row in the
// table as well.
enum class OptionId : std::uint8_t {
    Output, List, Tracks, Channels, Right, Drums, Pedal, From, To, Transpose, FileTuning, Scale, Map, Truncate,
    MaxNotes, Quiet, Help, Version, Temperament, Key, PitchStandard, Retune, Export
};

// A row of the option table. parseOptions reads the words and takesValue from it and the help text
// comes from the same row, so what is accepted and what is shown are kept in one place.
struct OptionWord {
    std::string_view word;
    std::string_view brief;  // another word for it, or empty
    OptionId id;
    // True when a value must follow, as "--from 10" or "--from=10". When false, the "=" form is
    // refused as an unknown option.
    bool takesValue;
    // The forms and the description --help prints; optionLines indents again after each line break
    // in the text.
    CompanionOptionHelp help;
};

// In the order --help shows them; a description's lines are broken where the help breaks them.
inline constexpr std::array<OptionWord, 23> OptionWords{{
    {"-o", "", OptionId::Output, true,
     {"-o FILE", "write the note list (or the --retune file) to FILE, and only\nwhen the run succeeds (- is standard output)"}},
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
    {"--file-tuning", "", OptionId::FileTuning, true,
     {"--file-tuning on|off", "follow the file's pitch bends and tuning messages (on, the\ndefault), or tune "
                              "every note by its key alone (off)"}},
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
    {"--quiet", "-q", OptionId::Quiet, false, {"-q, --quiet", "say only warnings and failures"}},
    {"--help", "-h", OptionId::Help, false, {"-h, --help", "show this help"}},
    {"--version", "", OptionId::Version, false, {"--version", "show the version and the licence"}},
}};

// Returns -1 so that a caller can fill the error and leave in one statement. Option and value are
// copied into strings, so the error does not depend on the views it was given.
int fail(UsageError& error, UsageFault fault, std::string_view option, std::string_view value = {}) {
    error = {fault, std::string(option), std::string(value)};
    return -1;
}

// All of text as a decimal number from low to high.
bool wholeNumber(std::string_view text, int low, int high, int& value) {
    // std::from_chars accepts a leading minus but not a plus, so one plus is dropped first: "+12"
    // reads as 12, while "++12" still fails.
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    const auto [end, fault] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The end must be reached, which refuses "12x"; empty or overflowing text gives a fault. A
    // number outside low to high has already been stored in value, so callers use value only after
    // true.
    return fault == std::errc{} && end == text.data() + text.size() && value >= low && value <= high;
}

// A number from the lowest pitch standard to the highest, the whole text, as the synthesiser's word.
bool readPitchStandard(std::string_view text, float& hz) {
    double value = 0.0;
    const DecimalScan scan = readLeadingDecimal(text, value);
    // The range test is negated rather than written as two "outside" tests, because every
    // comparison with NaN is false and NaN must be refused. Text left over after the number, as in
    // "440x", is refused too.
    if (scan.fault != std::errc{} || scan.used != text.size() || !(value >= LowestPitchStandard && value <= HighestPitchStandard)) {
        return false;
    }
    // Written only on success, so a refused value leaves the caller's pitch standard as it was.
    hz = static_cast<float>(value);
    return true;
}

// Turns a fault of the shared choices into this program's own. TrackNotInFile leaves the switch
// for the return below, which also gives the function a result on every path.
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

// One of the choices both programs share, by its own parser; false for another option.
bool isShared(std::string_view option) { return findChoice(option) != nullptr; }

// Only for words isShared accepts, since the result of findChoice is dereferenced unchecked. Flags
// pass an empty value.
int applyShared(std::string_view option, std::string_view value, Options& options, UsageError& error) {
    // A starting value only; it is read after applyChoice has returned a failure.
    ChoiceFault fault = ChoiceFault::BadTrackList;
    if (applyChoice(findChoice(option)->id, value, options.choices, fault) == 0) return 0;
    return fail(error, usageFaultOf(fault), option, value);
}

// Applies one option with its value. Paths and the temperament's name are stored as the pointer
// text itself, not as copies, so text must last as long as options; parseOptions passes pointers
// into argv.
int applyValue(OptionId id, std::string_view option, const char* text, Options& options, UsageError& error) {
    const std::string_view value = text;
    // Shared choices go first and return here, so the switch below needs no case for them.
    if (isShared(option)) return applyShared(option, value, options, error);
    switch (id) {
        // Null stands for standard output, so "-o -" is the same as giving no -o, and undoes an
        // earlier one.
        case OptionId::Output: options.outputPath = value == "-" ? nullptr : text; return 0;
        case OptionId::Temperament:
            // "list" gets no special treatment at this point; checkComplete looks for it once the
            // arguments are read.
            if (kindOfTemperamentName(value) == TemperamentName::Unknown) return fail(error, UsageFault::BadTemperament, option, value);
            options.temperament = text;
            return 0;
        case OptionId::Key:
            if (!readKeyName(value, options.key)) return fail(error, UsageFault::BadKey, option, value);
            // The key has a value even when the option is absent, so a flag records that it was
            // given; checkTemperament refuses it without a temperament.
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
            // Refused before anything is written. prepareTuning later dereferences exportKindOf
            // for this same path without testing it, and relies on this check.
            if (!exportKindOf(value)) return fail(error, UsageFault::BadExport, option, value);
            options.exportPath = text;
            return 0;
        case OptionId::Scale: options.scalePath = text; return 0;
        case OptionId::Map: options.mapPath = text; return 0;
        case OptionId::MaxNotes: {
            int capacity = 0;
            // The upper bound is also what --help states; 0 and negative numbers are refused, so
            // the cast to an unsigned size below keeps the value.
            if (!wholeNumber(value, 1, static_cast<int>(LargestNoteCapacity), capacity)) {
                return fail(error, UsageFault::BadMaxNotes, option, value);
            }
            options.capacity = static_cast<std::size_t>(capacity);
            return 0;
        }
        // An id with no case is accepted and changes nothing, so a new option with a value needs a
        // case here or must be one findChoice knows.
        default: return 0;
    }
}

// Sets the flags that belong to this program alone; parseOptions has already sent shared ones to
// applyShared. As in applyValue, an id without a case is silently ignored.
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

// Matches the whole word, with no abbreviations: "--trunc" is not found. Rows without a brief form
// are kept from matching an empty word. The pointer is into the constant table and stays valid for
// the whole run.
const OptionWord* findOption(std::string_view word) {
    for (const OptionWord& option : OptionWords) {
        if (option.word == word || (!option.brief.empty() && option.brief == word)) return &option;
    }
    return nullptr;
}

// The choices of notes a note list is made of, which a retuned file, keeping every note, does without.
constexpr std::array<OptionId, 11> NoteListChoices{OptionId::Tracks, OptionId::Channels, OptionId::Right, OptionId::Drums,
                                                   OptionId::Pedal, OptionId::From, OptionId::To, OptionId::Transpose,
                                                   OptionId::FileTuning, OptionId::Truncate, OptionId::MaxNotes};

// Sets bit i when the id is NoteListChoices[i], and nothing for other ids: --drums is at index 3
// and sets 8. The bit tells that an option was typed, even with its default value, which the
// stored value could not tell.
void noteGiven(OptionId id, Options& options) {
    for (std::size_t i = 0; i < NoteListChoices.size(); ++i) {
        if (NoteListChoices[i] == id) options.selectionGiven |= 1u << i;
    }
}

// The long form of an option, for messages where only the id is at hand. Empty if no row has the
// id.
std::string_view wordOf(OptionId id) {
    for (const OptionWord& option : OptionWords) {
        if (option.id == id) return option.word;
    }
    return {};
}

// The temperament's options together: what needs a temperament, what needs a Scala file.
int checkTemperament(Options& options, UsageError& error) {
    // The order decides which word is reported when several lack a temperament: --key comes before
    // --export, however they were typed.
    const std::pair<bool, std::string_view> needing[] = {{options.keyGiven, "--key"},
                                                        {options.pitchStandardGiven, "--pitch-standard"},
                                                        {options.retune != RetuneForm::None, "--retune"},
                                                        {options.exportPath != nullptr, "--export"}};
    for (const auto& [given, word] : needing) {
        if (given && options.temperament == nullptr) return fail(error, UsageFault::NeedsTemperament, word);
    }
    if (options.temperament == nullptr) return 0;
    if (options.scalePath != nullptr) return fail(error, UsageFault::TwoTemperaments, "--scl");
    // A keyboard mapping lays out a scale's degrees, so beside a temperament it is taken only when
    // that temperament is a .scl file.
    if (options.mapPath != nullptr && kindOfTemperamentName(options.temperament) != TemperamentName::ScalaFile) {
        return fail(error, UsageFault::MapWithoutScaleFile, "--kbm");
    }
    if (options.retune == RetuneForm::None) return 0;
    for (std::size_t i = 0; i < NoteListChoices.size(); ++i) {
        // The shift binds tighter than the &, so this tests bit i. With --from and --drums given
        // the bits are 32 + 8 = 40, and the lowest, index 3, is reported: --drums, whatever the
        // order typed.
        if ((options.selectionGiven >> i & 1u) != 0) return fail(error, UsageFault::NotWithRetune, wordOf(NoteListChoices[i]));
    }
    return 0;
}

// Checks that span several options wait until all arguments are read, since options may come in
// any order.
int checkComplete(Options& options, UsageError& error) {
    // Listing returns before the other checks, so it needs no input file and ignores conflicts
    // among the other options.
    if (options.temperament != nullptr && std::string_view(options.temperament) == "list") {
        options.listTemperaments = true;
        return 0;
    }
    if (checkTemperament(options, error) != 0) return -1;
    // An export without --retune may go without a MIDI file: run writes the tuning file and stops.
    // With --retune there must be a file to write again.
    const bool exportsOnly = options.exportPath != nullptr && options.retune == RetuneForm::None;
    if (options.inputPath == nullptr && exportsOnly) return 0;
    if (options.inputPath == nullptr) return fail(error, UsageFault::NoInput, "");
    // The output path is also null after "-o -", so a retuned file is refused on standard output
    // as well as when -o is absent.
    if (options.retune != RetuneForm::None && options.outputPath == nullptr) {
        return fail(error, UsageFault::RetuneWithoutOutput, "--retune");
    }
    ChoiceFault window = ChoiceFault::EmptyWindow;
    if (checkWindow(options.choices, window) != 0) return fail(error, usageFaultOf(window), "--to");
    // With a temperament, the mapping has already been judged by checkTemperament; this covers
    // --kbm with neither a temperament nor --scl.
    if (options.mapPath != nullptr && options.scalePath == nullptr && options.temperament == nullptr) {
        return fail(error, UsageFault::MapWithoutScale, "--kbm");
    }
    return 0;
}

}  // namespace

// The accepted values for faults whose message can name them, taken from the same limits the
// parser tests; empty for the others.
std::string usageFaultValues(UsageFault fault) {
    const auto number = [](double x) {
        std::array<char, 32> text{};
        // %g drops trailing zeros, so a limit of 220 prints as "220" and not "220.000000".
        std::snprintf(text.data(), text.size(), "%g", x);
        return std::string(text.data());
    };
    switch (fault) {
    case UsageFault::BadPitchStandard: return number(LowestPitchStandard) + " to " + number(HighestPitchStandard);
    case UsageFault::BadExport: return exportExtensionList();
    default: return {};
    }
}

// Copies the help of each row in table order, which is the order optionLines prints.
std::vector<CompanionOptionHelp> companionOptionHelp() {
    std::vector<CompanionOptionHelp> help;
    for (const OptionWord& option : OptionWords) help.push_back(option.help);
    return help;
}

// Reads the arguments from left to right and stops at the first fault, returning -1 with error
// filled; options may then be partly set. It returns 0 when the command line holds together, or as
// soon as help or version is asked for.
int parseOptions(int argc, const char* const* argv, Options& options, UsageError& error) {
    bool optionsEnded = false;
    for (int i = 1; i < argc; ++i) {
        const std::string_view word = argv[i];
        // Only the first "--" ends the options; after it, even a word beginning with a dash is the
        // input file.
        if (!optionsEnded && word == "--") {
            optionsEnded = true;
            continue;
        }
        // The empty test must come before front(), which is undefined on an empty view. A lone "-"
        // is an input, standard input, not an option.
        if (optionsEnded || word.empty() || word.front() != '-' || word == "-") {
            if (options.inputPath != nullptr) return fail(error, UsageFault::SecondInput, word);
            options.inputPath = argv[i];
            continue;
        }
        const std::size_t equals = word.find('=');
        // Only words with two dashes are split at "=": "--from=1:30" has the name "--from", while
        // "-o=x" stays whole and is not found. Without an "=", equals is npos and the name is the
        // whole word.
        const std::string_view name = word.substr(0, word.starts_with("--") ? equals : std::string_view::npos);
        const OptionWord* option = findOption(name);
        // A flag whose name is shorter than the word was given a value, as in "--list=x", and is
        // refused with the whole word in the message.
        if (option == nullptr || (!option->takesValue && name.size() != word.size())) {
            return fail(error, UsageFault::UnknownOption, word);
        }
        if (!option->takesValue && isShared(name)) {
            if (applyShared(name, {}, options, error) != 0) return -1;
            noteGiven(option->id, options);
            continue;
        }
        if (!option->takesValue) {
            applyFlag(option->id, options);
            noteGiven(option->id, options);
            // Returns without reading further arguments or running checkComplete, so --help needs
            // no input file. A fault in an earlier argument is still reported first.
            if (options.help || options.version) return 0;
            continue;
        }
        // For "--from=1:30" the value starts at 6 + 1 characters into the argument. Otherwise the
        // next argument is taken, even one starting with a dash, so "--transpose -2" works.
        // "--from=" gives an empty value, not a missing one.
        const char* value = name.size() < word.size() ? argv[i] + name.size() + 1 : (i + 1 < argc ? argv[++i] : nullptr);
        if (value == nullptr) return fail(error, UsageFault::MissingValue, name);
        if (applyValue(option->id, name, value, options, error) != 0) return -1;
        // Noted only once the value has been accepted.
        noteGiven(option->id, options);
    }
    return checkComplete(options, error);
}

// Separate from parseOptions because track numbers can be checked only against the file's track
// count, known after the file is read. A track the file lacks gives -1, with its option and number
// in error.
int selectionFromOptions(const Options& options, std::size_t trackCount, Selection& selection, UsageError& error) {
    MissingTrack missing;
    if (selectionFromChoices(options.choices, trackCount, selection, missing) == 0) return 0;
    return fail(error, UsageFault::TrackNotInFile, missing.option, missing.number);
}

// The command line: options with their values, the argument words, and the note list last.
#include "app/options.h"

#include <array>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "app/arguments.h"
#include "app/help_words.h"
#include "messages/diagnostic_line.h"
#include "messages/listed_words.h"
#include "numeric/decimal_text.h"

namespace {

// What --help says of each option: its forms and a line of description.
struct OptionHelp {
    const char* forms;  // as the user writes it, with its value
    // Where helpValues adds something, the text ends ready for it: "any from " is followed by the
    // range of rates.
    const char* text;   // followed by the values the option takes, where they are a list
};

// Several options share Choice; applyOption tells them apart by their name through findChoice.
enum class OptionId : unsigned char {
    Gain, MaxNotes, Output, Seed, Quiet, Strict, Rate, Tone, Temperament, Scale, Map, Compare, Intervals, Voicing,
    Choice, Velocity, FileTuning, Threads
};

struct OptionWord {
    std::string_view name;   // "--name"
    std::string_view brief;  // "-o", or empty
    OptionId id;
    bool takesValue;
    OptionHelp help;
    // Such an option has takesValue false, so the word after it is never taken as its value: in
    // "--intervals out.csv notes.txt", out.csv is read as an argument word.
    bool valueAfterEquals = false;  // takes a value only as --name=value, and runs without one
};

// The parser looks words up here and listOptions lists them in this order. A new option needs the
// array's size raised, and a case in applyOption if its id is new.
constexpr std::array<OptionWord, 25> OptionWords{{
    {"--gain", "", OptionId::Gain, true,
     {"--gain=auto|peak[:DB]|DB", "scale the notes: so that none clips, so that the loudest sample reaches DB "
                                  "dBFS (default -1), or by DB dB (<= 0)"}},
    {"--max-notes", "", OptionId::MaxNotes, true, {"--max-notes=N", "read up to N notes"}},
    {"--output", "-o", OptionId::Output, true, {"-o, --output=FILE", "write the WAV file to FILE (- standard output)"}},
    {"--seed", "", OptionId::Seed, true, {"--seed=N", "seed the floor's noise with N, so that a run repeats"}},
    {"--quiet", "-q", OptionId::Quiet, false, {"-q, --quiet", "no report on standard output"}},
    {"--strict", "", OptionId::Strict, false, {"--strict", "write nothing, and end with status 1, after any warning"}},
    {"--rate", "", OptionId::Rate, true, {"--rate=HZ", "samples per second: any from "}},
    {"--tone", "", OptionId::Tone, true, {"--tone=NAME", ""}},
    {"--temperament", "", OptionId::Temperament, true,
     {"--temperament=NAME", "a code, a library name or a .scl file; list: every name"}},
    {"--scl", "", OptionId::Scale, true, {"--scl=FILE", "tune the MIDI notes by a Scala scale"}},
    {"--kbm", "", OptionId::Map, true, {"--kbm=FILE", "lay the --scl scale on the keys by a keyboard mapping"}},
    {"--compare", "", OptionId::Compare, true,
     {"--compare=LIST", "render in each temperament of LIST (ET, codes, library names, .scl files, separated by "
                        "commas) at one gain"}},
    {"--intervals", "", OptionId::Intervals, false,
     {"--intervals[=FILE]", "show the intervals and beats of every chord, or write them to FILE as CSV"}, true},
    {"--voicing", "", OptionId::Voicing, true, {"--voicing=NAME", "loudness by pitch: "}},
    {"--tracks", "", OptionId::Choice, true, {"--tracks=LIST", "keep these tracks of a MIDI file, from 1 (1,3-5)"}},
    {"--channels", "", OptionId::Choice, true,
     {"--channels=LIST", "keep these MIDI channels, 1 to 16 (10 keeps the drums)"}},
    {"--right", "", OptionId::Choice, true, {"--right=LIST", "tracks (t2,3) or channels (c2) to the right channel"}},
    {"--drums", "", OptionId::Choice, false, {"--drums", "keep MIDI channel 10, left out by default"}},
    {"--pedal", "", OptionId::Choice, false, {"--pedal", "hold notes while the sustain pedal is down"}},
    {"--from", "", OptionId::Choice, true, {"--from=TIME", "start a MIDI file at TIME, in seconds or m:ss.s"}},
    {"--to", "", OptionId::Choice, true, {"--to=TIME", "end it at TIME; notes sounding then are cut there"}},
    {"--transpose", "", OptionId::Choice, true, {"--transpose=N", "move every key of a MIDI file by N semitones"}},
    {"--file-tuning", "", OptionId::FileTuning, true, {"--file-tuning=on|off", "a MIDI file's bends and tuning: "}},
    {"--velocity", "", OptionId::Velocity, true, {"--velocity=on|off", "MIDI velocities as strengths: "}},
    {"--threads", "", OptionId::Threads, true, {"--threads=N", "render on N threads, 1 to "}},
}};

struct ToneName {
    std::string_view name;
    Tone tone;
};
// The default first.
constexpr std::array<ToneName, 3> ToneNames{{{"sine", Tone::Sine}, {"organ", Tone::Organ}, {"harpsichord", Tone::Harpsichord}}};

struct VoicingName {
    std::string_view name;
    Voicing voicing;
};
// The default first.
constexpr std::array<VoicingName, 2> VoicingNames{{
    {"flat", Voicing::Flat},
    {"equal-loudness", Voicing::EqualLoudness},
}};

// Arguments, in this order: the option as written, its value, the values the option takes.
constexpr std::array<const char*, OptionFaultCount> OptionFaultFormats{{
    "unknown option %s (see --help)",
    "%s needs a value (see --help)",
    "%s takes no value",
    "%s %s: not auto nor a number of decibels of at most 0",
    "%s %s: not a whole number of notes from 1 to %s",
    "%s %s: not a whole number from 0 to 4294967295",
    "%s %s: not a whole number of samples per second from %s",
    "%s %s: not a tone of %s",
    "%s %s: not a whole number of threads from 1 to %s",
    "%s %s: not a voicing of %s",
    "%s needs a file name",
    "the note list \"-\" is read from standard input, so the WAV file needs a name: give -o FILE",
    "%s %s: not a temperament code, a name of the library nor a .scl file (velkaresonyth --temperament=list lists them)",
    "%s and --temperament both choose the temperament: give one of them",
    "%s needs --scl, or --temperament with a .scl file",
    "%s %s: peak takes the loudest sample's level in dBFS, from -60 to 0, such as peak:-1",
    "%s %s: not a temperament: ET, a code, a name of the library or a .scl file, separated by commas "
    "(velkaresonyth --temperament=list lists them)",
    "%s and --compare both choose the temperament: give one of them",
    nullptr,  // the choice's own text
    "%s %s: not on nor off",
}};
// The formats are indexed by the fault's number. This holds BadVelocity as the last fault: one
// added after it stops the build until the table is looked at again, since a missing format would
// be a null pointer.
static_assert(static_cast<std::size_t>(OptionFault::BadVelocity) + 1 == OptionFaultCount);

// The values an option takes where they are a list, or the usual ones of a range, the default first.
std::vector<std::string> valueWords(OptionId id) {
    // Stays empty for an option whose values are no list, such as --seed. The help, the fault
    // texts and listOptions all draw on this, so a name added to a table shows up in each.
    std::vector<std::string> words;
    if (id == OptionId::Rate) {
        // These are only the usual rates; applyOption takes any whole number within SampleRates.
        for (const int rate : UsualSampleRates) words.push_back(std::to_string(rate));
    } else if (id == OptionId::Tone) {
        for (const ToneName& tone : ToneNames) words.emplace_back(tone.name);
    } else if (id == OptionId::Voicing) {
        for (const VoicingName& voicing : VoicingNames) words.emplace_back(voicing.name);
    } else if (id == OptionId::FileTuning || id == OptionId::Velocity) {
        for (const std::string_view word : OnOff) words.emplace_back(word);
    }
    return words;
}

// The lowest and the highest sample rate, with what stands between them.
std::string rateRange(const char* between) {
    // The text between is the caller's, so that the help can put "(default)" right after the
    // lowest rate while a fault says just "to".
    return std::to_string(SampleRates.lowest) + between + std::to_string(SampleRates.highest);
}

// What the help adds to an option's own text: its values, from the tables the parser reads.
std::string helpValues(OptionId id) {
    std::vector<std::string> words = valueWords(id);
    switch (id) {
    case OptionId::MaxNotes:
        return " (default " + std::to_string(DefaultNoteCapacity) + ", at most " + std::to_string(LargestNoteCapacity) + ")";
    case OptionId::Rate: return rateRange(" (default) to ");
    case OptionId::Tone:
    case OptionId::Voicing:
    case OptionId::FileTuning:
    case OptionId::Velocity:
        // front() needs at least one word, which valueWords gives for each of the four ids that
        // lead here. The mark falls on the first word because the tables put the default first.
        words.front() += " (default)";
        return listedWords(words, " or ");
    case OptionId::Threads: return std::to_string(MaxThreads) + " (default: one per core)";
    default: return {};
    }
}

// The values a fault's text names.
std::string faultValues(OptionFault fault) {
    // This is the third argument of the fault's format. A format with fewer places ignores it, so
    // the other faults can return an empty text.
    switch (fault) {
    case OptionFault::BadMaxNotes: return std::to_string(LargestNoteCapacity);
    case OptionFault::BadRate: return rateRange(" to ");
    case OptionFault::BadTone: return listedWords(valueWords(OptionId::Tone), " or ");
    case OptionFault::BadThreads: return std::to_string(MaxThreads);
    case OptionFault::BadVoicing: return listedWords(valueWords(OptionId::Voicing), " or ");
    default: return {};
    }
}

// Returns -1 so that a caller can fill the error and leave in one statement. It does not touch
// error.choice, which applyChoice or checkWindow must have been given before a BadChoice is
// reported.
int fail(OptionError& error, OptionFault fault, std::string_view option, std::string_view value = {}) {
    error.fault = fault;
    error.option = option;
    error.value = value;
    return -1;
}

// Words that begin with "--", and -o and -q; --help and --version among other words stay words.
bool isOptionWord(std::string_view word) {
    // The short forms match only as whole words: "-oout.wav" is an argument word, not an output
    // path. A bare "--" is too short for the test below, and readCommandLine deals with it first.
    if (word == "-o" || word == "-q") return true;
    return word.size() > 2 && word.starts_with("--") && !isHelpOrVersionWord(word);
}

// Takes the name without any "=value" and gives a pointer into the constant table, or null when no
// option has that name.
const OptionWord* findOption(std::string_view name) {
    for (const OptionWord& option : OptionWords) {
        // An empty brief means there is no short form; without the check, an empty name would
        // match the first such option.
        if (option.name == name || (!option.brief.empty() && option.brief == name)) return &option;
    }
    return nullptr;
}

// The whole text must be the number: "12x", " 12" and "+12" are refused, and so is "-1" for an
// unsigned type. A number that parses but lies outside low to high has already been stored in
// value when false is returned, so the caller must not use value then.
template <typename Number>
bool wholeNumber(std::string_view text, Number low, Number high, Number& value) {
    const auto [end, fault] = std::from_chars(text.data(), text.data() + text.size(), value);
    return fault == std::errc{} && end == text.data() + text.size() && value >= low && value <= high;
}

bool readDecibels(std::string_view text, double& decibels) {
    const DecimalScan scan = readLeadingDecimal(text, decibels);
    // Anything left after the number, as in "-3dB", refuses the whole text.
    if (scan.used != text.size()) return false;
    // A number too close to 0 to hold, such as -1e-400, is 0 dB; one too large to hold is refused.
    if (scan.fault == std::errc::result_out_of_range && std::strtod(std::string(text).c_str(), nullptr) == 0.0) {
        // result_out_of_range covers both ends, and strtod tells them apart: it gives 0 for
        // -1e-400 and minus infinity for -1e400, which falls to the refusal below.
        decibels = -0.0;
    } else if (scan.fault != std::errc{}) {
        return false;
    }
    // Minus infinity would pass the comparison with 0, so finiteness is tested as well.
    return std::isfinite(decibels) && decibels <= 0.0;
}

// Leaves gain as it was when the text is refused.
bool readGain(std::string_view text, GainChoice& gain) {
    if (text == "auto") {
        gain = {GainChoice::Kind::Automatic, 0.0};
        return true;
    }
    double decibels = 0.0;
    if (!readDecibels(text, decibels)) return false;
    gain = {GainChoice::Kind::Decibels, decibels};
    return true;
}

constexpr std::string_view PeakWord = "peak";

// peak, or peak:DB with DB in dBFS.
bool readPeakGain(std::string_view text, GainChoice& gain) {
    // Stands for a plain "peak", where the condition below stops at its first test and reads no
    // number.
    double decibels = DefaultPeakDecibels;
    // For "peak:-3" the five characters of "peak:" are skipped and "-3" is read. readDecibels
    // already refuses a level above 0, so only the lower bound is left to test here.
    if (text != PeakWord && (!text.starts_with("peak:") || !readDecibels(text.substr(PeakWord.size() + 1), decibels) ||
                             decibels < QuietestPeakDecibels)) {
        return false;
    }
    gain = {GainChoice::Kind::Peak, decibels};
    return true;
}

// ET, or what --temperament takes but its list; the files are read once every option is known.
bool comparable(std::string_view entry) {
    if (isEqualTemperamentEntry(entry)) return true;
    const TemperamentName kind = kindOfTemperamentName(entry);
    // A list names no one temperament to render in, so it is refused here though --temperament
    // accepts it.
    return kind != TemperamentName::Unknown && kind != TemperamentName::List;
}

// Temperaments separated by commas.
bool readCompared(std::string_view text, std::vector<std::string>& compared, std::string& wrong) {
    // Gathered apart, so that compared changes only when every entry is good.
    std::vector<std::string> entries;
    // For "ET,my.scl" the first turn finds the comma at 2 and takes "ET"; the second starts at 3,
    // finds no comma, takes the rest and ends. A comma at the very end makes one more, empty
    // entry, which is checked like the others.
    for (std::size_t start = 0;;) {
        const std::size_t comma = text.find(',', start);
        const std::string_view entry = text.substr(start, comma == std::string_view::npos ? comma : comma - start);
        if (!comparable(entry)) {
            wrong = entry;
            return false;
        }
        entries.emplace_back(entry);
        if (comma == std::string_view::npos) break;
        start = comma + 1;
    }
    compared = std::move(entries);
    return true;
}

// The named entry of a table of names: its value in chosen, or false.
template <typename Names, typename Value>
bool readName(const Names& names, std::string_view text, Value Names::value_type::*member, Value& chosen) {
    // The match is exact, case included, and chosen keeps its value when no name fits.
    for (const auto& known : names) {
        if (text == known.name) {
            chosen = known.*member;
            return true;
        }
    }
    return false;
}

// Stores one option's value and returns 0, or fills error and returns -1. A setting given twice is
// overwritten, so the later --rate or --tone counts. For an option without a value, value is
// empty.
int applyOption(OptionId id, std::string_view option, std::string_view value, Settings& settings, OptionError& error) {
    switch (id) {
    case OptionId::Gain:
        // Any value that begins with "peak" goes to the peak reader, so "peak:5" is answered with
        // the fault that explains the peak form and not the general one.
        if (value.starts_with(PeakWord)) {
            return readPeakGain(value, settings.gain) ? 0 : fail(error, OptionFault::BadPeakGain, option, value);
        }
        return readGain(value, settings.gain) ? 0 : fail(error, OptionFault::BadGain, option, value);
    case OptionId::MaxNotes:
        // Tells a limit the user gave from the default one: without it, readMidiNotes takes up to
        // LargestNoteCapacity notes.
        settings.noteCapacityGiven = true;
        return wholeNumber<std::size_t>(value, 1, LargestNoteCapacity, settings.noteCapacity)
                   ? 0 : fail(error, OptionFault::BadMaxNotes, option, value);
    case OptionId::Output:
        if (value.empty()) return fail(error, OptionFault::EmptyOutput, option);
        settings.outputPath = value;
        return 0;
    case OptionId::Seed: {
        // Read into a local first, so that settings.seed is set only by a good number. While it is
        // unset, floorSeed takes the time instead.
        std::uint32_t seed = 0;
        if (!wholeNumber<std::uint32_t>(value, 0, 4294967295u, seed)) return fail(error, OptionFault::BadSeed, option, value);
        settings.seed = seed;
        return 0;
    }
    case OptionId::Quiet:
        settings.quiet = true;
        return 0;
    case OptionId::Strict:
        settings.strict = true;
        return 0;
    case OptionId::Rate:
        // --rate and --tone both raise this, even when the value they name is the default.
        settings.soundNamed = true;
        return wholeNumber(value, SampleRates.lowest, SampleRates.highest, settings.sampleRate)
                   ? 0 : fail(error, OptionFault::BadRate, option, value);
    case OptionId::Tone:
        settings.soundNamed = true;
        return readName(ToneNames, value, &ToneName::tone, settings.tone)
                   ? 0 : fail(error, OptionFault::BadTone, option, value);
    case OptionId::Voicing:
        settings.voicingNamed = true;
        return readName(VoicingNames, value, &VoicingName::voicing, settings.voicing)
                   ? 0 : fail(error, OptionFault::BadVoicing, option, value);
    case OptionId::Compare: {
        std::string wrong;
        // The fault names the one entry that was refused, not the whole list.
        return readCompared(value, settings.compared, wrong) ? 0 : fail(error, OptionFault::BadCompare, option, wrong);
    }
    case OptionId::Intervals:
        settings.intervals = true;
        // An empty path means that no file was named. It can come only from a bare --intervals,
        // because readCommandLine refuses "--intervals=".
        settings.intervalsPath = value;
        return 0;
    case OptionId::Temperament:
        // Only the kind of the name is checked here, and "list" passes, for
        // checkTemperamentOptions to notice.
        if (kindOfTemperamentName(value) == TemperamentName::Unknown) return fail(error, OptionFault::BadTemperament, option, value);
        settings.temperamentOption = value;
        return 0;
    case OptionId::Scale:
        // Shares the fault of an empty --output, whose text just says that the option needs a file
        // name.
        if (value.empty()) return fail(error, OptionFault::EmptyOutput, option);
        settings.scalePath = value;
        return 0;
    case OptionId::Map:
        if (value.empty()) return fail(error, OptionFault::EmptyOutput, option);
        settings.mapPath = value;
        return 0;
    case OptionId::Choice:
    case OptionId::FileTuning:
        // The result of findChoice is used without a null check, so each option with the id Choice
        // or FileTuning must be known to it by its long name. error.choice takes the reason, from
        // which describeOptionError picks the format.
        if (applyChoice(findChoice(option)->id, value, settings.midi, error.choice) == 0) return 0;
        return fail(error, OptionFault::BadChoice, option, value);
    case OptionId::Velocity:
        if (value != OnOff[0] && value != OnOff[1]) return fail(error, OptionFault::BadVelocity, option, value);
        // The first word of OnOff turns the velocities on, the second off.
        settings.velocity = value == OnOff[0];
        return 0;
    case OptionId::Threads:
        return wholeNumber(value, 1, MaxThreads, settings.threads) ? 0 : fail(error, OptionFault::BadThreads, option, value);
    }
    return 0;
}

// What of the temperament, the key and the octave stretch the word sets.
struct TuningSet {
    bool temperament;
    bool key;
    bool stretch;
};

// Applies the word to scratch settings whose fields hold marks, then sees which marks are gone.
// This also catches a word that sets the default value, which a comparison with default settings
// would miss. It rests on no word setting -1 or NaN itself.
TuningSet tuningSetBy(const char* word) {
    Settings probe;
    probe.temperament = -1;
    probe.referencePitch = -1;
    probe.highSharp = NAN;
    applyArgumentWord(word, probe);
    // NaN differs even from itself, so the stretch needs isnan where the other two are simply
    // compared.
    return {probe.temperament != -1, probe.referencePitch != -1, !std::isnan(probe.highSharp)};
}

// Sets what the word says in the settings and files the word under each thing it changes. One word
// can enter several lists; a word that sets only the stretch goes into tuningWords alone.
void applyWord(const char* word, CommandLine& line) {
    applyArgumentWord(word, line.settings);
    if (std::string note = describeArgumentWord(word); !note.empty()) line.wordNotes.push_back(std::move(note));
    const TuningSet set = tuningSetBy(word);
    if (set.temperament || set.key || set.stretch) line.tuningWords.emplace_back(word);
    if (set.temperament) line.temperamentWords.emplace_back(word);
    if (set.key) line.keyWords.emplace_back(word);
}

bool anyScaleFile(const std::vector<std::string>& names) {
    for (const std::string& name : names) {
        if (kindOfTemperamentName(name) == TemperamentName::ScalaFile) return true;
    }
    return false;
}

// The temperament options together: one of them chooses, and a mapping needs a scale file.
int checkTemperamentOptions(CommandLine& line, OptionError& error) {
    Settings& settings = line.settings;
    // Must be settled before readCommandLine asks whether this run only lists the names.
    line.listsTemperaments = settings.temperamentOption == "list";
    if (!settings.scalePath.empty() && !settings.temperamentOption.empty()) {
        return fail(error, OptionFault::TwoTemperaments, "--scl");
    }
    if (!settings.compared.empty() && (!settings.scalePath.empty() || !settings.temperamentOption.empty())) {
        // The check above has ruled out --scl and --temperament together, so at most one of them
        // is set here, and the fault names that one.
        return fail(error, OptionFault::CompareAndTemperament, settings.scalePath.empty() ? "--temperament" : "--scl");
    }
    // A mapping needs a scale file from any of three places: --scl, an entry of --compare, or
    // --temperament.
    const bool fromFile = !settings.scalePath.empty() || anyScaleFile(settings.compared) ||
                          kindOfTemperamentName(settings.temperamentOption) == TemperamentName::ScalaFile;
    if (!settings.mapPath.empty() && !fromFile) return fail(error, OptionFault::MapWithoutScale, "--kbm");
    return 0;
}

}  // namespace

// The names in the table are string literals, so data() ends in a null character and stays valid
// for the whole run. A name cut out of a longer text would break that.
const char* toneName(Tone tone) {
    for (const ToneName& known : ToneNames) {
        if (known.tone == tone) return known.name.data();
    }
    return "";
}

const char* voicingName(Voicing voicing) {
    for (const VoicingName& known : VoicingNames) {
        if (known.voicing == voicing) return known.name.data();
    }
    return "";
}

// Joins each option's fixed text with the values taken from the parser's own tables, so that the
// two cannot drift apart.
std::vector<OptionListing> listOptions() {
    std::vector<OptionListing> listing;
    for (const OptionWord& option : OptionWords) {
        listing.push_back({std::string(option.name), std::string(option.brief), option.takesValue, option.help.forms,
                           option.help.text + helpValues(option.id), valueWords(option.id)});
    }
    return listing;
}

// Reads the words in order, then makes the checks that need all of them. Returns 0, or -1 with
// error filled at the first fault; line may then be partly filled and should not be used.
int readCommandLine(int argc, const char* const* argv, CommandLine& line, OptionError& error) {
    line = CommandLine{};
    // The loop stops before this word. With no words at all it is 0, the loop does not run and the
    // path below becomes empty.
    const int last = argc - 1;  // the note list, whatever it looks like
    bool optionsEnded = false;
    for (int i = 1; i < last; ++i) {
        const std::string_view word = argv[i];
        // Only the first "--" is dropped. After it every word goes to applyWord, a second "--"
        // included.
        if (!optionsEnded && word == "--") {
            optionsEnded = true;
            continue;
        }
        if (optionsEnded || !isOptionWord(word)) {
            applyWord(argv[i], line);
            continue;
        }
        // The split is at the first equals sign, so "--output=a=b.wav" has the value "a=b.wav".
        // The short forms contain none, and with npos the name below is the whole word.
        const std::size_t equals = word.starts_with("--") ? word.find('=') : std::string_view::npos;
        const std::string_view name = word.substr(0, equals);
        const OptionWord* option = findOption(name);
        // An unknown name is the user's own text, so it is quoted here; describeOptionError prints
        // the option as it gets it.
        if (option == nullptr) return fail(error, OptionFault::UnknownOption, quotedText(name));
        const bool equalsTaken = option->takesValue || option->valueAfterEquals;
        if (!equalsTaken && equals != std::string_view::npos) return fail(error, OptionFault::FlagWithValue, name);
        std::string_view value;
        if (equalsTaken && equals != std::string_view::npos) {
            value = word.substr(equals + 1);
            if (option->valueAfterEquals && value.empty()) return fail(error, OptionFault::EmptyOutput, name);
        } else if (option->takesValue) {
            // The last word belongs to the note list and cannot serve as a value: in "-o out.wav"
            // alone, i is 1 and last is 2, so the value is missing.
            if (i + 1 >= last) return fail(error, OptionFault::MissingValue, name);
            // The next word is taken whatever it looks like, even if it begins with "--", and the
            // step forward keeps the loop from reading it again.
            value = argv[++i];
        }
        if (applyOption(option->id, name, value, line.settings, error) != 0) return -1;
        // Records which options for MIDI files were given, by the name as written; one given twice
        // is listed twice.
        if (option->id == OptionId::Choice || option->id == OptionId::FileTuning || option->id == OptionId::Velocity) {
            line.midiOptions.emplace_back(name);
        }
    }
    // Waits for the end of the loop because --from and --to may come in either order.
    if (checkWindow(line.settings.midi, error.choice) != 0) return fail(error, OptionFault::BadChoice, "--to");
    if (checkTemperamentOptions(line, error) != 0) return -1;
    line.noteListPath = argc > 1 ? argv[last] : "";
    line.readsStandardInput = std::string_view(line.noteListPath) == "-";
    // A run that only lists the temperaments writes no sound, so "--temperament=list -" passes
    // without an output file.
    if (line.listsTemperaments) return 0;
    if (line.readsStandardInput && line.settings.outputPath.empty()) {
        return fail(error, OptionFault::StandardInputWithoutOutput, "-");
    }
    return 0;
}

// The option is one of the table's, or already quoted; the value is quoted here.
std::string describeOptionError(const OptionError& error) {
    // A longer message is cut to 511 characters, and snprintf still ends it with a null character.
    std::array<char, 512> text{};
    // BadChoice has a null pointer in OptionFaultFormats, so its format must come from the table
    // of choice faults.
    const char* format = error.fault == OptionFault::BadChoice ? ChoiceFaultFormats[static_cast<std::size_t>(error.choice)]
                                                               : OptionFaultFormats[static_cast<std::size_t>(error.fault)];
    // The three arguments are passed whatever the format uses. The quoted value and the list of
    // values are temporaries that last until this statement ends, so their pointers hold through
    // the call.
    std::snprintf(text.data(), text.size(), format, error.option.c_str(), quotedText(error.value).c_str(),
                  faultValues(error.fault).c_str());
    return text.data();
}

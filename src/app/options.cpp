// The command line: options with their values, the argument words, and the note list last.
#include "app/options.h"

#include <array>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "app/arguments.h"
#include "app/help.h"
#include "messages/diagnostic_line.h"

namespace {

enum class OptionId : unsigned char { Gain, MaxNotes, Output, Seed, Quiet, Strict, Rate, Tone };

struct OptionWord {
    std::string_view name;   // "--name"
    std::string_view brief;  // "-o", or empty
    OptionId id;
    bool takesValue;
    OptionHelp help;
};

constexpr std::array<OptionWord, 8> OptionWords{{
    {"--gain", "", OptionId::Gain, true,
     {"--gain=auto|DB", "scale the notes: so that none clips, or by DB dB (<= 0)"}},
    {"--max-notes", "", OptionId::MaxNotes, true, {"--max-notes=N", "read up to N notes (default 1024, at most 1048576)"}},
    {"--output", "-o", OptionId::Output, true, {"-o, --output=FILE", "write the WAV file to FILE"}},
    {"--seed", "", OptionId::Seed, true, {"--seed=N", "seed the floor's noise with N, so that a run repeats"}},
    {"--quiet", "-q", OptionId::Quiet, false, {"-q, --quiet", "no report on standard output"}},
    {"--strict", "", OptionId::Strict, false, {"--strict", "write nothing, and end with status 1, after any warning"}},
    {"--rate", "", OptionId::Rate, true, {"--rate=HZ", "samples per second: 4000 (default) to 96000"}},
    {"--tone", "", OptionId::Tone, true, {"--tone=NAME", "sine (default), organ or harpsichord"}},
}};

constexpr std::array<int, 10> SampleRates{4000, 8000, 11025, 16000, 22050, 32000, 44100, 48000, 88200, 96000};

struct ToneName {
    std::string_view name;
    Tone tone;
};
constexpr std::array<ToneName, 3> ToneNames{{{"sine", Tone::Sine}, {"organ", Tone::Organ}, {"harpsichord", Tone::Harpsichord}}};

// Arguments, in this order: the option as written, its value.
constexpr std::array<const char*, OptionFaultCount> OptionFaultFormats{{
    "unknown option %s (see --help)",
    "%s needs a value (see --help)",
    "%s takes no value",
    "%s %s: not auto nor a number of decibels of at most 0",
    "%s %s: not a whole number of notes from 1 to 1048576",
    "%s %s: not a whole number from 0 to 4294967295",
    "%s %s: not a sample rate of 4000, 8000, 11025, 16000, 22050, 32000, 44100, 48000, 88200 or 96000",
    "%s %s: not a tone of sine, organ or harpsichord",
    "%s needs a file name",
    "the note list \"-\" is read from standard input, so the WAV file needs a name: give -o FILE",
}};
static_assert(static_cast<std::size_t>(OptionFault::StandardInputWithoutOutput) + 1 == OptionFaultCount);

int fail(OptionError& error, OptionFault fault, std::string_view option, std::string_view value = {}) {
    error = {fault, std::string(option), std::string(value)};
    return -1;
}

// Words that begin with "--", and -o and -q; --help and --version among other words stay words.
bool isOptionWord(std::string_view word) {
    if (word == "-o" || word == "-q") return true;
    return word.size() > 2 && word.starts_with("--") && !isHelpOrVersionWord(word);
}

const OptionWord* findOption(std::string_view name) {
    for (const OptionWord& option : OptionWords) {
        if (option.name == name || (!option.brief.empty() && option.brief == name)) return &option;
    }
    return nullptr;
}

template <typename Number>
bool wholeNumber(std::string_view text, Number low, Number high, Number& value) {
    const auto [end, fault] = std::from_chars(text.data(), text.data() + text.size(), value);
    return fault == std::errc{} && end == text.data() + text.size() && value >= low && value <= high;
}

bool readGain(std::string_view text, GainChoice& gain) {
    if (text == "auto") {
        gain = {GainChoice::Kind::Automatic, 0.0};
        return true;
    }
    double decibels = 0.0;
    const auto [end, fault] = std::from_chars(text.data(), text.data() + text.size(), decibels);
    if (end != text.data() + text.size()) return false;
    // A number too close to 0 to hold, such as -1e-400, is 0 dB; one too large to hold is refused.
    if (fault == std::errc::result_out_of_range && std::strtod(std::string(text).c_str(), nullptr) == 0.0) {
        decibels = -0.0;
    } else if (fault != std::errc{}) {
        return false;
    }
    if (!std::isfinite(decibels) || decibels > 0.0) return false;
    gain = {GainChoice::Kind::Decibels, decibels};
    return true;
}

bool readRate(std::string_view text, int& rate) {
    int value = 0;
    if (!wholeNumber(text, 1, 1000000, value)) return false;
    for (const int known : SampleRates) {
        if (value == known) rate = value;
    }
    return rate == value;
}

bool readTone(std::string_view text, Tone& tone) {
    for (const ToneName& known : ToneNames) {
        if (text == known.name) {
            tone = known.tone;
            return true;
        }
    }
    return false;
}

int applyOption(OptionId id, std::string_view option, std::string_view value, Settings& settings, OptionError& error) {
    switch (id) {
    case OptionId::Gain:
        return readGain(value, settings.gain) ? 0 : fail(error, OptionFault::BadGain, option, value);
    case OptionId::MaxNotes:
        return wholeNumber<std::size_t>(value, 1, LargestNoteCapacity, settings.noteCapacity)
                   ? 0 : fail(error, OptionFault::BadMaxNotes, option, value);
    case OptionId::Output:
        if (value.empty()) return fail(error, OptionFault::EmptyOutput, option);
        settings.outputPath = value;
        return 0;
    case OptionId::Seed: {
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
        return readRate(value, settings.sampleRate) ? 0 : fail(error, OptionFault::BadRate, option, value);
    case OptionId::Tone:
        return readTone(value, settings.tone) ? 0 : fail(error, OptionFault::BadTone, option, value);
    }
    return 0;
}

// Whether the word sets the temperament, the key or the octave stretch.
bool setsTuning(const char* word) {
    Settings probe;
    probe.temperament = -1;
    probe.referencePitch = -1;
    probe.highSharp = NAN;
    applyArgumentWord(word, probe);
    return probe.temperament != -1 || probe.referencePitch != -1 || !std::isnan(probe.highSharp);
}

void applyWord(const char* word, CommandLine& line) {
    applyArgumentWord(word, line.settings);
    if (std::string note = describeArgumentWord(word); !note.empty()) line.wordNotes.push_back(std::move(note));
    if (setsTuning(word)) line.tuningWords.emplace_back(word);
}

}  // namespace

std::vector<OptionHelp> optionHelp() {
    std::vector<OptionHelp> help;
    for (const OptionWord& option : OptionWords) help.push_back(option.help);
    return help;
}

int readCommandLine(int argc, const char* const* argv, CommandLine& line, OptionError& error) {
    line = CommandLine{};
    const int last = argc - 1;  // the note list, whatever it looks like
    bool optionsEnded = false;
    for (int i = 1; i < last; ++i) {
        const std::string_view word = argv[i];
        if (!optionsEnded && word == "--") {
            optionsEnded = true;
            continue;
        }
        if (optionsEnded || !isOptionWord(word)) {
            applyWord(argv[i], line);
            continue;
        }
        const std::size_t equals = word.starts_with("--") ? word.find('=') : std::string_view::npos;
        const std::string_view name = word.substr(0, equals);
        const OptionWord* option = findOption(name);
        if (option == nullptr) return fail(error, OptionFault::UnknownOption, quotedText(name));
        if (!option->takesValue && equals != std::string_view::npos) return fail(error, OptionFault::FlagWithValue, name);
        std::string_view value;
        if (option->takesValue && equals != std::string_view::npos) {
            value = word.substr(equals + 1);
        } else if (option->takesValue) {
            if (i + 1 >= last) return fail(error, OptionFault::MissingValue, name);
            value = argv[++i];
        }
        if (applyOption(option->id, name, value, line.settings, error) != 0) return -1;
    }
    line.noteListPath = argc > 1 ? argv[last] : "";
    line.readsStandardInput = std::string_view(line.noteListPath) == "-";
    if (line.readsStandardInput && line.settings.outputPath.empty()) {
        return fail(error, OptionFault::StandardInputWithoutOutput, "-");
    }
    return 0;
}

// The option is one of the table's, or already quoted; the value is quoted here.
std::string describeOptionError(const OptionError& error) {
    std::array<char, 512> text{};
    std::snprintf(text.data(), text.size(), OptionFaultFormats[static_cast<std::size_t>(error.fault)],
                  error.option.c_str(), quotedText(error.value).c_str());
    return text.data();
}

// The page's way into the core: both programs' own runs, and what the page shows beside them
// (the tables its controls are built from, what a word does, the fifths and thirds, the chords).
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <numeric>
#include <string>
#include <vector>

#include "app/options.h"
#include "app/settings.h"
#include "notes/note_list.h"
#include "synth/placement.h"
#include "synth/render.h"
#include "synth/sound.h"
#include "tuning/pitch.h"
#include "tuning/temperament_library.h"

// The programs' entry points, compiled from their own main.cpp under these names.
int velkaresonyth_main(int argc, char* argv[]);
int velkaresonyth_midi_main(int argc, char* argv[]);

namespace {

// ---- JSON out ----------------------------------------------------------------------

std::string quoted(std::string_view text) {
    std::string out = "\"";
    for (const char c : text) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (static_cast<unsigned char>(c) < 0x20) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", static_cast<unsigned>(c));
            out += escaped;
        } else {
            out += c;
        }
    }
    return out + "\"";
}

// Shortest text that reads back as the same double; null for what JSON cannot hold.
std::string number(double x) {
    if (!std::isfinite(x)) return "null";
    char text[32];
    for (int digits = 1; digits <= 17; ++digits) {
        std::snprintf(text, sizeof text, "%.*g", digits, x);
        if (std::strtod(text, nullptr) == x) break;
    }
    return text;
}

template <typename Item, typename Write>
std::string list(const std::vector<Item>& items, Write write) {
    std::string out = "[";
    for (std::size_t i = 0; i < items.size(); ++i) out += (i ? "," : "") + write(items[i]);
    return out + "]";
}

// The caller frees the text with free().
char* handedOut(const std::string& text) {
    char* out = static_cast<char*>(std::malloc(text.size() + 1));
    if (out != nullptr) std::memcpy(out, text.c_str(), text.size() + 1);
    return out;
}

// ---- The fifths and thirds ---------------------------------------------------------------

// From each pitch class of C4's octave: the fifth above it and the major third, in cents as the
// temperament sounds them.
std::string chartOf(const Settings& settings) {
    const PitchRules rules = pitchRulesOf(settings);
    std::vector<double> offsets;
    std::vector<double> fifths;
    std::vector<double> thirds;
    for (int pc = 0; pc < 12; ++pc) {
        const int n = 60 + pc;
        offsets.push_back(tune(n, rules.temperament, 0.0f) - 100.0 * n);
        fifths.push_back(tune(n + 7, rules.temperament, rules.highSharp) - tune(n, rules.temperament, rules.highSharp));
        thirds.push_back(tune(n + 4, rules.temperament, rules.highSharp) - tune(n, rules.temperament, rules.highSharp));
    }
    const auto write = [](double x) { return number(x); };
    return std::string("{\"name\":") + quoted(temperamentName(settings)) + ",\"offsets\":" + list(offsets, write) +
           ",\"fifths\":" + list(fifths, write) + ",\"thirds\":" + list(thirds, write) + "}";
}

// ---- The chord under the playhead ------------------------------------------------------------

struct PureInterval {
    int p;
    int q;  // p/q, within the octave
    const char* name;
};
constexpr PureInterval PureIntervals[] = {
    {1, 1, "unison"},         {16, 15, "minor second"}, {9, 8, "major second"},  {6, 5, "minor third"},
    {5, 4, "major third"},    {4, 3, "fourth"},         {45, 32, "tritone"},     {3, 2, "fifth"},
    {8, 5, "minor sixth"},    {5, 3, "major sixth"},    {16, 9, "minor seventh"}, {15, 8, "major seventh"},
    {2, 1, "octave"},
};

// A value shown with this many decimals (enough for the page's display).
std::string fixed(double x, int decimals) {
    if (!std::isfinite(x)) return "null";
    char text[48];
    std::snprintf(text, sizeof text, "%.*f", decimals, x);
    return text;
}

// Of two sounding frequencies, the pure interval nearest theirs (octaves kept), how far theirs
// lies from it, and the beats of the partials the pure interval makes coincide: |Q·f2 − P·f1|.
std::string intervalOf(double low, double high) {
    const double cents = 1200.0 * std::log2(high / low);
    const int octaves = static_cast<int>(std::floor(cents / 1200.0));
    const double within = cents - 1200.0 * octaves;
    const PureInterval* nearest = &PureIntervals[0];
    double nearestCents = 0.0;
    for (const PureInterval& pure : PureIntervals) {
        const double pureCents = 1200.0 * std::log2(static_cast<double>(pure.p) / pure.q);
        if (std::fabs(within - pureCents) < std::fabs(within - nearestCents)) nearest = &pure, nearestCents = pureCents;
    }
    long long P = nearest->p;
    long long Q = nearest->q;
    for (int k = 0; k < octaves; ++k) P *= 2;
    const long long common = std::gcd(P, Q);
    P /= common;
    Q /= common;
    const double beats = std::fabs(static_cast<double>(Q) * high - static_cast<double>(P) * low);
    return std::string("{\"cents\":") + fixed(cents, 3) + ",\"pure\":\"" + std::to_string(P) + "/" + std::to_string(Q) +
           "\",\"name\":" + quoted(nearest->name) + ",\"octaves\":" + std::to_string(octaves) +
           ",\"deviation\":" + fixed(within - nearestCents, 3) + ",\"beats\":" + fixed(beats, 3) + "}";
}

std::string chordText(std::vector<const PlacedTone*> sounding, std::uint64_t start, std::uint64_t end, int sampleRate) {
    std::stable_sort(sounding.begin(), sounding.end(), [](auto* a, auto* b) { return a->frequency < b->frequency; });
    std::string notes = "[";
    std::string intervals = "[";
    for (std::size_t i = 0; i < sounding.size(); ++i) {
        notes += (i ? "," : "") + std::string("{\"hz\":") + fixed(sounding[i]->frequency, 4) +
                 ",\"cents\":" + fixed(sounding[i]->cents, 3) + ",\"channel\":" + std::to_string(sounding[i]->channel) + "}";
        if (i > 0) intervals += (i > 1 ? "," : "") + intervalOf(sounding[0]->frequency, sounding[i]->frequency);
    }
    return std::string("{\"start\":") + fixed(static_cast<double>(start) / sampleRate, 6) +
           ",\"end\":" + fixed(static_cast<double>(end) / sampleRate, 6) + ",\"notes\":" + notes +
           "],\"intervals\":" + intervals + "]}";
}

// Spans of the piece in which the same notes sound, in seconds, each with its notes from low to
// high and the interval of each note above the lowest: one sweep over the notes by onset.
std::string chordsOf(const std::vector<PlacedTone>& tones, int sampleRate) {
    std::vector<const PlacedTone*> byOnset;
    std::vector<std::uint64_t> edges;
    for (const PlacedTone& tone : tones) {
        if (tone.n == 0 || !(tone.frequency > 0.0)) continue;
        byOnset.push_back(&tone);
        edges.push_back(tone.offset);
        edges.push_back(tone.offset + tone.n);
    }
    std::stable_sort(byOnset.begin(), byOnset.end(), [](auto* a, auto* b) { return a->offset < b->offset; });
    std::sort(edges.begin(), edges.end());
    edges.erase(std::unique(edges.begin(), edges.end()), edges.end());
    std::vector<const PlacedTone*> sounding;
    std::size_t next = 0;
    std::string out = "[";
    bool first = true;
    for (std::size_t e = 0; e + 1 < edges.size(); ++e) {
        while (next < byOnset.size() && byOnset[next]->offset <= edges[e]) sounding.push_back(byOnset[next++]);
        std::erase_if(sounding, [&](const PlacedTone* tone) { return tone->offset + tone->n <= edges[e]; });
        if (sounding.empty()) continue;
        out += (first ? "" : ",") + chordText(sounding, edges[e], edges[e + 1], sampleRate);
        first = false;
    }
    return out + "]";
}

// The command line read as the synthesiser reads it, its temperament options settled.
int readLine(int argc, char** argv, CommandLine& line, std::string& error) {
    OptionError misused;
    if (readCommandLine(argc, argv, line, misused) != 0) {
        error = describeOptionError(misused);
        return -1;
    }
    InputFiles read;  // the page writes no file over them
    return settleTemperament(line, read, error);
}

}  // namespace

extern "C" {

int vk_synthesiser(int argc, char** argv) { return velkaresonyth_main(argc, argv); }
int vk_companion(int argc, char** argv) { return velkaresonyth_midi_main(argc, argv); }

// The rows the controls are built from: the twelve temperaments with the words that choose them,
// the library's with its names, rates, tones.
char* vk_tables() {
    std::string temperaments = "[";
    for (std::size_t i = 0; i < Tunings.size(); ++i) {
        const TuningEntry& row = Tunings[i];
        temperaments += (i ? "," : "") + std::string("{\"name\":") + quoted(row.name) + ",\"word\":" +
                        quoted(row.code ? row.code : "") + ",\"title\":" + quoted(row.title) + "}";
    }
    std::string library = "[";
    for (std::size_t i = 0; i < TemperamentLibrary.size(); ++i) {
        const LibraryTemperament& entry = TemperamentLibrary[i];
        library += (i ? "," : "") + std::string("{\"name\":") + quoted(entry.name) + ",\"title\":" + quoted(entry.title) +
                   ",\"about\":" + quoted(describeTemperament(entry)) + "}";
    }
    std::vector<std::string> rates;
    std::vector<std::string> tones;
    for (const OptionListing& option : listOptions()) {
        if (option.name == "--rate") rates = option.values;
        if (option.name == "--tone") tones = option.values;
    }
    const auto writeRate = [](const std::string& rate) { return rate; };
    const auto writeTone = [](const std::string& tone) { return quoted(tone); };
    return handedOut("{\"temperaments\":" + temperaments + "],\"library\":" + library + "],\"rates\":" + list(rates, writeRate) +
                     ",\"tones\":" + list(tones, writeTone) + "}");
}

// What the command line makes of the words (the last one the note list): the one error that
// refuses it, or what is said of words not in their exact forms, and the fifths and thirds.
char* vk_check(int argc, char** argv) {
    CommandLine line;
    std::string error;
    if (readLine(argc, argv, line, error) != 0) return handedOut("{\"error\":" + quoted(error) + "}");
    const auto write = [](const std::string& x) { return quoted(x); };
    return handedOut("{\"error\":null,\"notes\":" + list(line.wordNotes, write) + ",\"chart\":" + chartOf(line.settings) + "}");
}

// The chords of the note list that the command line names, as its run places the notes; the
// gain does not change a pitch, so the notes are placed at full amplitude.
char* vk_chords(int argc, char** argv) {
    CommandLine line;
    std::string error;
    if (readLine(argc, argv, line, error) != 0) return handedOut("{\"error\":" + quoted(error) + "}");
    std::FILE* stream = std::fopen(line.noteListPath, "r");
    if (stream == nullptr) return handedOut("{\"error\":\"the note list cannot be opened\"}");
    const NoteReading reading = readNoteList(stream, line.settings.tempo, line.settings.noteCapacity);
    std::fclose(stream);
    SoundSettings sound;
    sound.sampleRate = line.settings.sampleRate;
    sound.tone = line.settings.tone;
    const std::uint64_t samples = reading.list.endTime * static_cast<std::uint64_t>(sound.sampleRate) / 1000;
    // Placed in the whole piece, a tone of partials' release after the last note included.
    const std::uint64_t sounding = pieceSize(reading.list, sound).samples;
    const std::vector<PlacedTone> tones = placeTones(reading.list, pitchRulesOf(line.settings), sounding, sound);
    return handedOut("{\"error\":null,\"seconds\":" + number(static_cast<double>(samples) / sound.sampleRate) +
                     ",\"chords\":" + chordsOf(tones, sound.sampleRate) + "}");
}

}  // extern "C"

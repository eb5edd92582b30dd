// The page's way into the core: both programs' own runs, and what the page shows beside them
// (the tables its controls are built from, what a word does, the fifths and thirds, the intervals).
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "analysis/intervals.h"
#include "app/interval_report.h"
#include "app/midi_notes.h"
#include "app/options.h"
#include "app/settings.h"
#include "midi/midi_file.h"
#include "notes/note_list.h"
#include "synth/placement.h"
#include "synth/render.h"
#include "synth/sound.h"
#include "tuning/pitch.h"
#include "tuning/temperament_library.h"

// The synthesiser's entry point, compiled from its own main.cpp under this name.
int velkaresonyth_main(int argc, char* argv[]);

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

// The piece that the command line names, read as the synthesiser's run reads it: a MIDI file
// through the MIDI library with the run's settings, anything else as a note list.
struct Piece {
    bool opened = false;
    bool midi = false;
    NoteReading reading;
    std::vector<std::string> refusal;  // why a MIDI file gives no piece
};

Piece readPiece(const CommandLine& line) {
    Piece piece;
    std::FILE* stream = std::fopen(line.noteListPath, "rb");
    if (stream == nullptr) return piece;
    piece.opened = true;
    std::vector<std::uint8_t> bytes;
    std::uint8_t block[65536];
    std::size_t got = 0;
    while ((got = std::fread(block, 1, sizeof block, stream)) > 0) bytes.insert(bytes.end(), block, block + got);
    piece.midi = beginsAsMidiFile(bytes);
    if (piece.midi) {
        MidiReading midi = readMidiNotes(bytes, line.noteListPath, line.settings);
        piece.reading = std::move(midi.reading);
        piece.refusal = std::move(midi.refusal);
    } else {
        std::rewind(stream);
        piece.reading = readNoteList(stream, line.settings.tempo, line.settings.noteCapacity);
    }
    std::fclose(stream);
    return piece;
}

void reportInBlocks() {
    static char block[std::size_t{1} << 16];
    static bool buffered = false;
    if (!buffered) buffered = std::setvbuf(stdout, block, _IOFBF, sizeof block) == 0;
}

}  // namespace

extern "C" {

// The program writes its report a buffer at a time: the page takes standard output as a file,
// and a line at a time it costs a call into the page per line.
int vk_synthesiser(int argc, char** argv) {
    reportInBlocks();
    return velkaresonyth_main(argc, argv);
}

// The rows the controls are built from: the twelve temperaments with the words that choose them,
// the library's with its names, rates, tones, voicings.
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
    std::vector<std::string> voicings;
    for (const OptionListing& option : listOptions()) {
        if (option.name == "--rate") rates = option.values;
        if (option.name == "--tone") tones = option.values;
        if (option.name == "--voicing") voicings = option.values;
    }
    const auto writeRate = [](const std::string& rate) { return rate; };
    const auto writeName = [](const std::string& name) { return quoted(name); };
    return handedOut("{\"temperaments\":" + temperaments + "],\"library\":" + library + "],\"rates\":" + list(rates, writeRate) +
                     ",\"tones\":" + list(tones, writeName) + ",\"voicings\":" + list(voicings, writeName) + "}");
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

// What the piece that the command line names is: a MIDI file, with the notes the run takes from
// it or the lines that refuse it, or a note list.
char* vk_piece(int argc, char** argv) {
    CommandLine line;
    std::string error;
    if (readLine(argc, argv, line, error) != 0) return handedOut("{\"error\":" + quoted(error) + "}");
    const Piece piece = readPiece(line);
    if (!piece.opened) return handedOut("{\"error\":\"the piece cannot be opened\"}");
    if (!piece.midi) return handedOut("{\"error\":null,\"midi\":false}");
    const auto write = [](const std::string& x) { return quoted(x); };
    return handedOut("{\"error\":null,\"midi\":true,\"notes\":" + std::to_string(piece.reading.list.notes.size()) +
                     ",\"refusal\":" + list(piece.refusal, write) + "}");
}

// The intervals of the piece that the command line names, as --intervals=FILE writes them (CSV
// with its header row), the notes placed as its run places them: the gain changes no pitch.
char* vk_chords(int argc, char** argv) {
    CommandLine line;
    std::string error;
    if (readLine(argc, argv, line, error) != 0) return handedOut("{\"error\":" + quoted(error) + "}");
    const Piece piece = readPiece(line);
    if (!piece.opened) return handedOut("{\"error\":\"the piece cannot be opened\"}");
    if (!piece.refusal.empty()) return handedOut("{\"error\":" + quoted(piece.refusal.front()) + "}");
    const NoteList& notes = piece.reading.list;
    SoundSettings sound;
    sound.sampleRate = line.settings.sampleRate;
    sound.tone = line.settings.tone;
    const std::vector<PlacedTone> tones = placeTones(notes, pitchRulesOf(line.settings), pieceSize(notes, sound).samples, sound);
    const std::string csv = intervalCsvHeader() + intervalCsvRows(temperamentName(line.settings), notes, tones,
                                                                  readIntervals(notes, tones));
    return handedOut("{\"error\":null,\"csv\":" + quoted(csv) + "}");
}

}  // extern "C"

// Shared settings, constants, records and numeric conversions of one synthesis run.
#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <limits>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// ---- Constants -------------------------------------------------------------

inline constexpr int SampleRate = 4000;              // samples per second, fixed
inline constexpr double NoteAmplitude = 10000.0;     // peak amplitude of every note
inline constexpr int MaxNotes = 1024;                // capacity of the note list
inline constexpr std::size_t TitleBufferSize = 520;  // holds a path of at most 519 bytes
inline constexpr std::size_t OutputNameSize = 256;
inline constexpr std::size_t MaxTitleBytesInName = 199;  // longer titles give no name
inline constexpr std::uint64_t MaxWavDataBytes = 0xFFFFFFFFull - 36;  // RIFF size field is 32 bits

// ---- Synthesis settings (written by the argument words, read everywhere) ----

extern int TotalChannels;     // 1, or 2 once a note is routed to the right channel
extern float PitchStandard;   // Hz of A4
extern float Tempo;           // factor on every onset and duration; above 1 slower
extern int MusicalTuning;     // row of Tunings
extern float HighSharp;       // octave stretch, cents per octave
extern int ReferencePitch;    // pitch class of the key, 0 = C

// Puts every setting and the active offset table back to their start values.
void resetSettings();

// ---- Tuning ----------------------------------------------------------------

struct TuningEntry {
    const char* name;
    std::array<float, 12> offsets;  // cents from equal temperament by scale degree; positive is sharper
};

extern const std::array<TuningEntry, 12> Tunings;
extern std::array<float, 12> Tuning;  // active offsets in cents by pitch class, added by tune

int selectTuning(int tuningIndex, int referencePitch);
double tune(int noteNumber);
double f(double cents);

// ---- Note list -------------------------------------------------------------

struct NoteEvent {
    std::uint32_t onset;     // ms after tempo scaling
    float note;              // below 128 a MIDI note number, else cents
    std::uint32_t duration;  // ms after tempo scaling
    std::int32_t channel;    // 0 left, 1 right
};

// A note value below 128 is a MIDI note number (its fraction cut off), any other is cents;
// not-a-number is not below 128.
inline bool isMidiNoteNumber(float noteValue) { return noteValue < 128.0f; }

struct NoteList {
    std::array<NoteEvent, MaxNotes> notes;
    std::int32_t count;
    std::uint64_t endTime;  // ms, the latest onset + duration
};

inline constexpr std::size_t MaxNoteValueBytes = 65536;  // a longer note value does not convert

// How the reading of a note list ended.
enum class ReadingEnd {
    Note,                 // (while reading) a note was read
    WhiteSpaceOnly,       // nothing but white space was left
    FieldDoesNotConvert,  // a field that is no number of its kind
    TimeRefused,          // an onset or duration outside 32 bits, before or after the tempo
    PartialNote,          // the text ended inside a note
    TextAfterCapacity,    // text after the last note the list holds
    ReadError,
};

// Where each note stands in the text and where the reading ended, for the diagnostics.
struct ReadingTrace {
    std::array<std::uint32_t, MaxNotes> noteLines;  // line on which each note read begins
    ReadingEnd end;
    std::uint32_t endLine;  // line on which the unread note or text begins
    std::string endText;    // its first bytes, up to the end of that line or 41 bytes
    int readError;          // errno of a read error
};

int readNoteList(std::FILE* stream, NoteList& noteList, ReadingTrace* trace = nullptr);

// ---- Channel buffers and synthesis ------------------------------------------

using ChannelBuffer = std::vector<std::int16_t>;
using ChannelTable = std::vector<ChannelBuffer>;

int allocateChannels(ChannelTable& channels, int channelCount, std::uint64_t totalSamples);
// Room for every sample of every channel, none of it filled yet: renderFloorAndNotes writes the
// frames as they are made and fills a buffer only where it must hold a channel. Reserving it all
// refuses a piece whose samples cannot be held before anything is written. 0, or -1.
int reserveChannels(ChannelTable& channels, int channelCount, std::uint64_t totalSamples);
std::int16_t backgroundFloorSample(std::uint64_t i, int r);  // sample i with the draw r
// The program's copy of the additive-feedback generator behind rand() on glibc: seeded from
// 16807 × previous mod 2^31 − 1, 310 outputs discarded, then r[i] = r[i − 3] + r[i − 31] mod 2^32,
// each draw r[i] >> 1.
struct FeedbackGenerator {
    std::array<std::uint32_t, 31> words;  // r[i − 31] to r[i − 1], oldest first
};
FeedbackGenerator seededFeedbackGenerator(unsigned seed);  // as srand(seed) leaves it
void drawFeedback(FeedbackGenerator& generator, int* draws, std::size_t count);
// Whether the generator's next 400 draws equal the C library's after srand(seed); never elsewhere.
bool feedbackAgreesWithPlatform(FeedbackGenerator generator, unsigned seed);

// The floor's draws: the same as rand() after srand(seed), from the program's own generator
// where it agrees with the C library's at seeding, else from the C library's.
enum class NoiseSource { Own, Platform };
struct NoiseStream {
    NoiseSource source = NoiseSource::Platform;
    FeedbackGenerator own{};  // the state, where the source is the program's own
};
NoiseSource seedNoiseDraws(unsigned seed);
void seedNoiseDraws(unsigned seed, NoiseSource source);
NoiseStream& seededNoise();  // the draws as rand() gives them after the last seeding
// A second stream of the same draws, skip draws ahead of the seeded one. Only the program's own
// generator can be copied: false where the draws come from the C library's.
bool splitNoiseDraws(std::uint64_t skip, NoiseStream& ahead);
void drawNoise(NoiseStream& stream, int* draws, std::size_t count);
void drawNoise(int* draws, std::size_t count);  // from the seeded stream
// The floor's samples first to first + count − 1, the next count draws taken in order.
void fillFloorSamples(std::int16_t* samples, std::uint64_t first, std::uint64_t count);  // seeded stream
void fillFloorSamples(NoiseStream& noise, std::int16_t* samples, std::uint64_t first, std::uint64_t count);
void fillFloorSamples(NoiseStream& noise, std::int32_t* sums, std::uint64_t first, std::uint64_t count);
void seedBackgroundFloor();  // from the clock, once per run
void fillBackgroundFloor(ChannelTable& channels, int channelCount, std::uint64_t totalSamples);
// The notes of one frequency share their finished 16-bit values before the release, up to this
// many values over all frequencies (64 MiB); past it, values are computed note by note.
inline constexpr std::size_t MaxSharedToneValues = (64u << 20) / sizeof(std::int16_t);
// The cents a note value sounds at: a MIDI note number below 128 tuned, the value itself from 128 on.
double centsOf(float noteValue);
// Each sample is the floor plus every note sounding there, saturated once to 16 bits; the result
// holds, per channel, how many samples were saturated.
std::vector<std::uint64_t> renderNotes(const NoteList& noteList, ChannelTable& channels);
// Takes each finished block of frames: its first frame, its length and, by channel, where its
// samples lie. Answers false to stop the rendering.
using FinishedBlock = std::function<bool(std::uint64_t first, std::size_t count, const std::int16_t* const* channels)>;
// The floor and the notes in one pass, every sample of every channel, each channel's floor taking
// the draws rand() would give it after channel 0 first (the floor must be seeded). Without
// finished, every channel goes into its buffer of totalSamples; with it, the frames go block by
// block to finished, and only where the draws cannot be split are the channels before the last
// held whole (in the room reserveChannels left for them).
std::vector<std::uint64_t> renderFloorAndNotes(const NoteList& noteList, ChannelTable& channels,
                                               std::uint64_t totalSamples, const FinishedBlock& finished);
double angularStep(double frequency);  // radians per sample: 2π·F / 4000
// Adds one tone to the samples from target on, each sum saturated to 16 bits.
void generateSineWave(std::int16_t* target, std::uint32_t sampleCount, double frequency, double amplitude);

// ---- Sound file ------------------------------------------------------------

struct ReplacementFile;  // replacement_file.h

int getTitleFromFileName(const char* path, char* title);
void composeOutputName(const char* title, char* outputName);
std::array<std::uint8_t, 44> buildWavHeader(std::int32_t sampleRate, std::int32_t channelCount,
                                            std::int32_t bitsPerSample, std::uint32_t dataSize);
int writeWavHeader(std::FILE* file, std::int32_t sampleRate, std::int32_t channelCount,
                   std::int32_t bitsPerSample, std::uint32_t dataSize);
void interleaveSamples(const std::int16_t* const* channels, int channelCount,
                       std::uint32_t frameCount, std::int16_t* destination);
// Header and samples at the stream's position; 0 when every write succeeded.
int writeWavContents(std::FILE* file, const ChannelTable& channels, int channelCount, std::uint64_t dataBytes);
// The contents into the replacement, renamed into place, and the close report printed.
int writeSoundFile(ReplacementFile& file, const ChannelTable& channels, int channelCount,
                   std::uint64_t dataBytes, const char* outputName);
// Header and samples of a piece rendered as it is written (renderFloorAndNotes): each block of
// frames goes out as soon as it is finished, and a failed write stops the rendering. The note
// lines are printed whatever happens to the file. 0 when every write succeeded; clipped, where
// given, receives the saturated samples per channel of the frames rendered.
int writeRenderedContents(std::FILE* file, const NoteList& noteList, ChannelTable& channels, int channelCount,
                          std::uint64_t dataBytes, std::vector<std::uint64_t>* clipped = nullptr);
// The same into the replacement, renamed into place, and the close report printed.
int renderSoundFile(ReplacementFile& file, const NoteList& noteList, ChannelTable& channels, int channelCount,
                    std::uint64_t dataBytes, const char* outputName, std::vector<std::uint64_t>* clipped = nullptr);

// ---- Run control -----------------------------------------------------------

void applyArgumentWord(const char* word);
// What a word did when it is not written exactly in one of the forms of the words; empty when it is.
std::string describeArgumentWord(const char* word);

// Diagnostics, on standard error, one line each after the program's name. Held lines wait for
// releaseDiagnostics, so that the banner's screen clear cannot wipe them.
void diagnose(const char* format, ...) __attribute__((format(printf, 1, 2)));
void holdDiagnostic(const char* format, ...) __attribute__((format(printf, 1, 2)));
void releaseDiagnostics();
// The bytes in double quotes, at most maxBytes of them, anything but printable ASCII escaped.
std::string quotedText(std::string_view bytes, std::size_t maxBytes = 40);

// The diagnostics about the note list and the sound; each is empty when there is nothing to say.
std::string describeReadingEnd(const ReadingTrace& trace, int count);  // more than white space left
std::string describeEmptyReading(const ReadingTrace& trace, const NoteList& noteList);  // no sounding length
std::string describeClipping(const std::vector<std::uint64_t>& clipped);  // samples saturated per channel
std::string describeFolding(const NoteList& noteList, const ReadingTrace& trace);  // notes above 2000 Hz

// Help and version for a lone --help, -h or --version; false for any other word.
bool PrintHelpOrVersion(const char* word);
bool isHelpOrVersionWord(std::string_view word);  // --help, -h or --version
// What to add when the last word cannot be opened as the note list: that a help or version word
// stands alone, or that a setting word is no note list; empty for any other word.
std::string describeUnopenedLastWord(int wordCount, const char* lastWord);

int PrintHeader();
void PrintBanner(int columns);
void PrintNotice(const char* programName);
void PrintSummary(std::uint64_t endTime);
void PrintNoteTableHeader();
void PrintNoteColumns(const NoteEvent& note, double cents);

// ---- Numeric conversions, defined for every input ----------------------------

// Truncates toward zero; NaN gives 0 and values beyond the range saturate.
inline std::int32_t truncateToInt32(double x) {
    if (std::isnan(x)) return 0;
    if (x >= 2147483647.0) return std::numeric_limits<std::int32_t>::max();
    if (x <= -2147483648.0) return std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int32_t>(x);
}

// Truncates toward zero; NaN and negatives give 0, values beyond the range saturate.
inline std::uint32_t truncateToUint32(double x) {
    if (!(x > 0.0)) return 0;
    if (x >= 4294967295.0) return std::numeric_limits<std::uint32_t>::max();
    return static_cast<std::uint32_t>(x);
}

// A true sum stored as a 16-bit sample: beyond the range it saturates, it never wraps.
inline std::int16_t saturateToInt16(std::int64_t sum) {
    return static_cast<std::int16_t>(std::clamp<std::int64_t>(sum, -32768, 32767));
}

// Rendering: every note placed as an enveloped tone over the background floor, each channel
// summed block by block and saturated once, the finished frames handed on as they are made.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <vector>

#include "notes/note_list.h"
#include "tuning/pitch.h"

inline constexpr int SampleRate = 4000;           // samples per second unless another rate is chosen
inline constexpr double NoteAmplitude = 10000.0;  // peak amplitude of every note at full gain
inline constexpr double LargestFloor = 3.0;       // the most the background floor adds to a sample

// The timbre a note sounds with: a sine, or a table of partials (synth/partials.h).
enum class Tone : unsigned char { Sine, Organ, Harpsichord };

// How the notes sound: the sample rate, the timbre and every note's peak amplitude.
struct SoundSettings {
    int sampleRate = SampleRate;
    Tone tone = Tone::Sine;
    double amplitude = NoteAmplitude;  // at most NoteAmplitude: a gain never raises a note
};

// ---- Notes placed in their channels ---------------------------------------------

struct SharedValues;  // finished values that the notes of one frequency share

// One note as it sounds: its pitch, and where its samples lie in its channel.
struct PlacedTone {
    double cents;
    double frequency;      // Hz
    std::uint32_t P;       // period in whole samples, the envelope's unit
    double step;           // radians per sample
    std::size_t channel;
    std::uint64_t offset;  // first sample in the channel
    std::uint64_t n;       // samples
    double amplitude = NoteAmplitude;
    Tone tone = Tone::Sine;
    std::uint32_t partials = 1;  // of the tone's partials, those that sound: below half the rate (a sine always)
    int sampleRate = SampleRate;
    const SharedValues* shared = nullptr;  // set by the renderer; none: every value is computed
};

// Converts and places every note, in file order, within totalSamples: sample floor(t × rate / 1000)
// is the first at or after t ms, so a note ending at t never shares a sample with one starting there.
std::vector<PlacedTone> placeTones(const NoteList& noteList, const PitchRules& rules, std::uint64_t totalSamples,
                                   const SoundSettings& sound = {});
double angularStep(double frequency, int sampleRate);             // radians per sample: 2π·F / rate
std::uint32_t periodInSamples(double frequency, int sampleRate);  // rate / F truncated; 0 when F is not above 0

// ---- How loud a piece can get -------------------------------------------------------

// The largest sum of note envelopes that can meet at one sample of one channel, in note
// amplitudes, from the note list alone: the same in every temperament, key and pitch standard.
struct LoudestMoment {
    double amplitudes = 0.0;
    std::size_t channel = 0;
};
LoudestMoment loudestMoment(const NoteList& noteList, float highSharp, int sampleRate);
// The factor on every note's amplitude that keeps each sum, floor included, within 16 bits; 1
// where nothing can clip, never more.
double automaticGain(const LoudestMoment& loudest);

// ---- The floor's noise: the draws of rand() after srand(seed) ---------------------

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

// The draws come from the program's own generator where it agrees with the C library's at
// seeding, else from the C library's.
enum class NoiseSource { Own, Platform };
struct PlatformDraws;
struct NoiseStream {
    NoiseSource source = NoiseSource::Own;
    FeedbackGenerator own{};                  // the state, where the source is the program's own
    std::unique_ptr<PlatformDraws> platform;  // the state, where it is the C library's

    NoiseStream();
    NoiseStream(NoiseStream&&) noexcept;
    NoiseStream& operator=(NoiseStream&&) noexcept;
    ~NoiseStream();
};
NoiseStream seedNoiseDraws(unsigned seed);  // the source chosen as above
NoiseStream seedNoiseDraws(unsigned seed, NoiseSource source);
// A second stream of the same draws, skip draws ahead of seeded. Only the program's own
// generator can be copied: false where the draws come from the C library's.
bool splitNoiseDraws(const NoiseStream& seeded, std::uint64_t skip, NoiseStream& ahead);
void drawNoise(NoiseStream& stream, int* draws, std::size_t count);

// ---- The background floor: a 16 Hz hum of amplitude 2 plus integer noise -----------

// Floor sample i with the draw r, by the formula.
std::int16_t backgroundFloorSample(std::uint64_t i, int r, int sampleRate);
// The samples after which the hum starts again at the same phase: rate / gcd(rate, 16), a whole
// number of hum periods (250 at 4000, 11025 at 44100).
std::uint32_t humRepeatSamples(int sampleRate);
// The hum's truncated part by phase, worked out once per run, and the phases where the hum lies so
// near a whole number that only the formula can say which side it falls.
struct FloorTable {
    int sampleRate = SampleRate;
    std::vector<std::int32_t> bases;          // one per phase, humRepeatSamples of them
    std::vector<std::uint32_t> exactPhases;   // ascending, then bases.size()
};
FloorTable buildFloorTable(int sampleRate);
// The floor's samples first to first + count − 1, the next count draws taken in order.
void fillFloorSamples(const FloorTable& table, NoiseStream& noise, std::int16_t* samples, std::uint64_t first,
                      std::uint64_t count);
void fillFloorSamples(const FloorTable& table, NoiseStream& noise, std::int32_t* sums, std::uint64_t first,
                      std::uint64_t count);
void fillFloorSamples(const FloorTable& table, NoiseStream& noise, std::int64_t* sums, std::uint64_t first,
                      std::uint64_t count);

// ---- The whole piece ----------------------------------------------------------------

using ChannelBuffer = std::vector<std::int16_t>;
using ChannelTable = std::vector<ChannelBuffer>;

// The notes of one frequency share their finished 16-bit values before the release, up to this
// many values over all frequencies (64 MiB); past it, values are computed note by note.
inline constexpr std::size_t MaxSharedToneValues = (64u << 20) / sizeof(std::int16_t);

// Room for every sample of every channel, none of it filled yet: the renderer fills a buffer only
// where the floor's draws cannot be split and a channel must be held whole. Reserving it refuses
// a piece whose samples cannot be held before anything is written. 0, or -1.
int reserveChannels(ChannelTable& room, int channelCount, std::uint64_t totalSamples);

// Takes each finished block of frames: its first frame, its length and, by channel, where its
// samples lie. Answers false to stop the rendering.
using FinishedBlock = std::function<bool(std::uint64_t first, std::size_t count, const std::int16_t* const* channels)>;

// Sees the sums of a block of one channel before they are saturated: the channel, the block's first
// sample and its sums. A block in which no note sounds holds the floor alone and is not shown.
using BlockSums = std::function<void(std::size_t channel, std::uint64_t first, std::span<const std::int64_t> sums)>;

// The floor and the notes in one pass, every sample of every channel, each channel's floor taking
// the draws that the seeded noise gives it, channel 0 first. The frames go block by block to
// finished; where the draws cannot be split, the channels before the last are first held whole in
// the room reserveChannels left. Returns, per channel, how many samples were saturated.
std::vector<std::uint64_t> renderFloorAndNotes(std::span<const PlacedTone> tones, ChannelTable& room,
                                               std::uint64_t totalSamples, const SoundSettings& sound,
                                               NoiseStream& seeded, const FinishedBlock& finished,
                                               const BlockSums* sums = nullptr);

// ---- A gain found from the piece's own loudest sample -------------------------------------

// The most a gain may raise a note: its amplitude stays within 16 bits.
inline constexpr double MaxPeakGain = 32767.0 / NoteAmplitude;

// The largest gain, at most MaxPeakGain, at which no sample of the piece, floor included, passes
// level: each tone's amplitude NoteAmplitude times the gain, the noise seeded as for the rendering
// that follows. The piece is rendered once at MaxPeakGain, without saturation, and the gain found on
// its loudest samples, with a bound on the others.
double gainForPeak(std::span<const PlacedTone> tones, ChannelTable& room, std::uint64_t totalSamples,
                   const SoundSettings& sound, unsigned seed, std::int64_t level);

// Retuning a MIDI file by pitch bend on rotating channels, or by the MIDI Tuning Standard.
#include "midi/retuned_file.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numeric>

#include "midi/event_walk.h"
#include "midi/midi_bytes.h"
#include "midi/midi_writer.h"
#include "midi/timeline.h"

namespace {

// The centre lies at 8192, so a bend reaches 8192 steps down but 8191 up; reach and bendFor both
// allow for the missing step.
constexpr int BendHighest = 0x3FFF;
constexpr double BendSteps = 8192.0;  // either way from the centre

// Controllers the channels' state is made of, and those that select or set a parameter.
constexpr int BankSelect = 0, BankSelectFine = 32, DataEntry = 6, DataEntryFine = 38, DataIncrement = 96,
              NrpnFine = 98, NrpnCoarse = 99, RpnFine = 100, RpnCoarse = 101, Sustain = 64, AllSoundOff = 120,
              ResetControllers = 121;
// Sent as both coarse and fine number it deselects the parameter, so that a later data entry
// changes nothing.
constexpr int NullParameter = 127;

// The range from 96 to 101 takes in data increment and decrement and the four controllers that
// select a parameter.
bool isParameterController(int number) {
    return number == DataEntry || number == DataEntryFine || (number >= DataIncrement && number <= RpnCoarse);
}
// Controllers from 120 up are channel mode messages: they act once and are not a value that follow
// could restore.
bool isModeController(int number) { return number >= AllSoundOff; }

// What a General MIDI instrument holds after it is reset.
int defaultControllerValue(int number) {
    switch (number) {
    case 7: return 100;   // volume
    case 8:               // balance
    case 10: return 64;   // pan
    case 11: return 127;  // expression
    default: return 0;
    }
}

// A source channel as the file has set it: its state, its bend and the bend's range.
struct SourceChannel {
    // Keeping "not set" apart from 0 lets wantedController fall back on the instrument's default,
    // such as 100 for volume.
    std::array<int, 128> controllers{};  // -1: not set
    int program = -1;
    int pressure = -1;
    int bend = BendCentre;
    int rangeSemitones = 2;  // RPN 0
    int rangeCents = 0;
    bool nrpnSelected = false;
    int selectedCoarse = NullParameter;
    int selectedFine = NullParameter;
    SourceChannel() { controllers.fill(-1); }
};

// A channel of the written file: what it has been sent, and the notes it sounds.
struct OutputChannel {
    // Kept after the channel falls idle, so that freeChannel can give it back to the same source
    // without a new bend.
    int owner = -1;  // the source channel whose notes it sounds
    bool rangeSet = false;
    std::array<int, 128> controllers{};
    int program = 0;
    int pressure = 0;
    int bend = BendCentre;
    // Kept apart from the source's bend so that rebend can work out the sum again whenever the
    // source moves its wheel.
    double deviation = 0.0;  // of its notes' pitch from their keys, without the source's own bend
    int sounding = 0;
    int held = 0;  // released while the sustain pedal is down
    bool nrpnSelected = false;
    // Stays 0 until the channel first falls idle, which puts unused channels ahead of used ones in
    // freeChannel.
    std::uint64_t idleSince = 0;  // order in which the channels fell idle
    OutputChannel() { reset(); }
    // Touches what a receiver forgets on a reset and leaves owner, deviation, sounding and held
    // alone: resetAll still needs them to set up the busy channels again.
    void reset() {
        for (int number = 0; number < 128; ++number) controllers[static_cast<std::size_t>(number)] = defaultControllerValue(number);
        controllers[RpnCoarse] = controllers[RpnFine] = controllers[NrpnCoarse] = controllers[NrpnFine] = NullParameter;
        program = 0;
        pressure = 0;
        bend = BendCentre;
        rangeSet = false;
        nrpnSelected = false;
    }
    // Notes held by the pedal still ring, so the channel cannot be given another bend without
    // their being heard to slide.
    bool busy() const { return sounding > 0 || held > 0; }
};

// Where a source channel's key sounds now.
struct RoutedKey {
    // Channel and key mean something only while count is above 0. The key can differ from the
    // source's when reach has moved it, so releases and key pressure must go through this route.
    int channel = -1;
    int key = 0;
    int count = 0;
};

bool isResetMessage(std::span<const std::uint8_t> message) {
    // The message after F0 and its length: General MIDI on, off and 2 on; the GS and XG resets.
    const auto is = [&message](std::initializer_list<int> bytes, std::size_t anyAt) {
        // The length has to match as well, the closing F7 included. The byte at anyAt is the
        // device number, which may take any value.
        if (message.size() != bytes.size()) return false;
        std::size_t i = 0;
        for (const int b : bytes) {
            if (i != anyAt && message[i] != b) return false;
            ++i;
        }
        return true;
    };
    return is({0x7E, 0x7F, 0x09, 0x01, 0xF7}, 1) || is({0x7E, 0x7F, 0x09, 0x02, 0xF7}, 1) ||
           is({0x7E, 0x7F, 0x09, 0x03, 0xF7}, 1) || is({0x41, 0x10, 0x42, 0x12, 0x40, 0x00, 0x7F, 0x00, 0x41, 0xF7}, 1) ||
           is({0x43, 0x10, 0x4C, 0x00, 0x00, 0x7E, 0x00, 0xF7}, 1);
}

// A system exclusive event's message, without F0 and its length.
std::span<const std::uint8_t> sysexMessage(const WalkedEvent& walked) {
    std::span<const std::uint8_t> bytes = walked.bytes;
    // An event that does not begin with F0, such as an F7 continuation, gives an empty span, which
    // matches no reset.
    if (bytes.empty() || bytes[0] != 0xF0) return {};
    // The length is a variable-length number whose bytes have the top bit set except the last. For
    // F0 05 7E 7F 09 01 F7 the loop stops at once at index 1 and the message starts at index 2;
    // for F0 81 00 it would start at index 3.
    std::size_t at = 1;
    while (at < bytes.size() && (bytes[at] & 0x80) != 0) ++at;
    return at < bytes.size() ? bytes.subspan(at + 1) : std::span<const std::uint8_t>{};
}

bool isResetEvent(const WalkedEvent& walked) {
    return walked.event.type == TrackEventType::Sysex && isResetMessage(sysexMessage(walked));
}

// The tracks walked together: all of them, or each of a format 2 file alone.
std::vector<std::vector<std::uint16_t>> trackGroups(const MidiFile& file) {
    std::vector<std::vector<std::uint16_t>> groups;
    std::vector<std::uint16_t> all(file.tracks.size());
    std::iota(all.begin(), all.end(), std::uint16_t{0});
    // Without this a group with no tracks would be returned, and retuneByMts takes the front of
    // each group.
    if (all.empty()) return groups;  // a file of no tracks has nothing to tune
    if (file.format != 2) return {all};
    // Tracks of format 2 are independent sequences, so each gets its own walk, with its own tempo
    // and channel state.
    for (const std::uint16_t track : all) groups.push_back({track});
    return groups;
}

// One walk over the tracks, the channels handed out as the notes come.
struct Rotation {
    // The references are shared by the walks of one file, while the state below starts afresh for
    // each group. retuneByBends fills the first five members by position, so their order matters.
    const KeyPitches& pitches;
    std::vector<TrackWriting>& tracks;
    BendRetuning& report;
    TempoSegment tempo;
    bool smpte = false;
    std::array<SourceChannel, MidiChannels> sources{};
    std::array<OutputChannel, MidiChannels> outputs{};
    std::array<std::array<RoutedKey, 128>, MidiChannels> routed{};
    std::uint64_t idleOrder = 0;
    // Set by event before it hands anything on; send writes at this tick into this track, so
    // messages made for an event land beside it in the track it came from.
    std::uint64_t tick = 0;
    std::uint16_t track = 0;

    // A negative second makes a message of two bytes, as program change and channel pressure need.
    // Nothing is recorded in outputs here: callers that change lasting state must do that
    // themselves.
    void send(int channel, std::uint8_t kind, int first, int second = -1) {
        std::array<std::uint8_t, 3> bytes{static_cast<std::uint8_t>(kind | channel), static_cast<std::uint8_t>(first),
                                          static_cast<std::uint8_t>(second < 0 ? 0 : second)};
        writeEvent(tracks[track], tick, std::span<const std::uint8_t>(bytes.data(), second < 0 ? 2 : 3));
    }

    void sendController(int channel, int number, int value) {
        // The value is recorded along with the sending, so that follow can skip what the channel
        // already holds and noteOff can tell whether the pedal is down.
        send(channel, ControlChange, number, value);
        outputs[static_cast<std::size_t>(channel)].controllers[static_cast<std::size_t>(number)] = value;
    }

    void sendBend(int channel, int value) {
        // The low seven bits go first: 8192 is sent as 0 and 64, 10240 as 0 and 80.
        send(channel, PitchBend, value & 0x7F, value >> 7);
        outputs[static_cast<std::size_t>(channel)].bend = value;
    }

    // RPN 0 to ±2 semitones, the parameter then deselected.
    void setRange(int channel) {
        OutputChannel& out = outputs[static_cast<std::size_t>(channel)];
        // The parameter has to be selected before its data entry. Deselecting it afterwards keeps
        // a stray data entry from changing the range that the written bends are reckoned in.
        sendController(channel, RpnCoarse, 0);
        sendController(channel, RpnFine, 0);
        sendController(channel, DataEntry, static_cast<int>(RetuningBendRangeCents / 100.0));
        sendController(channel, DataEntryFine, 0);
        sendController(channel, RpnCoarse, NullParameter);
        sendController(channel, RpnFine, NullParameter);
        out.nrpnSelected = false;
        out.rangeSet = true;
    }

    int wantedController(const SourceChannel& source, int number) const {
        const int value = source.controllers[static_cast<std::size_t>(number)];
        return value >= 0 ? value : defaultControllerValue(number);
    }

    // The channel made to hold what the source channel has set: bank, program, controllers, pressure.
    void follow(int channel, int sourceIndex) {
        OutputChannel& out = outputs[static_cast<std::size_t>(channel)];
        const SourceChannel& source = sources[static_cast<std::size_t>(sourceIndex)];
        out.owner = sourceIndex;
        bool bankChanged = false;
        // Bank goes before program, because a bank select takes effect with the next program
        // change. That is also why a changed bank sends the program again even when its number is
        // the same.
        for (const int number : {BankSelect, BankSelectFine}) {
            const int wanted = wantedController(source, number);
            if (out.controllers[static_cast<std::size_t>(number)] == wanted) continue;
            sendController(channel, number, wanted);
            bankChanged = true;
        }
        const int program = source.program >= 0 ? source.program : 0;
        if (bankChanged || out.program != program) send(channel, ProgramChange, program);
        out.program = program;
        for (int number = 0; number < AllSoundOff; ++number) {
            // Data entry would alter whatever parameter is selected at the moment, so these are
            // left to parameter and setRange.
            if (number == BankSelect || number == BankSelectFine || isParameterController(number)) continue;
            const int wanted = wantedController(source, number);
            if (out.controllers[static_cast<std::size_t>(number)] != wanted) sendController(channel, number, wanted);
        }
        const int pressure = source.pressure >= 0 ? source.pressure : 0;
        if (out.pressure != pressure) send(channel, ChannelPressure, pressure);
        out.pressure = pressure;
    }

    double sourceBendCents(const SourceChannel& source) const {
        // With the default range of 2 semitones a bend of 12288 is 4096 / 8192 * 200 = 100 cents
        // up.
        const double range = source.rangeSemitones * 100.0 + source.rangeCents;
        return (source.bend - BendCentre) / BendSteps * range;
    }

    // The bend of a channel whose notes deviate so from their keys, clamped to the range.
    int bendFor(const SourceChannel& source, double deviation, bool& clamped) const {
        // The source's bend and the retuning share one wheel, so they are added before rounding. A
        // deviation of 50 cents with the source at its centre gives 8192 + 50 * 8192 / 200 =
        // 10240. Exactly 200 cents up gives 16384, one step too many, and is clamped.
        const long value = BendCentre + std::lround((sourceBendCents(source) + deviation) * BendSteps / RetuningBendRangeCents);
        clamped = value < 0 || value > BendHighest;
        return static_cast<int>(std::clamp(value, 0L, static_cast<long>(BendHighest)));
    }

    // The source's bend or its range changed: each of its sounding channels follows.
    void rebend(int sourceIndex) {
        const SourceChannel& source = sources[static_cast<std::size_t>(sourceIndex)];
        for (int c = 0; c < MidiChannels; ++c) {
            const OutputChannel& out = outputs[static_cast<std::size_t>(c)];
            // Idle channels are passed over: noteOn works out their bend when they are next used.
            // The drum channel is not part of the rotation.
            if (c == DrumChannel || out.owner != sourceIndex || !out.busy()) continue;
            bool clamped = false;
            const int wanted = bendFor(source, out.deviation, clamped);
            if (out.bend != wanted) sendBend(c, wanted);
        }
    }

    // Sends to the source's busy channels without recording anything in outputs; controller uses
    // it for mode messages, whose effect endNotes accounts for.
    void forward(int sourceIndex, std::uint8_t kind, int first, int second = -1) {
        for (int c = 0; c < MidiChannels; ++c) {
            const OutputChannel& out = outputs[static_cast<std::size_t>(c)];
            if (c != DrumChannel && out.owner == sourceIndex && out.busy()) send(c, kind, first, second);
        }
    }

    // Counting up before the assignment keeps 0 for channels that have not sounded yet.
    void fallIdle(int channel) { outputs[static_cast<std::size_t>(channel)].idleSince = ++idleOrder; }

    // A channel sounding the source's notes at this bend, idle at it, idle at all, or none.
    int freeChannel(int sourceIndex, int bend) const {
        int idle = -1;
        for (int c = 0; c < MidiChannels; ++c) {
            const OutputChannel& out = outputs[static_cast<std::size_t>(c)];
            if (c == DrumChannel) continue;
            // Sharing a channel at an equal bend saves channels, and notes already sounding there
            // are not disturbed. The range must have been set, as a reset clears it and the same
            // bend value would then not stand for the same pitch.
            if (out.owner == sourceIndex && out.bend == bend && out.rangeSet) return c;
            // The channel idle longest is taken, which leaves recent notes the most time to die
            // away. On a tie the lower number wins.
            if (!out.busy() && (idle < 0 || out.idleSince < outputs[static_cast<std::size_t>(idle)].idleSince)) idle = c;
        }
        return idle;
    }

    // With every channel taken: the one whose bend lies nearest, of the source's own if it has any.
    int nearestChannel(int sourceIndex, int bend) const {
        int best = -1;
        bool bestOwn = false;
        for (int c = 0; c < MidiChannels; ++c) {
            if (c == DrumChannel) continue;
            const OutputChannel& out = outputs[static_cast<std::size_t>(c)];
            const bool own = out.owner == sourceIndex;
            const int distance = std::abs(out.bend - bend);
            // An own channel beats another source's whatever the distance, since follow would put
            // this source's program and controllers on a channel still sounding the other's notes.
            // With 9000 wanted, an own channel at 10000 is taken before another's at 9001.
            if (best < 0 || (own && !bestOwn) ||
                (own == bestOwn && distance < std::abs(outputs[static_cast<std::size_t>(best)].bend - bend))) {
                best = c;
                bestOwn = own;
            }
        }
        return best;
    }

    void noteCrowded(int wantedBend, int bend) {
        const std::uint64_t timeUs = microsecondsAt(tempo, tick);
        // Steps back into cents: a bend 1000 steps away from the wanted one is 1000 * 200 / 8192,
        // about 24.4 cents off.
        const double off = std::abs(wantedBend - bend) * RetuningBendRangeCents / BendSteps;
        // Notes crowded at the same moment share one entry. Comparing with the last entry is
        // enough because the walk brings events in time order.
        if (report.crowded.empty() || report.crowded.back().timeUs != timeUs) report.crowded.push_back({timeUs, 0, 0.0});
        report.crowded.back().notes += 1;
        report.crowded.back().centsOff = std::max(report.crowded.back().centsOff, off);
    }

    // The key and deviation that reach the pitch within the bend's range.
    void reach(const SourceChannel& source, int key, int& outKey, double& deviation) {
        const double pitch = pitches[static_cast<std::size_t>(key)];
        outKey = key;
        // An unmapped key has NaN for its pitch and keeps the pitch of its own key; NaN must not
        // get into the sums below.
        deviation = std::isnan(pitch) ? 0.0 : pitch - 100.0 * key;
        if (std::isnan(pitch)) ++report.unmappedNotes;
        // The source's present bend counts too, since both must fit on the output wheel together:
        // a deviation of 100 cents is in reach by itself but not under a bend of 150.
        const double total = sourceBendCents(source) + deviation;
        const double highest = (BendHighest - BendCentre) * RetuningBendRangeCents / BendSteps;
        if (total >= -RetuningBendRangeCents && total <= highest) return;
        ++report.movedKeys;
        // Moves by whole semitones and leaves the rest to the bend. Key 60 tuned to 6350 cents
        // deviates by 350: the shift is 4, so key 64 is sent with a deviation of -50.
        const long shift = std::lround(total / 100.0);
        outKey = static_cast<int>(std::clamp(key + shift, 0L, 127L));
        // Uses the key after clamping, so key and deviation still add up to the same pitch. What
        // the ends of the keyboard leave over can exceed the range, and bendFor then reports it as
        // clamped.
        deviation -= 100.0 * (outKey - key);
    }

    void noteOn(int sourceIndex, int key, int velocity) {
        const SourceChannel& source = sources[static_cast<std::size_t>(sourceIndex)];
        RoutedKey& route = routed[static_cast<std::size_t>(sourceIndex)][static_cast<std::size_t>(key)];
        // A source key has one route, so the repeat must go where the first note went; otherwise
        // their releases could not be told apart. Its bend is left as it is.
        if (route.count > 0) {  // the key again before it was released: on the same channel
            ++route.count;
            ++report.retunedNotes;
            ++outputs[static_cast<std::size_t>(route.channel)].sounding;
            send(route.channel, NoteOn, route.key, velocity);
            return;
        }
        int outKey = key;
        double deviation = 0.0;
        reach(source, key, outKey, deviation);
        bool clamped = false;
        // Worked out before choosing a channel, because freeChannel looks for one that already has
        // this bend.
        const int wanted = bendFor(source, deviation, clamped);
        if (clamped) ++report.outOfReach;
        int channel = freeChannel(sourceIndex, wanted);
        const bool crowded = channel < 0;
        if (crowded) channel = nearestChannel(sourceIndex, wanted);
        OutputChannel& out = outputs[static_cast<std::size_t>(channel)];
        // The range comes before the bend, and both before the note on, so that the note starts at
        // its pitch instead of sliding to it.
        if (!out.rangeSet) setRange(channel);
        // An idle channel missed the controllers and programs sent while it was silent, as those
        // go to busy channels, so it is brought up to date even for the same owner. This test must
        // come before sounding is raised.
        if (out.owner != sourceIndex || !out.busy()) follow(channel, sourceIndex);
        // A crowded channel keeps its bend, since moving it would detune the notes sounding there;
        // the new note is off by the difference, which goes into the report.
        if (crowded) {
            noteCrowded(wanted, out.bend);
        } else {
            if (out.bend != wanted) sendBend(channel, wanted);
            out.deviation = deviation;
        }
        ++report.retunedNotes;
        report.channelsUsed = static_cast<std::uint16_t>(report.channelsUsed | 1u << channel);
        ++out.sounding;
        route = {channel, outKey, 1};
        send(channel, NoteOn, outKey, velocity);
    }

    void noteOff(std::uint8_t status, int sourceIndex, int key, int velocity) {
        RoutedKey& route = routed[static_cast<std::size_t>(sourceIndex)][static_cast<std::size_t>(key)];
        if (route.count == 0) return;  // no note of its own sounds: it would end another's
        OutputChannel& out = outputs[static_cast<std::size_t>(route.channel)];
        // The status kind is passed on, so a note on with velocity 0 stays one. The route's key is
        // sent, not the source's.
        send(route.channel, status & 0xF0, route.key, velocity);
        --route.count;
        --out.sounding;
        // With the pedal down the note rings on after its release, so it moves from sounding to
        // held and the channel stays busy until the pedal comes up.
        if (out.controllers[Sustain] >= 64) ++out.held;
        if (!out.busy()) fallIdle(route.channel);
    }

    // The source's notes on its channels are ended: released, or with all sound off silenced.
    void endNotes(int sourceIndex, bool silence) {
        for (RoutedKey& route : routed[static_cast<std::size_t>(sourceIndex)]) {
            if (route.count == 0) continue;
            OutputChannel& out = outputs[static_cast<std::size_t>(route.channel)];
            // No message is written here: controller has already forwarded the one that ends the
            // notes, and this brings the counts into line with it.
            out.sounding -= route.count;
            if (out.controllers[Sustain] >= 64 && !silence) out.held += route.count;
            if (silence) out.held = 0;
            if (!out.busy()) fallIdle(route.channel);
            // With the count back at 0, a release that still comes for this key is dropped by
            // noteOff.
            route = {};
        }
    }

    void sustain(int sourceIndex, int value) {
        for (int c = 0; c < MidiChannels; ++c) {
            OutputChannel& out = outputs[static_cast<std::size_t>(c)];
            if (c == DrumChannel || out.owner != sourceIndex || !out.busy()) continue;
            sendController(c, Sustain, value);
            // From 64 up the pedal counts as down and held notes go on. Below that they are let
            // go, and a channel with no key still pressed becomes free.
            if (value >= 64) continue;
            out.held = 0;
            if (!out.busy()) fallIdle(c);
        }
    }

    // A data entry for RPN 0 sets the source's bend range, which the channels' own bends carry;
    // any other parameter is selected on the channels and set there as on the source.
    void parameter(int sourceIndex, int number, int value) {
        SourceChannel& source = sources[static_cast<std::size_t>(sourceIndex)];
        // The source's own range is not sent on, because the written channels keep the range of
        // setRange and their bends are converted to it.
        const bool bendRange = !source.nrpnSelected && source.selectedCoarse == 0 && source.selectedFine == 0;
        if (bendRange) {
            if (number == DataEntry) source.rangeSemitones = value;
            if (number == DataEntryFine) source.rangeCents = value;
            // A new range changes what the present bend means. If a bend of 12288 goes from a
            // range of 2 semitones to 1, it falls from 100 cents to 50, and a channel without
            // deviation moves from 12288 to 10240.
            rebend(sourceIndex);
            return;
        }
        // With the parameter deselected a data entry has nothing to set, so it is not passed on.
        if (source.selectedCoarse == NullParameter && source.selectedFine == NullParameter) return;
        const int coarse = source.nrpnSelected ? NrpnCoarse : RpnCoarse;
        const int fine = source.nrpnSelected ? NrpnFine : RpnFine;
        for (int c = 0; c < MidiChannels; ++c) {
            OutputChannel& out = outputs[static_cast<std::size_t>(c)];
            if (c == DrumChannel || out.owner != sourceIndex || !out.busy()) continue;
            // controller merely remembers a selection, so it is sent here, just before the data
            // that needs it, and skipped where the channel already has the same parameter
            // selected.
            if (out.nrpnSelected != source.nrpnSelected || out.controllers[static_cast<std::size_t>(coarse)] != source.selectedCoarse ||
                out.controllers[static_cast<std::size_t>(fine)] != source.selectedFine) {
                sendController(c, coarse, source.selectedCoarse);
                sendController(c, fine, source.selectedFine);
                out.nrpnSelected = source.nrpnSelected;
            }
            send(c, ControlChange, number, value);
        }
    }

    void resetControllers(int sourceIndex) {
        SourceChannel& source = sources[static_cast<std::size_t>(sourceIndex)];
        // Volume, pan, bank and program are not in this list and outlast the reset, as does the
        // source's bend range. Marking these as not set makes wantedController give their
        // defaults.
        for (const int number : {1, 11, 64, 65, 66, 67}) source.controllers[static_cast<std::size_t>(number)] = -1;
        source.pressure = -1;
        source.bend = BendCentre;
        source.nrpnSelected = false;
        source.selectedCoarse = source.selectedFine = NullParameter;
        for (int c = 0; c < MidiChannels; ++c) {
            OutputChannel& out = outputs[static_cast<std::size_t>(c)];
            if (c == DrumChannel || out.owner != sourceIndex || !out.busy()) continue;
            send(c, ControlChange, ResetControllers, 0);
            // These lines mirror what the message just sent does to the receiver. If the record
            // differed from it, follow would skip values that need sending.
            for (const int number : {1, 11, 64, 65, 66, 67}) out.controllers[static_cast<std::size_t>(number)] = defaultControllerValue(number);
            out.controllers[RpnCoarse] = out.controllers[RpnFine] = out.controllers[NrpnCoarse] = out.controllers[NrpnFine] = NullParameter;
            out.nrpnSelected = false;
            out.pressure = 0;
            out.bend = BendCentre;
            out.held = 0;
            bool clamped = false;
            // The reset centres the wheel, which also carries the retuning, so sounding notes
            // would lose their pitch. A deviation of 50 cents has to be sent again as 10240.
            const int wanted = bendFor(source, out.deviation, clamped);
            if (wanted != BendCentre) sendBend(c, wanted);
        }
    }

    void controller(int sourceIndex, int number, int value) {
        SourceChannel& source = sources[static_cast<std::size_t>(sourceIndex)];
        if (number == RpnCoarse || number == RpnFine || number == NrpnCoarse || number == NrpnFine) {
            // The selection is remembered and not sent; both number pairs share the two fields,
            // and nrpnSelected says which kind was chosen last.
            source.nrpnSelected = number == NrpnCoarse || number == NrpnFine;
            (number == RpnCoarse || number == NrpnCoarse ? source.selectedCoarse : source.selectedFine) = value;
            return;
        }
        if (isParameterController(number)) return parameter(sourceIndex, number, value);
        if (number == ResetControllers) return resetControllers(sourceIndex);
        if (isModeController(number)) {
            // Forwarding comes first because it reaches busy channels, and endNotes may turn them
            // idle.
            forward(sourceIndex, ControlChange, number, value);
            endNotes(sourceIndex, number == AllSoundOff);
            return;
        }
        // Stored even if none of the source's channels is busy: follow then hands the value to the
        // next channel it takes.
        source.controllers[static_cast<std::size_t>(number)] = value;
        if (number == Sustain) return sustain(sourceIndex, value);
        for (int c = 0; c < MidiChannels; ++c) {
            const OutputChannel& out = outputs[static_cast<std::size_t>(c)];
            if (c != DrumChannel && out.owner == sourceIndex && out.busy()) sendController(c, number, value);
        }
    }

    // A reset of the instrument: every channel back to its defaults, the sounding ones set again.
    void resetAll() {
        sources = {};
        for (int c = 0; c < MidiChannels; ++c) {
            OutputChannel& out = outputs[static_cast<std::size_t>(c)];
            out.reset();
            if (c == DrumChannel || !out.busy()) continue;
            // The reset event, already written, undoes the range and the bend in the receiver, so
            // they are sent again for notes still sounding. Idle channels just lose rangeSet, and
            // noteOn sets their range when it next uses them.
            setRange(c);
            follow(c, out.owner);
            bool clamped = false;
            const int wanted = bendFor(sources[static_cast<std::size_t>(out.owner)], out.deviation, clamped);
            if (wanted != BendCentre) sendBend(c, wanted);
        }
    }

    void channelEvent(const WalkedEvent& walked) {
        const TrackEvent& event = walked.event;
        const int sourceIndex = event.status & 0x0F;
        const auto kind = static_cast<std::uint8_t>(event.status & 0xF0);
        const int first = event.data[0];
        const int second = event.data[1];
        SourceChannel& source = sources[static_cast<std::size_t>(sourceIndex)];
        // Keys on the drum channel choose instruments, not pitches, so its events are copied byte
        // for byte and no rotated notes are put there.
        if (sourceIndex == DrumChannel) {
            writeEvent(tracks[track], tick, walked.bytes);
            return;
        }
        switch (kind) {
        case NoteOn:
            // A note on with velocity 0 is a release in MIDI, and would otherwise take up a
            // channel for good.
            if (second > 0) return noteOn(sourceIndex, first, second);
            return noteOff(event.status, sourceIndex, first, second);
        case NoteOff: return noteOff(event.status, sourceIndex, first, second);
        case PolyPressure: {
            const RoutedKey& route = routed[static_cast<std::size_t>(sourceIndex)][static_cast<std::size_t>(first)];
            // Follows the note to its channel and its possibly moved key; pressure for a key with
            // no note sounding is dropped.
            if (route.count > 0) send(route.channel, PolyPressure, route.key, second);
            return;
        }
        case ControlChange: return controller(sourceIndex, first, second);
        case ProgramChange:
            source.program = first;
            for (int c = 0; c < MidiChannels; ++c) {
                OutputChannel& out = outputs[static_cast<std::size_t>(c)];
                if (c == DrumChannel || out.owner != sourceIndex || !out.busy()) continue;
                send(c, ProgramChange, first);
                out.program = first;
            }
            return;
        case ChannelPressure:
            source.pressure = first;
            for (int c = 0; c < MidiChannels; ++c) {
                OutputChannel& out = outputs[static_cast<std::size_t>(c)];
                if (c == DrumChannel || out.owner != sourceIndex || !out.busy()) continue;
                send(c, ChannelPressure, first);
                out.pressure = first;
            }
            return;
        case PitchBend:
            // The low seven bits come first, so data bytes 0 and 64 make 8192, the centre.
            source.bend = first | second << 7;
            return rebend(sourceIndex);
        default: return;
        }
    }

    void event(const WalkedEvent& walked) {
        tick = walked.event.tick;
        track = walked.track;
        const TrackEvent& event = walked.event;
        if (event.type == TrackEventType::Channel) return channelEvent(walked);
        if (event.cut) return;  // what a cut message leaves cannot be written whole
        // Written before resetAll runs, so that the ranges and bends it sends come after the reset
        // and are not wiped by it.
        writeEvent(tracks[track], tick, walked.bytes);
        MidiEvent tempoChange{};
        // Ticks of an SMPTE timebase have a fixed length, so tempo events are copied but do not
        // alter the times reported by noteCrowded.
        if (event.type == TrackEventType::Meta && event.status == MetaTempo && !smpte && keptEvent(event, tempoChange)) {
            changeTempo(tempo, tick, tempoChange.value);
        }
        if (isResetEvent(walked)) resetAll();
    }
};

// One output track for each source track, so that a track index from the walk serves for both.
std::vector<TrackWriting> emptyTracks(const MidiFile& file) { return std::vector<TrackWriting>(file.tracks.size()); }

void endTracks(const MidiFile& file, std::vector<TrackWriting>& tracks) {
    // Ending at the source's last tick keeps the silence after the last event, and so the track's
    // length.
    for (std::size_t t = 0; t < tracks.size(); ++t) endTrack(tracks[t], file.tracks[t].lastTick);
}

}  // namespace

BendRetuning retuneByBends(const MidiFile& file, const KeyPitches& pitches) {
    BendRetuning report;
    std::vector<TrackWriting> tracks = emptyTracks(file);
    for (const std::vector<std::uint16_t>& group : trackGroups(file)) {
        // A new Rotation for each group drops the channel state of the one before, while tracks
        // and report go on collecting.
        Rotation rotation{pitches, tracks, report, startTempoMap(file.timebase), file.timebase.smpte};
        EventWalk walk = startEventWalk(file, group);
        WalkedEvent walked;
        while (nextWalkedEvent(walk, walked)) rotation.event(walked);
    }
    endTracks(file, tracks);
    report.bytes = standardMidiFile(file.format, file.timebase, tracks);
    return report;
}

MtsRetuning retuneByMts(const MidiFile& file, const KeyPitches& pitches, std::string_view name) {
    MtsRetuning result;
    std::vector<std::vector<std::uint8_t>> messages{bulkTuningDump(name, pitches)};
    if (const std::optional<std::array<double, 12>> deviations = octaveDeviations(pitches)) {
        // A mask with one bit per channel and the drum channel's bit cleared: for index 9 that is
        // 0xFDFF.
        constexpr std::uint16_t EveryChannelButDrums = 0xFFFF & ~(1u << DrumChannel);
        messages.push_back(scaleOctaveTuning(*deviations, EveryChannelButDrums));
        result.scaleOctave = true;
    }
    for (const double cents : pitches) {
        const std::array<std::uint8_t, 3> frequency = mtsFrequency(cents);
        // In the MIDI Tuning Standard 7F 7F 7F means "no change", so such a key keeps the tuning
        // it had.
        if (frequency[0] == 0x7F && frequency[1] == 0x7F && frequency[2] == 0x7F) ++result.keysLeft;
    }
    const auto tune = [&messages](TrackWriting& track, std::uint64_t tick) {
        for (const std::vector<std::uint8_t>& message : messages) writeSysex(track, tick, message);
    };
    std::vector<TrackWriting> tracks = emptyTracks(file);
    for (const std::vector<std::uint16_t>& group : trackGroups(file)) {
        // A reset at tick 0 would undo tuning messages placed in front of it. This first walk
        // looks through the events of tick 0, and if it finds one the tuning is left to the loop
        // below.
        bool resetAtStart = false;  // then the messages follow it, not come first
        {
            EventWalk look = startEventWalk(file, group);
            WalkedEvent walked;
            while (nextWalkedEvent(look, walked) && walked.event.tick == 0) resetAtStart = resetAtStart || isResetEvent(walked);
        }
        // Goes in before any event is copied, so the tuning stands at the head of the group's
        // first track. The front exists because trackGroups returns no empty group.
        if (!resetAtStart) tune(tracks[group.front()], 0);
        // The look ahead has used up its walk, so copying starts again from the beginning.
        EventWalk walk = startEventWalk(file, group);
        WalkedEvent walked;
        while (nextWalkedEvent(walk, walked)) {
            if (walked.event.cut) continue;  // what a cut message leaves cannot be written whole
            writeEvent(tracks[walked.track], walked.event.tick, walked.bytes);
            // A reset puts the instrument back to its usual tuning, so the messages are repeated
            // right behind it, in the same track and at the same tick.
            if (isResetEvent(walked)) tune(tracks[walked.track], walked.event.tick);
        }
    }
    endTracks(file, tracks);
    result.bytes = standardMidiFile(file.format, file.timebase, tracks);
    return result;
}

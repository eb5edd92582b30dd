// Each take's notes placed at one gain for all, the note table, the intervals and the verdicts.
#include <algorithm>
#include <cmath>

#include "app/console.h"
#include "app/interval_report.h"
#include "app/run.h"
#include "app/run_diagnostics.h"
#include "synth/loudness.h"
#include "synth/peak_gain.h"

namespace {

const Settings& settingsOf(const Run& run) { return run.line.settings; }

double gainFactor(const Run& run, LoudestMoment& loudest) {
    const GainChoice& gain = settingsOf(run).gain;
    switch (gain.kind) {
    case GainChoice::Kind::Full: return 1.0;
    case GainChoice::Kind::Decibels: return std::pow(10.0, gain.decibels / 20.0);
    case GainChoice::Kind::Automatic:
        loudest = loudestMoment(run.reading.list, settingsOf(run).highSharp, run.sound.sampleRate, run.sound.tone);
        return automaticGain(loudest);
    case GainChoice::Kind::Peak: break;
    }
    return 1.0;
}

// The gain that brings the loudest take's loudest sample to the level: the smallest of theirs.
double peakFactor(Run& run) {
    const std::int64_t level = peakLevel(settingsOf(run).gain.decibels);
    double factor = MaxPeakGain;
    for (const Take& take : run.takes) {
        factor = std::min(factor, gainForPeak(take.tones, run.rendering, run.sound, run.seed, level));
    }
    return factor;
}

void sayGain(const Run& run, double factor, const LoudestMoment& loudest) {
    const GainChoice& gain = settingsOf(run).gain;
    if (gain.kind == GainChoice::Kind::Full) return;
    const double decibels = factor == 1.0 ? 0.0 : 20.0 * std::log10(factor);
    if (gain.kind == GainChoice::Kind::Decibels) {
        // A factor too small to hold is 0, whose logarithm says nothing of what was asked.
        diagnose("gain %+.2f dB", factor == 0.0 ? gain.decibels : decibels);
        return;
    }
    if (gain.kind == GainChoice::Kind::Peak) return;  // said once the loudest sample is known
    diagnose("gain %+.2f dB (--gain=auto: at most %.2f notes at full amplitude can meet at one sample, in the %s channel)",
             decibels, loudest.amplitudes, loudest.channel == 0 ? "left" : "right");
}

// Under equal-loudness voicing, how far the quietest sounding note of the first take lies below its
// loudest.
void sayVoicing(const Run& run) {
    if (settingsOf(run).voicing != Voicing::EqualLoudness) return;
    double quietest = 0.0;
    double loudest = 0.0;
    for (const PlacedTone& tone : run.takes.front().tones) {
        if (!(tone.frequency > 0.0) || !std::isfinite(tone.frequency) || tone.partials == 0) continue;
        quietest = quietest == 0.0 ? tone.amplitude : std::min(quietest, tone.amplitude);
        loudest = std::max(loudest, tone.amplitude);
    }
    const double range = loudest > 0.0 && quietest < loudest ? 20.0 * std::log10(quietest / loudest) : 0.0;
    diagnose("voicing equal-loudness: by A-weighting, the notes from %+.2f dB to +0.00 dB", range);
}

void placeEveryTake(Run& run, double factor) {
    run.sound.gain = factor;
    for (Take& take : run.takes) {
        take.tones = placeTones(run.reading.list, pitchRulesOf(take.settings), run.rendering.size.samples, run.sound);
    }
}

// A million notes take 20 MB that the rendering can use: only the intervals' file reads them after
// this, and the placed notes hold all the rendering needs.
void letGoOfNotes(Run& run) {
    if (writesIntervalFile(settingsOf(run))) return;
    std::vector<NoteEvent>().swap(run.reading.list.notes);
    std::vector<NoteVoicing>().swap(run.reading.list.voicing);
    std::vector<std::uint32_t>().swap(run.reading.trace.noteLines);
}

// Every take's intervals where they are asked for: the table on standard output unless a file
// takes them, and the verdict, with --intervals or --compare.
void reportIntervals(const Run& run) {
    const Settings& settings = settingsOf(run);
    if (settings.quiet || (!settings.intervals && settings.compared.empty())) return;
    const bool table = settings.intervals && settings.intervalsPath.empty();
    for (const Take& take : run.takes) {
        const char* name = temperamentName(take.settings);
        if (table) PrintIntervalHeading(name);
        VerdictSums sums{};
        readIntervals(run.reading.list, take.tones, [&](const SpanReading& span) {
            addToVerdict(sums, span);
            if (table) PrintIntervalSpans(run.reading.list, take.tones, std::span(&span, 1));
        });
        PrintVerdict(name, verdictOf(sums), settings.tone);
    }
}

}  // namespace

std::vector<std::string> pitchWarnings(const Run& run) {
    std::vector<std::string> warnings;
    for (const Take& take : run.takes) {
        const std::vector<NoteEvent>& notes = run.reading.list.notes;
        for (std::string warning : {describeFolding(take.tones, run.reading.trace, run.sound.sampleRate),
                                    describeSilentNotes(take.tones, notes, run.reading.trace),
                                    describeUnmappedNotes(take.tones, notes, run.reading.trace)}) {
            if (warning.empty() || std::find(warnings.begin(), warnings.end(), warning) != warnings.end()) continue;
            warnings.push_back(std::move(warning));
        }
    }
    return warnings;
}

Outcome placeNotes(Run& run) {
    LoudestMoment loudest;
    const double factor = gainFactor(run, loudest);
    placeEveryTake(run, factor);
    if (!settingsOf(run).quiet) {
        PrintNoteTableHeader();
        const Take& first = run.takes.front();
        for (std::size_t i = 0; i < first.tones.size(); ++i) PrintNoteLine(run.reading.list.notes[i], first.tones[i]);
    }
    reportIntervals(run);
    sayGain(run, factor, loudest);
    sayVoicing(run);
    run.pitchWarnings = pitchWarnings(run);
    if (settingsOf(run).strict && !run.pitchWarnings.empty()) {
        for (const std::string& warning : run.pitchWarnings) diagnose("%s", warning.c_str());
        return RunFailure::RefusedByStrict;
    }
    if (settingsOf(run).gain.kind == GainChoice::Kind::Peak) placeEveryTake(run, peakFactor(run));
    letGoOfNotes(run);
    return std::nullopt;
}

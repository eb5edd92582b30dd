// The options in whole runs: the output file, standard input, quiet and strict runs, the seed,
// the gain and the note capacity.
#include <algorithm>
#include <cstdlib>
#include <regex>

#include "reference_renderer.h"
#include "run_support.h"

namespace fs = std::filesystem;

namespace {

using Files = std::vector<std::string>;

const std::string Chord = "0 60 2000\n0 64 2000\n0 67 2000\n0 72 2000\n0 76 2000\n0 79 2000\n";

// The samples of a WAV file the program wrote: a 44-byte header, then 16-bit samples.
std::vector<std::int16_t> samplesOf(const std::string& wav) {
    std::vector<std::int16_t> samples;
    for (std::size_t at = 44; at + 1 < wav.size(); at += 2) samples.push_back(sampleAt(wav, at));
    return samples;
}

int peakOf(const std::vector<std::int16_t>& samples) {
    int peak = 0;
    for (const std::int16_t s : samples) peak = std::max(peak, std::abs(static_cast<int>(s)));
    return peak;
}

// The gain a run reports on standard error, in dB.
std::string reportedGain(const std::string& err) {
    std::smatch found;
    return std::regex_search(err, found, std::regex("gain ([-+][0-9.]+) dB")) ? found[1].str() : "";
}

class OptionRuns : public ProgramRun {
protected:
    std::string wav(const std::string& name) const { return readFileBytes(dir / name); }
};

TEST_F(OptionRuns, OutputFileIsNamedByTheUser) {
    writeFile("notes.txt", "0 69 100\n");
    fs::create_directory(dir / "renders");
    const RunResult r = run({"J", "-o", "renders/a4.wav", "notes.txt"});
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.out.find("WAV file written successfully:\n\n    renders/a4.wav\n"), std::string::npos) << r.out;
    EXPECT_EQ(filesHere(), (Files{"notes.txt", "renders"}));
    EXPECT_EQ(wav("renders/a4.wav").size(), 44u + 800u);

    const RunResult missing = run({"--output=nowhere/a4.wav", "notes.txt"});
    EXPECT_EQ(missing.status, 1);
    EXPECT_NE(missing.out.find("Could not open the file for writing.\n"), std::string::npos);
    EXPECT_EQ(missing.err, "velkaresonyth: cannot open \"nowhere/a4.wav\" for writing: No such file or directory\n");
}

// A name the user gives: a device is written in place, a link is followed and kept, and the note
// list itself, by any name, is refused before anything is written.
TEST_F(OptionRuns, OutputFilesTheUserNamesFollowTheirKind) {
    writeFile("notes.txt", "0 69 100\n");
    EXPECT_EQ(run({"-o", "/proc/self/fd/2", "-q", "notes.txt"}).err.substr(0, 4), "RIFF") << "written in place";
    fs::create_directory(dir / "renders");
    fs::create_symlink("renders/take.wav", dir / "latest.wav");
    ASSERT_EQ(run({"-o", "latest.wav", "notes.txt"}).status, 0);
    EXPECT_TRUE(fs::is_symlink(dir / "latest.wav"));
    EXPECT_EQ(wav("renders/take.wav").size(), 44u + 800u);
    fs::create_symlink("notes.txt", dir / "alias.txt");
    for (const char* name : {"notes.txt", "./notes.txt", "alias.txt"}) {
        SCOPED_TRACE(name);
        const RunResult r = run({"-o", name, "notes.txt"});
        EXPECT_EQ(r.status, 1);
        EXPECT_NE(r.out.find("Could not open the file for writing.\n"), std::string::npos);
        EXPECT_EQ(r.err, std::string("velkaresonyth: cannot write \"") + name + "\": it is the note list \"notes.txt\"\n");
        EXPECT_EQ(readFileBytes(dir / "notes.txt"), "0 69 100\n");
    }
    EXPECT_EQ(filesHere(), (Files{"alias.txt", "latest.wav", "notes.txt", "renders"}));
}

TEST_F(OptionRuns, StandardInputNeedsAnOutputName) {
    const RunResult piped = runShell("printf '0 69 100\\n' | \"$BIN\" -o piped.wav -");
    EXPECT_EQ(piped.status, 0);
    EXPECT_EQ(wav("piped.wav").size(), 44u + 800u);
    const RunResult unnamed = runShell("printf '0 69 100\\n' | \"$BIN\" W -");
    EXPECT_EQ(unnamed.status, 1);
    EXPECT_EQ(unnamed.out, "");
    EXPECT_EQ(unnamed.err, "velkaresonyth: the note list \"-\" is read from standard input, so the WAV file needs a "
                           "name: give -o FILE\n");
    EXPECT_EQ(filesHere(), Files{"piped.wav"});
}

TEST_F(OptionRuns, MisspeltOptionEndsTheRunBeforeAnything) {
    writeFile("notes.txt", "0 69 100\n");
    const RunResult r = run({"--gian=auto", "notes.txt"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "velkaresonyth: unknown option \"--gian\" (see --help)\n");
    EXPECT_EQ(filesHere(), Files{"notes.txt"});
}

TEST_F(OptionRuns, QuietRunsShowNoReport) {
    writeFile("notes.txt", "0 60 500\n0 64 500\n0 67 500\n0 72 500\nend\n");
    const RunResult r = run({"-q", "Werckmeister", "notes.txt"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.err.find("\"Werckmeister\" sets nothing"), std::string::npos);
    EXPECT_NE(r.err.find("reading stopped at \"end\""), std::string::npos);
    EXPECT_NE(r.err.find("samples clipped"), std::string::npos);
    EXPECT_EQ(filesHere(), (Files{"notes.txt", "notes_Equal-Temperament.wav"}));
    const RunResult failed = run({"--quiet", "missing.txt"});
    EXPECT_EQ(failed.status, 1);
    EXPECT_EQ(failed.out, "");
    EXPECT_EQ(failed.err, "velkaresonyth: cannot open \"missing.txt\" for reading: No such file or directory\n");
}

// Each warning ends a strict run with its own line and nothing written; a clean run is written.
TEST_F(OptionRuns, StrictRunsWriteNothingAfterAWarning) {
    struct Case {
        const char* name;
        std::vector<std::string> words;
        std::string notes;
        const char* warning;
    };
    const Case cases[] = {
        {"a word not in its form", {"Bach"}, "0 69 100\n", "\"Bach\" was read as the key B"},
        {"text where the reading stopped", {}, "0 69 100\nend\n", "reading stopped at \"end\""},
        {"notes past the capacity", {"--max-notes=2"}, "0 69 100\n1 70 100\n2 71 100\n", "this note list holds 3 notes, at most 2 are read"},
        {"a note above half the sample rate", {}, "0 69 100\n0 110 100\n", "above 2000 Hz, half the sample rate"},
        {"clipped samples", {}, Chord, "samples clipped"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        writeFile("notes.txt", c.notes);
        std::vector<std::string> words = c.words;
        words.insert(words.begin(), "--strict");
        words.push_back("notes.txt");
        const RunResult r = run(words);
        EXPECT_EQ(r.status, 1);
        EXPECT_NE(r.err.find(c.warning), std::string::npos) << r.err;
        EXPECT_NE(r.err.find("velkaresonyth: --strict: the warning above ends the run, and nothing is written\n"),
                  std::string::npos) << r.err;
        EXPECT_NE(r.out.find("Nothing was written: --strict ends the run at a warning.\n"), std::string::npos) << r.out;
        EXPECT_EQ(filesHere(), Files{"notes.txt"}) << "no file, no temporary";
    }
    writeFile("notes.txt", "0 69 100\n");
    const RunResult clean = run({"--strict", "notes.txt"});
    EXPECT_EQ(clean.status, 0);
    EXPECT_EQ(clean.err, "");
    EXPECT_EQ(filesHere(), (Files{"notes.txt", "notes_Equal-Temperament.wav"}));
}

TEST_F(OptionRuns, TheSeedMakesRunsRepeat) {
    writeFile("notes.txt", "0 60 300\n100 -67 300\n");
    std::vector<std::string> bytes;
    for (const char* seed : {"--seed=7", "--seed=7", "--seed=8"}) {
        ASSERT_EQ(run({seed, "notes.txt"}).status, 0);
        bytes.push_back(wav("notes_Equal-Temperament.wav"));
    }
    EXPECT_TRUE(bytes[0] == bytes[1]);
    EXPECT_FALSE(bytes[0] == bytes[2]) << "the floor follows the seed";
}

// Six voices at full strength pass the 16-bit range; scaled by --gain=auto none is clipped, the
// chord stays loud, and every temperament gets the same factor.
TEST_F(OptionRuns, AutomaticGainKeepsAChordFromClipping) {
    writeFile("chord.txt", Chord);
    const RunResult full = run({"--seed=1", "chord.txt"});
    EXPECT_NE(full.err.find("samples clipped"), std::string::npos) << full.err;
    std::vector<std::string> gains;
    for (const char* temperament : {"J", "M", "W"}) {
        SCOPED_TRACE(temperament);
        const RunResult r = run({"--seed=1", "--gain=auto", "-o", "chord.wav", temperament, "chord.txt"});
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.err.find("samples clipped"), std::string::npos) << r.err;
        gains.push_back(reportedGain(r.err));
        const std::vector<std::int16_t> samples = samplesOf(wav("chord.wav"));
        EXPECT_GE(peakOf(samples), 16384) << "at least half of full scale";
        EXPECT_LT(peakOf(samples), 32767);
    }
    EXPECT_NE(gains[0], "");
    EXPECT_EQ(gains[0], gains[1]);
    EXPECT_EQ(gains[0], gains[2]);
}

// An organ or harpsichord note sounds on for its release after its written end, so the file grows
// by the release: 20 ms and 30 ms. The sine ends where it is written.
TEST_F(OptionRuns, TonesOfPartialsSoundOnAfterTheirWrittenEnd) {
    writeFile("notes.txt", "0 69 500\n");
    struct Case {
        const char* tone;
        int rate;
        std::size_t releaseSamples;
    };
    for (const Case& c : {Case{"sine", 4000, 0}, Case{"organ", 4000, 80}, Case{"harpsichord", 4000, 120},
                          Case{"organ", 44100, 882}, Case{"harpsichord", 44100, 1323}}) {
        SCOPED_TRACE(std::string(c.tone) + " at " + std::to_string(c.rate));
        const RunResult r = run({"--seed=2", "--tone=" + std::string(c.tone), "--rate=" + std::to_string(c.rate),
                                 "-o", "out.wav", "notes.txt"});
        EXPECT_EQ(r.status, 0);
        const std::vector<std::int16_t> samples = samplesOf(wav("out.wav"));
        const std::size_t written = static_cast<std::size_t>(c.rate) / 2;
        ASSERT_EQ(samples.size(), written + c.releaseSamples);
        if (c.releaseSamples == 0) continue;
        const auto after = samples.begin() + static_cast<std::ptrdiff_t>(written);
        const std::vector<std::int16_t> early(after, after + static_cast<std::ptrdiff_t>(c.releaseSamples / 4));
        const std::vector<std::int16_t> last(samples.end() - static_cast<std::ptrdiff_t>(c.releaseSamples / 10), samples.end());
        EXPECT_GT(peakOf(early), 2000) << "still sounding after the written end";
        EXPECT_LT(peakOf(last), 1000) << "almost gone at the end of the release";
    }
}

// Legato chords of partials, whose releases meet the next chord's rise: scaled by --gain=auto none
// clips, and the chords stay loud.
TEST_F(OptionRuns, AutomaticGainCountsTheReleasesOfTonesOfPartials) {
    writeFile("chords.txt", Chord + "2000 62 2000\n2000 65 2000\n2000 69 2000\n2000 74 2000\n2000 77 2000\n"
                                    "2000 81 2000\n");
    // Six voices falling as six rise: 6 × (1 + 41 / 80) for the organ, 6 × (1 + 117 / 120) for the
    // harpsichord, at the sample where the new chord is full.
    for (const auto& [tone, loudest] : {std::pair{"--tone=organ", "9.07"}, std::pair{"--tone=harpsichord", "11.85"}}) {
        SCOPED_TRACE(tone);
        const RunResult r = run({"--seed=1", "--gain=auto", tone, "-o", "chords.wav", "chords.txt"});
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.err.find("samples clipped"), std::string::npos) << r.err;
        EXPECT_NE(r.err.find(std::string("at most ") + loudest + " notes at full amplitude can meet at one sample"),
                  std::string::npos) << r.err;
        EXPECT_GE(peakOf(samplesOf(wav("chords.wav"))), 4096) << "at least an eighth of full scale";
    }
}

// --gain=peak brings the loudest sample to its level with the voiced amplitudes too: the notes
// the voicing leaves quieter are measured as they sound.
TEST_F(OptionRuns, PeakGainWithEqualLoudnessVoicing) {
    writeFile("chorale.txt", readFileBytes(std::filesystem::path(VELKARESONYTH_SOURCE_DIR) / "examples/chorale.txt"));
    for (const char* tone : {"--tone=organ", "--tone=harpsichord"}) {
        SCOPED_TRACE(tone);
        const RunResult r = run({"--seed=4", "--gain=peak", "--voicing=equal-loudness", tone, "--rate=22050", "-o",
                                 "voiced.wav", "chorale.txt"});
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_NE(r.err.find("voicing equal-loudness: by A-weighting, the notes from -"), std::string::npos) << r.err;
        EXPECT_EQ(peakOf(samplesOf(wav("voiced.wav"))), 29203) << "-1 dBFS";
    }
}

// Short notes whose release begins inside their attack reach nearly twice their amplitude.
TEST_F(OptionRuns, AutomaticGainCountsShortNotesTwice) {
    writeFile("short.txt", "0 69 25\n0 69 25\n0 69 25\n");
    EXPECT_NE(run({"--seed=1", "short.txt"}).err.find("samples clipped"), std::string::npos);
    const RunResult r = run({"--seed=1", "--gain=auto", "short.txt"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err.find("samples clipped"), std::string::npos) << r.err;
    EXPECT_LT(std::stod(reportedGain(r.err)), 0.0);
}

TEST_F(OptionRuns, GainLeavesAPieceThatCannotClipAsItIs) {
    writeFile("duet.txt", "0 60 1000\n500 64 1000\n");
    ASSERT_EQ(run({"--seed=3", "-o", "plain.wav", "duet.txt"}).status, 0);
    const RunResult automatic = run({"--seed=3", "--gain=auto", "-o", "auto.wav", "duet.txt"});
    EXPECT_EQ(reportedGain(automatic.err), "+0.00");
    EXPECT_TRUE(wav("plain.wav") == wav("auto.wav"));
    const RunResult quieter = run({"--seed=3", "--gain=-6.0206", "-o", "half.wav", "duet.txt"});
    EXPECT_EQ(reportedGain(quieter.err), "-6.02");
    const int fullPeak = peakOf(samplesOf(wav("plain.wav")));
    const int halfPeak = peakOf(samplesOf(wav("half.wav")));
    EXPECT_NEAR(halfPeak, fullPeak / 2, 3);
}

// 3000 notes, one after another: all of them sound when the capacity allows them.
TEST_F(OptionRuns, MaxNotesReadsLongerPieces) {
    std::string notes;
    for (int i = 0; i < 3000; ++i) notes += std::to_string(i * 10) + " 69 10\n";
    writeFile("long.txt", notes);
    const RunResult capped = run({"--seed=1", "long.txt"});
    EXPECT_NE(capped.err.find("this note list holds 3000 notes, at most 1024 are read; --max-notes=3000 reads them all"),
              std::string::npos) << capped.err;
    const RunResult whole = run({"--seed=1", "--max-notes=3000", "long.txt"});
    EXPECT_EQ(whole.status, 0);
    EXPECT_EQ(whole.err, "");
    const std::vector<std::int16_t> samples = samplesOf(wav("long_Equal-Temperament.wav"));
    ASSERT_EQ(samples.size(), 3000u * 40u);
    const std::vector<std::int16_t> lastNote(samples.end() - 40, samples.end());
    EXPECT_GT(peakOf(lastNote), 3000) << "the last note sounds";
}

// Any whole number of samples per second from 4000 to 96000: the file is the reference's byte for
// byte, at rates that are no multiple of 1000 (notes of a millisecond end to end there), of 16
// (the hum's period no whole number of samples), and a prime; the ends of the range included.
TEST_F(OptionRuns, AnyWholeRateInTheRange) {
    writeFile("notes.txt", "0 60 1\n1 -64 1\n2 67 3\n5 -72 150\n20 100 80\n");
    const std::array<float, 12> equal{};
    std::vector<ReferenceNote> notes;
    for (const auto& [onset, note, duration, channel] :
         {std::tuple{0u, 60.0f, 1u, 0}, {1u, 64.0f, 1u, 1}, {2u, 67.0f, 3u, 0}, {5u, 72.0f, 150u, 1}, {20u, 100.0f, 80u, 0}}) {
        notes.push_back({onset, duration, referenceFrequency(note, equal, 0.0f, 440.0f), channel});
    }
    for (const int rate : {4000, 4001, 7919, 44099, 95999, 96000}) {
        SCOPED_TRACE(rate);
        const RunResult r = run({"--seed=11", "--rate=" + std::to_string(rate), "-o", "out.wav", "notes.txt"});
        EXPECT_EQ(r.status, 0);
        char sampling[32];
        std::snprintf(sampling, sizeof sampling, " Sampling %7d Hz\n", rate);
        EXPECT_NE(r.out.find(sampling), std::string::npos) << r.out;
        const std::uint64_t samples = 155ull * static_cast<std::uint64_t>(rate) / 1000;
        const ReferenceSound sound{rate, ReferenceTone::Sine};
        EXPECT_TRUE(wav("out.wav") == referenceWavBytes(referenceChannels(notes, 2, samples, 11, nullptr, sound), rate));
    }
    for (const char* refused : {"3999", "96001", "44100.0", "0x1000", "+8000", ""}) {
        SCOPED_TRACE(refused);
        const RunResult r = run({std::string("--rate=") + refused, "notes.txt"});
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, "velkaresonyth: --rate \"" + std::string(refused) +
                             "\": not a whole number of samples per second from 4000 to 96000\n");
    }
}

TEST_F(OptionRuns, EveryNoteInCentsIgnoresTheTuningWords) {
    writeFile("cents.txt", "0 6000 100\n100 6400 100\n");
    const RunResult r = run({"W", "Eb", "415", "cents.txt"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "velkaresonyth: every note is given in cents, which neither the temperament, the key nor the "
                     "octave stretch changes: \"W\", \"Eb\" change nothing\n");
    EXPECT_EQ(filesHere(), (Files{"cents.txt", "cents_WerckmeisterIII(1691).wav"}));
}

}  // namespace

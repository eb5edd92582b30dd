// The gain that brings a piece's own loudest sample to a level: the piece rendered once at the
// largest gain, its loudest samples kept, and the gain found on those samples alone.
#include <algorithm>
#include <cmath>
#include <queue>

#include "synth/peak_gain.h"

#include "synth/floor.h"
#include "synth/partials.h"
#include "synth/placed_tones.h"

namespace {

// Samples kept from the measuring pass: the loudest of the piece, by the size of their sums.
constexpr std::size_t KeptSamples = 16384;
// Kept samples this close in one channel are summed again as one stretch: a tone of partials is
// summed from the restart before its first sample.
constexpr std::uint64_t StretchGap = RestartSamples / 2;
constexpr int Halvings = 48;

struct Kept {
    std::int64_t size;  // |sum| at the measuring gain
    std::size_t channel;
    std::uint64_t k;
    std::int64_t sum;
    std::int64_t floor = 0;  // the floor's part of the sum, the same at every gain
};

struct Smaller {
    bool operator()(const Kept& a, const Kept& b) const { return a.size > b.size; }
};

// The loudest samples seen, and the size of the loudest one left out.
struct Loudest {
    std::priority_queue<Kept, std::vector<Kept>, Smaller> kept;
    std::int64_t leftOut = LargestFloor;  // blocks of the floor alone are never seen

    void see(std::size_t channel, std::uint64_t first, std::span<const std::int64_t> sums) {
        for (std::size_t j = 0; j < sums.size(); ++j) {
            const std::int64_t size = sums[j] < 0 ? -sums[j] : sums[j];
            if (kept.size() == KeptSamples && size <= kept.top().size) {
                leftOut = std::max(leftOut, size);
                continue;
            }
            kept.push({size, channel, first + j, sums[j]});
            if (kept.size() <= KeptSamples) continue;
            leftOut = std::max(leftOut, kept.top().size);
            kept.pop();
        }
    }
};

// Kept samples of one channel close together, with every tone that sounds in their stretch.
struct Stretch {
    std::size_t channel;
    std::uint64_t first;
    std::uint64_t last;
    std::vector<std::size_t> samples;  // of the kept ones
    std::vector<const PlacedTone*> tones;
};

// The kept samples are in order of channel and sample.
std::vector<Stretch> stretchesOf(const std::vector<Kept>& kept, std::span<const PlacedTone> tones) {
    std::vector<Stretch> stretches;
    for (std::size_t i = 0; i < kept.size(); ++i) {
        const Kept& sample = kept[i];
        if (stretches.empty() || stretches.back().channel != sample.channel || sample.k > stretches.back().last + StretchGap) {
            stretches.push_back({sample.channel, sample.k, sample.k, {}, {}});
        }
        stretches.back().last = sample.k;
        stretches.back().samples.push_back(i);
    }
    for (Stretch& stretch : stretches) {
        for (const PlacedTone& tone : tones) {
            if (tone.channel == stretch.channel && tone.offset <= stretch.last && soundingEnd(tone) > stretch.first) {
                stretch.tones.push_back(&tone);
            }
        }
    }
    return stretches;
}

// The notes' part of every sample of the stretch with each tone at the gain on its amplitude
// (placed at a gain of 1), as the renderer sums them.
std::vector<std::int64_t> notesAt(const Stretch& stretch, double gain) {
    std::vector<std::int64_t> sums(stretch.last - stretch.first + 1, 0);
    for (const PlacedTone* placed : stretch.tones) {
        PlacedTone tone = *placed;
        tone.amplitude = placed->amplitude * gain;
        addToneToBlock(std::span<std::int64_t>(sums), stretch.first, tone);
    }
    return sums;
}

std::int64_t loudestAt(const std::vector<Stretch>& stretches, const std::vector<Kept>& kept, double gain) {
    std::int64_t loudest = 0;
    for (const Stretch& stretch : stretches) {
        const std::vector<std::int64_t> notes = notesAt(stretch, gain);
        for (const std::size_t i : stretch.samples) {
            const std::int64_t sum = kept[i].floor + notes[kept[i].k - stretch.first];
            loudest = std::max(loudest, sum < 0 ? -sum : sum);
        }
    }
    return loudest;
}

// What the kept samples hold besides the notes: the floor, the same at every gain.
void takeFloors(const std::vector<Stretch>& stretches, std::vector<Kept>& kept) {
    for (const Stretch& stretch : stretches) {
        const std::vector<std::int64_t> notes = notesAt(stretch, MaxPeakGain);
        for (const std::size_t i : stretch.samples) kept[i].floor = kept[i].sum - notes[kept[i].k - stretch.first];
    }
}

// Every sample left out was at most leftOut at the measuring gain. At r times that gain each of
// its at most twice m truncated contributions moves by less than 1 + r from r times its share,
// and the floor's part, at most 3, stays: its size stays within this bound.
double leftOutBound(std::int64_t leftOut, double r, std::size_t m) {
    return r * static_cast<double>(leftOut) + LargestFloor * (1.0 - r) + 2.0 * static_cast<double>(m) * (1.0 + r) + 1.0;
}

// The kept samples that can still be the loudest once the gain brings the loudest one to the
// level, in order of channel and sample; those left out raise loudest.leftOut. At r times the
// measuring gain no sample moves by more than the bound's own part B from r times its size, so
// one more than 2B / r below the loudest stays below it; twice that is left for the gains tried.
std::vector<Kept> loudestKept(Loudest& loudest, std::int64_t level, std::size_t m) {
    std::vector<Kept> kept;
    for (; !loudest.kept.empty(); loudest.kept.pop()) kept.push_back(loudest.kept.top());
    std::int64_t largest = 0;
    for (const Kept& sample : kept) largest = std::max(largest, sample.size);
    if (largest > 0) {
        const double r = std::min(1.0, static_cast<double>(level) / static_cast<double>(largest));
        const double margin = 4.0 * (leftOutBound(0, r, m) / r);
        std::erase_if(kept, [&](const Kept& sample) {
            const bool far = static_cast<double>(largest - sample.size) > margin;
            if (far) loudest.leftOut = std::max(loudest.leftOut, sample.size);
            return far;
        });
    }
    std::sort(kept.begin(), kept.end(),
              [](const Kept& a, const Kept& b) { return a.channel != b.channel ? a.channel < b.channel : a.k < b.k; });
    return kept;
}

std::size_t mostTonesAtOnce(std::span<const PlacedTone> tones) {
    std::size_t most = 0;
    for (std::size_t channel = 0; channel < 2; ++channel) {
        std::vector<ToneIndex> byOffset;
        for (std::size_t i = 0; i < tones.size(); ++i) {
            if (tones[i].channel == channel && tones[i].n > 0) byOffset.push_back(static_cast<ToneIndex>(i));
        }
        std::stable_sort(byOffset.begin(), byOffset.end(),
                         [tones](ToneIndex a, ToneIndex b) { return tones[a].offset < tones[b].offset; });
        most = std::max(most, mostAtOnce(tones, byOffset));
    }
    return most;
}

}  // namespace

double gainForPeak(std::span<const PlacedTone> placed, Rendering& rendering, const SoundSettings& sound, unsigned seed,
                   std::int64_t level) {
    // Each tone's amplitude, as the voicing weighs it, at the largest gain.
    std::vector<PlacedTone> tones(placed.begin(), placed.end());
    for (PlacedTone& tone : tones) tone.amplitude *= MaxPeakGain;
    Loudest loudest;
    const BlockSums see = [&loudest](std::size_t channel, std::uint64_t first, std::span<const std::int64_t> sums) {
        loudest.see(channel, first, sums);
    };
    NoiseStream noise = seedNoiseDraws(seed);
    renderPiece(rendering, tones, sound, noise, [](std::uint64_t, std::size_t, const std::int16_t* const*) { return true; },
                &see);
    const std::size_t m = mostTonesAtOnce(tones);
    std::vector<Kept> kept = loudestKept(loudest, level, m);
    const std::vector<Stretch> stretches = stretchesOf(kept, placed);
    takeFloors(stretches, kept);
    // Where the bound on the samples left out cannot hold even for silent notes, the kept ones decide.
    const bool bounded = leftOutBound(loudest.leftOut, 0.0, m) <= static_cast<double>(level);
    std::int64_t loudestAtGain = 0;
    const auto fits = [&](double gain) {
        loudestAtGain = loudestAt(stretches, kept, gain);
        const bool leftOutFit = !bounded || leftOutBound(loudest.leftOut, gain / MaxPeakGain, m) <= static_cast<double>(level);
        return loudestAtGain <= level && leftOutFit;
    };
    if (kept.empty() || fits(MaxPeakGain)) return MaxPeakGain;
    // The gain in proportion to the loudest sample is near the one sought; steps of a few units of
    // the level away from it, doubling, bracket that one, and halving the bracket finds it.
    std::int64_t largest = 0;
    for (const Kept& sample : kept) largest = std::max(largest, sample.size);
    const double start = MaxPeakGain * static_cast<double>(level) / static_cast<double>(largest);
    double fitting = 0.0;
    double too = MaxPeakGain;
    std::int64_t fittingLoudest = 0;
    const auto tryGain = [&](double gain) {
        if (!fits(gain)) {
            too = gain;
            return false;
        }
        fitting = gain;
        fittingLoudest = loudestAtGain;
        return true;
    };
    const bool upward = tryGain(start);
    for (double step = 4.0 * start / static_cast<double>(level); fittingLoudest != level; step *= 2.0) {
        const double at = upward ? fitting + step : too - step;
        if (!(at > fitting && at < too) || tryGain(at) != upward) break;
    }
    for (int i = 0; i < Halvings && fittingLoudest != level; ++i) tryGain((fitting + too) / 2.0);
    return fitting;
}

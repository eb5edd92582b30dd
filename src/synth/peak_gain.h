// The gain found from a piece's own loudest sample.
#pragma once

#include <cstdint>
#include <span>

#include "synth/placement.h"
#include "synth/render.h"

// The largest gain, at most MaxPeakGain, at which no sample of the piece, floor included, passes
// level, the noise seeded as for the rendering that follows; the tones are placed at a gain of 1. The piece is rendered once at
// MaxPeakGain, without saturation; the gain is found on its loudest samples, with a bound on the
// others.
double gainForPeak(std::span<const PlacedTone> tones, Rendering& rendering, const SoundSettings& sound, unsigned seed,
                   std::int64_t level);

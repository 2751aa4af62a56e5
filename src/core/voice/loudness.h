#pragma once

#include <span>
#include <vector>

namespace yd::voice {

// Every narration file, machine voice or teacher's, is brought to one integrated loudness, as
// the listener hears it: the mono files play on both speakers, so they are measured as dual
// mono (ITU-R BS.1770 / EBU R128, by libebur128). -16 LUFS is the level of spoken programmes
// on computers and phones: loud enough for a classroom speaker at a middle volume setting, with
// room left under a true peak of -1 dBTP, which keeps the mp3 encoder's overshoot from
// clipping. (EBU R128's -23 LUFS for broadcast would leave a voice too quiet on a small
// speaker.)
inline constexpr double kTargetLufs = -16.0;
inline constexpr double kTruePeakCeilingDbtp = -1.0;
// Below this a recording holds no voice worth bringing up.
inline constexpr double kSilentLufs = -60.0;

struct Loudness
{
    double lufs = -1000; // integrated, as heard (dual mono)
    double truePeakDbtp = -1000;
    double samplePeak = 0; // largest |sample|, linear
};

// Measures mono sound. A sound too short or too quiet to measure comes out at -1000 LUFS.
Loudness measureLoudness(std::span<const float> mono, int rate);

// Mono sound brought to the target loudness with its true peak at or below the ceiling less
// `headroomDb`: one gain for the whole, and where a peak would still pass the ceiling a smooth
// gain reduction a few milliseconds either side of it, so that nothing is clipped. Empty when
// the sound is silent (below kSilentLufs).
std::vector<float> normalizeLoudness(std::span<const float> mono, int rate, double headroomDb = 0);

} // namespace yd::voice

#pragma once

#include "core/reader/practice_devices.h"

#include <vector>

namespace yd::test {

// A teacher reading into the microphone, as far as the studio can tell: syllables of a voice at
// `hz` rising and falling four times a second, with a quiet room's hiss (−70 dBFS) before,
// between and after them. Mono samples at `rate`.
struct SpokenTake
{
    double leadSeconds = 0.4;
    double voiceSeconds = 2.0;
    double tailSeconds = 1.6;
    double peak = 0.5; // of the voice
    double hz = 300;
    double offset = 0; // a DC offset, as cheap microphones have
};
std::vector<float> spokenTake(const SpokenTake& take, int rate = 48000);

// Mono samples as the microphone hands them over: 16-bit PCM.
PracticeTake practiceTakeOf(const std::vector<float>& mono, int rate = 48000);

// The first sample at or above `level`, in milliseconds from the start; -1 when none is.
double firstSoundMs(const std::vector<float>& mono, int rate, float level);

} // namespace yd::test

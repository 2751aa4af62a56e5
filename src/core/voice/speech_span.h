#pragma once

#include <QtGlobal>

#include <span>
#include <vector>

namespace yd::voice {

// Where a voice is in a recording, told by loudness over short windows against the recording's
// own background. A classroom is never silent: the floor is the quietest window heard, and a
// window counts as voice once it stands 10 dB above it, and never below −45 dBFS. The floor is
// taken no higher than −40 dBFS, so a recording without a quiet moment (a steady tone, a hum)
// is judged against that rather than against itself.
inline constexpr int kSpeechWindowMs = 20;
inline constexpr double kMinSpeechRms = 0.0056;  // −45 dBFS
inline constexpr double kHighestFloorRms = 0.01; // −40 dBFS
inline constexpr double kSpeechOverFloor = 3.16; // 10 dB

// The window RMS a voice must reach over a background of `floorRms`.
double speechThreshold(double floorRms);

struct SpeechSpan
{
    double floorRms = 0;
    double thresholdRms = kMinSpeechRms;
    std::vector<double> windowRms; // every kSpeechWindowMs window, in order
    // The samples from the first window of voice to the end of the last; both -1 when none.
    qsizetype first = -1;
    qsizetype end = -1;

    bool heard() const { return first >= 0; }
};

SpeechSpan findSpeech(std::span<const float> mono, int rate);

// The same judgement as a recording comes in, one window's RMS at a time: whether this window
// is voice, against the quietest window so far.
class SpeechGate
{
public:
    bool isSpeech(double windowRms);
    double floorRms() const { return m_floor; }

private:
    double m_floor = kHighestFloorRms;
};

} // namespace yd::voice

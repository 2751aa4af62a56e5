#pragma once

#include <QList>
#include <QString>

#include <span>

namespace yd::voice {

// What can be wrong with a teacher's take before it becomes the model reading of a pair.
enum class TakeProblem
{
    NoSpeech, // nothing above the room's own sound
    Noise,    // sound throughout, without the rise and fall of speech
    TooQuiet, // the voice's loudest sample below −30 dBFS
    Clipped,  // the voice hit the top of the microphone's range
    TooShort, // under 0.15 s per character of the pair's text
    TooLong,  // over 1.2 s per character
};

inline constexpr double kQuietPeak = 0.0316; // −30 dBFS
inline constexpr double kClipLevel = 0.998;  // within 0.02 dB of full scale
inline constexpr int kClipRun = 3;           // samples in a row at it
inline constexpr double kMinSecondsPerChar = 0.15;
inline constexpr double kMaxSecondsPerChar = 1.2;
// Speech rises and falls by far more than this between its loud and quiet moments; hiss, a fan
// or a hum stays within it.
inline constexpr double kSpeechSpreadDb = 8.0;

struct TakeCheck
{
    QList<TakeProblem> problems;
    double voiceSeconds = 0; // from the first sound of the voice to its last
    double peak = 0;         // the voice's loudest sample
    int characters = 0;

    bool ok() const { return problems.isEmpty(); }
};

// The characters of a pair's text that are read aloud: everything but punctuation and blanks.
int spokenCharacters(const QString& text);

// Checks a take (mono samples as recorded) against the pair's text of `characters` characters.
TakeCheck checkTake(std::span<const float> mono, int rate, int characters);

// The reason a teacher reads, in plain Chinese, with what to do about it.
QString problemText(TakeProblem problem, const TakeCheck& check);

} // namespace yd::voice

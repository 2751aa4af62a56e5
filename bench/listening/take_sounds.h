#pragma once

// Sound helpers shared by the take maker and the scorer of the recitation-check benchmark.

#include "core/listening/model_reading.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <random>
#include <span>
#include <vector>

namespace yd::bench {

using listening::MonoSound;

// espeak-ng's WAV of an SSML text with the given voice arguments; nothing when it fails.
std::optional<MonoSound> speak(const QString& ssml, const QStringList& voiceArguments);

// The voice moved up by `ratio` in pitch and formants together (SoundTouch), same length.
MonoSound shiftVoice(const MonoSound& sound, double ratio);

// Runs sox on the sound with the given effects (reverb, high-pass...); nothing when sox fails.
std::optional<MonoSound> soxEffects(const MonoSound& sound, const QStringList& effects);

bool writeSound(const QString& path, const MonoSound& sound);

// The mean power of the sound over its 20 ms windows within 40 dB of the loudest: the speech's
// power, not diluted by the pauses.
double speechPower(std::span<const float> sound, int rate);

std::vector<float> whiteNoise(size_t count, std::mt19937& random);
std::vector<float> pinkNoise(size_t count, std::mt19937& random);

// The voice's lines, sounded one after another as a child does, and what it said.
struct Piece
{
    int volume = 1;
    int number = 1;     // 1..45
    QStringList verse;  // number, heading, twelve lines
    QStringList pinyin; // the companion's fields
};

// The pieces of both volumes with their reviewed pinyin; empty with a message on failure.
std::vector<Piece> loadPieces(const QString& sourceFolder, QString* error);

// The SSML the narration speaks for one verse line (field 2..13) alone, or the heading (field 1).
QString lineSpeech(const Piece& piece, int field);

// The Han characters of a line: its syllables.
int syllableCount(const QString& verseLine);

} // namespace yd::bench

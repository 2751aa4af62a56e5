#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <vector>

namespace yd::data {

// The library's form: mono mp3 at 22.05 kHz, 64 kbit/s, at the loudness of loudness.h.
inline constexpr int kNarrationRate = 22050;

struct DecodedSound
{
    int rate = 0;
    int channels = 0;
    std::vector<float> samples; // interleaved
    double seconds() const
    {
        return rate > 0 && channels > 0 ? double(samples.size()) / channels / rate : 0.0;
    }
};

enum class DecodeFailure
{
    None,
    Unsupported, // not a format the decoder knows
    Unreadable,  // missing, damaged or empty
    TooLong,
};

struct DecodeResult
{
    std::optional<DecodedSound> sound;
    DecodeFailure failure = DecodeFailure::None;
    QString reason;
};

// Decodes a sound file in any format libsndfile reads (wav, flac, ogg, mp3, ...), reading no
// more than `maxSeconds` of it (a longer one fails as TooLong).
DecodeResult decodeSoundFile(const QString& path, double maxSeconds);
DecodeResult decodeSoundBytes(const QByteArray& bytes, double maxSeconds);

// Any decoded sound in the library's rate and channel count: channels averaged, rate changed
// by the player's resampler.
std::vector<float> toNarrationForm(const DecodedSound& sound);

// Runs a program with `input` on its standard input; `done` gets its standard output, or an
// error text when it could not start, failed or took longer than `timeoutMs`. Arrives through
// the event loop, exactly once.
using ProgramDone = std::function<void(const QByteArray& output, const QString& error)>;
void runProgram(const QString& program, const QStringList& arguments, const QByteArray& input,
                int timeoutMs, ProgramDone done);

// The encoder's arguments for raw 16-bit mono sound at the library's rate, written to `output`.
// Into a file, not a pipe: only there can the encoder go back and write the header that tells a
// decoder how much silence encoding added before and after the sound (about 50 ms before it).
// Without the header every narration starts with that silence, and the child waits for it.
QStringList mp3EncodeArguments(const QString& output);

// Brings mono sound at the library's rate to the library's loudness and encodes it with lame.
// The silence before the first sound is cut to kLeadInMs: a child hears a narration start when
// its voice does, not when the file does. The mp3 is decoded again to make sure that no sample
// clips; should the encoder's overshoot clip, it is made again with more headroom. `done` gets the
// mp3, or an error and no bytes.
inline constexpr int kLeadInMs = 5;
// Below this level (-50 dBFS) a narration's start counts as silence.
inline constexpr float kLeadInSilence = 0.00316f;
using Mp3Done = std::function<void(const QByteArray& mp3, const QString& error)>;
void encodeNarration(const QString& lame, std::vector<float> mono, Mp3Done done);

} // namespace yd::data

#pragma once

#include <QByteArray>
#include <QString>

#include <optional>
#include <span>
#include <vector>

// The narration library's form, and the one way a voice gets into it: a teacher's take in the
// studio, a teacher's recordings brought in by the data tool, the machine voice's speech.
namespace yd::voice {

// Mono mp3 at 22.05 kHz, 64 kbit/s, at the loudness of loudness.h.
inline constexpr int kNarrationRate = 22050;
inline constexpr int kNarrationKbps = 64;
// A narration starts this long before its first sound: a child hears it start when its voice
// does, not when the file does.
inline constexpr int kLeadInMs = 5;
// And ends this long after its last sound, so the fall of the last syllable is not cut off.
inline constexpr int kTailMs = 60;
// Below this level (−50 dBFS) a narration's start counts as silence.
inline constexpr float kLeadInSilence = 0.00316f;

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

// What a sound's bytes say of themselves in their header, without decoding them.
struct SoundHeader
{
    enum class Container
    {
        Mp3,
        Flac,
        Other,
    };
    Container container = Container::Other;
    int rate = 0;
    int channels = 0;
    double seconds = 0;
};
std::optional<SoundHeader> soundHeader(const QByteArray& bytes);

// How long a sound file plays, from its header where it says so; < 0 when it cannot be read.
double soundFileSeconds(const QString& path);

// Any decoded sound in the library's rate and channel count: channels averaged, rate changed
// by libsoxr.
std::vector<float> toNarrationForm(const DecodedSound& sound);

// The sound from kLeadInMs before its first sample at kLeadInSilence on: for sound made in
// silence (the machine voice), where the first sample above the threshold is the voice.
std::vector<float> withShortLeadIn(std::vector<float> sound);

// A recording on its way into the library, mono at kNarrationRate: `trimmed` is the voice with
// its offset removed and cut to kLeadInMs before its first sound and kTailMs after its last;
// `levelled` is the same at the library's loudness, as it is heard and encoded.
struct PreparedVoice
{
    std::vector<float> trimmed;
    std::vector<float> levelled;
    double seconds() const { return double(levelled.size()) / kNarrationRate; }
};

// Mixes interleaved frames to mono, removes their DC offset, brings them to kNarrationRate,
// trims the silence around the voice (found against the recording's own background, so a
// quiet room's hiss before the first word is cut too) and brings the rest to the library's
// loudness. Nothing when no voice can be brought up (silent, or too short to measure).
std::optional<PreparedVoice> prepareVoice(std::span<const float> frames, int rate, int channels);

// The mp3 decoder's overshoot is what the true-peak ceiling leaves room for; a decoded sample
// above this (−0.5 dBFS) counts as too close to clipping.
inline constexpr double kDecodedPeakLimit = 0.944;

// The largest sample of an mp3 as decoded; nothing when it does not decode (`why` says why).
std::optional<float> decodedPeak(const QByteArray& mp3, QString* why = nullptr);

struct Mp3Result
{
    QByteArray mp3;
    QString error; // why there is no mp3
};

// Encodes a prepared voice to the library's mp3 form in memory, by libsndfile's MPEG layer III
// writer, which writes the header that tells a decoder the encoder's delay, so the decoded
// sound starts where the voice does. The mp3 is decoded again to make sure no sample clips;
// should the encoder's overshoot clip, it is levelled again with more headroom.
Mp3Result encodeLibraryMp3(const PreparedVoice& voice);

// A recording kept as it was taken, losslessly (FLAC of its 16-bit samples), so that it can be
// processed again. Empty on failure.
QByteArray encodeFlac(std::span<const qint16> frames, int rate, int channels);

} // namespace yd::voice

#pragma once

#include <QAudioFormat>
#include <QByteArray>

#include <memory>
#include <span>
#include <vector>

struct soxr; // libsoxr's resampler
namespace soundtouch {
class SoundTouch;
}

namespace yd {

// Streaming rate conversion over interleaved float frames by libsoxr at its high quality: a
// linear-phase low-pass keeps the images of an upsampled voice (and the aliases of a
// downsampled one) more than 100 dB down, where interpolation leaves them audible as hiss on
// sibilants. The output does not depend on how the input is cut into blocks. Equal rates pass
// through untouched.
class Resampler
{
public:
    Resampler(int inRate, int outRate, int channels);
    ~Resampler();
    Resampler(const Resampler&) = delete;
    Resampler& operator=(const Resampler&) = delete;

    // Appends whatever output the input seen so far yields; the filter holds back a few
    // milliseconds until more input or the end arrives.
    void push(std::span<const float> frames, std::vector<float>& out);
    // End of input: appends the rest, so that n input frames give about n * outRate / inRate
    // output frames in all.
    void finish(std::vector<float>& out);

private:
    void process(const float* in, size_t frames, std::vector<float>& out);

    double m_ratio;
    int m_channels;
    bool m_passThrough;
    soxr* m_soxr = nullptr; // none when the rates are equal
};

// Changes the speed of speech and keeps its pitch, by SoundTouch's overlap-add with its settings
// for speech (short sequences, so syllables keep their shape), over interleaved float frames.
// Like the resampler, it holds back some input until more arrives or the input ends; n input
// frames give round(n / tempo) output frames in all, so the length of a file stretches by
// exactly 1 / tempo. A tempo of 1 passes the sound through untouched.
class TimeStretcher
{
public:
    static constexpr double kMinTempo = 0.5;
    static constexpr double kMaxTempo = 2.0;

    // The tempo goes through validTempo.
    TimeStretcher(int rate, int channels, double tempo);
    ~TimeStretcher();
    TimeStretcher(const TimeStretcher&) = delete;
    TimeStretcher& operator=(const TimeStretcher&) = delete;

    double tempo() const { return m_tempo; }
    void push(std::span<const float> frames, std::vector<float>& out);
    void finish(std::vector<float>& out);

    // The tempo clamped to kMinTempo..kMaxTempo; 1 for one that is not a finite number.
    static double validTempo(double tempo);

private:
    void receive(std::vector<float>& out, qint64 limit);

    int m_channels;
    double m_tempo;
    std::unique_ptr<soundtouch::SoundTouch> m_touch; // none at tempo 1
    qint64 m_framesIn = 0;
    qint64 m_framesOut = 0;
};

// Mixes interleaved frames from one channel count to another: mono is copied to every output
// channel, several channels to mono are averaged, and otherwise the leading channels are kept
// (left and right come first in every layout we decode) and missing ones are silent.
void mixChannels(std::span<const float> in, int inChannels, int outChannels,
                 std::vector<float>& out);

// Appends float samples in -1..1 to a device buffer in the given sample format, clipping what
// lies outside. Unknown formats append nothing.
void appendSamples(std::span<const float> samples, QAudioFormat::SampleFormat format,
                   QByteArray& out);

// The whole path from one decoded file to the player's single output format: channels first
// (less to resample), then the tempo at the file's own rate (fewer frames to stretch than after
// upsampling), then the rate, then the sample format.
class StreamConverter
{
public:
    StreamConverter(int inRate, int inChannels, const QAudioFormat& output, double tempo = 1.0);

    void convert(std::span<const float> frames, QByteArray& out);
    void finish(QByteArray& out);

private:
    int m_inChannels;
    QAudioFormat m_output;
    TimeStretcher m_stretcher;
    Resampler m_resampler;
    std::vector<float> m_mixed;
    std::vector<float> m_stretched;
    std::vector<float> m_resampled;
};

} // namespace yd

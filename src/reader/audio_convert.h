#pragma once

#include <QAudioFormat>
#include <QByteArray>

#include <span>
#include <vector>

namespace yd {

// Streaming linear-interpolation resampler over interleaved float frames. Output frame j sits at
// input position j * inRate / outRate, kept as an exact fraction so that long files do not drift
// and the result does not depend on how the input is cut into blocks.
class LinearResampler
{
public:
    LinearResampler(int inRate, int outRate, int channels);

    // Appends every output frame that the input seen so far fully determines.
    void push(std::span<const float> frames, std::vector<float>& out);
    // End of input: appends the rest, so that n input frames give ceil(n * outRate / inRate)
    // output frames in all. The last input frame is held rather than faded to silence.
    void finish(std::vector<float>& out);

private:
    void emitUpTo(qint64 lastUsableInput, std::vector<float>& out);
    float sampleAt(qint64 frame, int channel) const;

    qint64 m_inRate;
    qint64 m_outRate;
    int m_channels;
    qint64 m_nextOut = 0;        // index of the next output frame
    qint64 m_inSeen = 0;         // input frames received so far
    qint64 m_windowStart = 0;    // input index of m_window's first frame
    std::vector<float> m_window; // the input frames still needed for interpolation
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
// (less to resample), then the rate, then the sample format.
class StreamConverter
{
public:
    StreamConverter(int inRate, int inChannels, const QAudioFormat& output);

    void convert(std::span<const float> frames, QByteArray& out);
    void finish(QByteArray& out);

private:
    int m_inChannels;
    QAudioFormat m_output;
    LinearResampler m_resampler;
    std::vector<float> m_mixed;
    std::vector<float> m_resampled;
};

} // namespace yd

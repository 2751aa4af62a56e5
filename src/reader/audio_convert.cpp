#include "reader/audio_convert.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace yd {

LinearResampler::LinearResampler(int inRate, int outRate, int channels)
    : m_inRate(std::max(inRate, 1)), m_outRate(std::max(outRate, 1)),
      m_channels(std::max(channels, 1))
{}

float LinearResampler::sampleAt(qint64 frame, int channel) const
{
    return m_window[static_cast<size_t>((frame - m_windowStart) * m_channels + channel)];
}

void LinearResampler::push(std::span<const float> frames, std::vector<float>& out)
{
    const qint64 count = static_cast<qint64>(frames.size()) / m_channels;
    m_window.insert(m_window.end(), frames.begin(), frames.begin() + count * m_channels);
    m_inSeen += count;
    emitUpTo(m_inSeen - 1, out);
}

void LinearResampler::finish(std::vector<float>& out)
{
    emitUpTo(-1, out);
}

// lastUsableInput < 0 means the input has ended: the frame after the last one is the last one.
void LinearResampler::emitUpTo(qint64 lastUsableInput, std::vector<float>& out)
{
    const bool ended = lastUsableInput < 0;
    for (;;) {
        const qint64 scaled = m_nextOut * m_inRate;
        const qint64 index = scaled / m_outRate;
        const qint64 remainder = scaled % m_outRate;
        if (index >= m_inSeen)
            break;
        if (!ended && remainder != 0 && index + 1 > lastUsableInput)
            break;
        const qint64 nextIndex = std::min(index + 1, m_inSeen - 1);
        const float fraction =
            static_cast<float>(static_cast<double>(remainder) / static_cast<double>(m_outRate));
        for (int c = 0; c < m_channels; ++c) {
            const float a = sampleAt(index, c);
            if (remainder == 0) {
                out.push_back(a);
            } else {
                const float b = sampleAt(nextIndex, c);
                out.push_back(a + (b - a) * fraction);
            }
        }
        ++m_nextOut;
    }
    // Only the frame under the next output position (and the ones after it) are still needed.
    const qint64 keepFrom = std::min((m_nextOut * m_inRate) / m_outRate, m_inSeen);
    if (keepFrom > m_windowStart) {
        const auto drop = static_cast<std::ptrdiff_t>((keepFrom - m_windowStart) * m_channels);
        m_window.erase(m_window.begin(), m_window.begin() + drop);
        m_windowStart = keepFrom;
    }
}

void mixChannels(std::span<const float> in, int inChannels, int outChannels,
                 std::vector<float>& out)
{
    if (inChannels <= 0 || outChannels <= 0)
        return;
    const size_t frames = in.size() / static_cast<size_t>(inChannels);
    out.reserve(out.size() + frames * static_cast<size_t>(outChannels));
    for (size_t f = 0; f < frames; ++f) {
        const float* frame = in.data() + f * static_cast<size_t>(inChannels);
        if (inChannels == outChannels) {
            out.insert(out.end(), frame, frame + inChannels);
        } else if (inChannels == 1) {
            out.insert(out.end(), static_cast<size_t>(outChannels), frame[0]);
        } else if (outChannels == 1) {
            float sum = 0.0f;
            for (int c = 0; c < inChannels; ++c)
                sum += frame[c];
            out.push_back(sum / static_cast<float>(inChannels));
        } else {
            for (int c = 0; c < outChannels; ++c)
                out.push_back(c < inChannels ? frame[c] : 0.0f);
        }
    }
}

namespace {

// Device buffers hold samples in the machine's own byte order.
template <typename T> void appendRaw(QByteArray& out, T value)
{
    char bytes[sizeof(T)];
    std::memcpy(bytes, &value, sizeof(T));
    out.append(bytes, sizeof(T));
}

// Full scale is 2^(bits-1) on the way in (that is how the decoder reads integers), so integer
// files pass through unchanged; the top code is the clip level.
template <typename T> T toInteger(float sample, double fullScale)
{
    if (std::isnan(sample))
        return 0;
    const double scaled = std::nearbyint(static_cast<double>(sample) * fullScale);
    return static_cast<T>(std::clamp(scaled, -fullScale, fullScale - 1.0));
}

} // namespace

void appendSamples(std::span<const float> samples, QAudioFormat::SampleFormat format,
                   QByteArray& out)
{
    switch (format) {
    case QAudioFormat::UInt8:
        for (float s : samples)
            out.append(static_cast<char>(toInteger<std::int16_t>(s, 128.0) + 128));
        break;
    case QAudioFormat::Int16:
        for (float s : samples)
            appendRaw(out, toInteger<std::int16_t>(s, 32768.0));
        break;
    case QAudioFormat::Int32:
        for (float s : samples)
            appendRaw(out, toInteger<std::int32_t>(s, 2147483648.0));
        break;
    case QAudioFormat::Float:
        for (float s : samples)
            appendRaw(out, std::isnan(s) ? 0.0f : std::clamp(s, -1.0f, 1.0f));
        break;
    default:
        break;
    }
}

StreamConverter::StreamConverter(int inRate, int inChannels, const QAudioFormat& output)
    : m_inChannels(inChannels), m_output(output),
      m_resampler(inRate, output.sampleRate(), output.channelCount())
{}

void StreamConverter::convert(std::span<const float> frames, QByteArray& out)
{
    m_mixed.clear();
    mixChannels(frames, m_inChannels, m_output.channelCount(), m_mixed);
    m_resampled.clear();
    m_resampler.push(m_mixed, m_resampled);
    appendSamples(m_resampled, m_output.sampleFormat(), out);
}

void StreamConverter::finish(QByteArray& out)
{
    m_resampled.clear();
    m_resampler.finish(m_resampled);
    appendSamples(m_resampled, m_output.sampleFormat(), out);
}

} // namespace yd

#include "core/reader/audio_convert.h"

#include <QtGlobal>

#include <SoundTouch.h>
#include <soxr.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

namespace yd {

Resampler::Resampler(int inRate, int outRate, int channels)
    : m_ratio(static_cast<double>(std::max(outRate, 1)) / static_cast<double>(std::max(inRate, 1))),
      m_channels(std::max(channels, 1)), m_passThrough(inRate == outRate)
{
    if (m_passThrough)
        return;
    soxr_error_t error = nullptr;
    const soxr_io_spec_t io = soxr_io_spec(SOXR_FLOAT32_I, SOXR_FLOAT32_I);
    const soxr_quality_spec_t quality = soxr_quality_spec(SOXR_HQ, 0);
    m_soxr = soxr_create(std::max(inRate, 1), std::max(outRate, 1),
                         static_cast<unsigned>(m_channels), &error, &io, &quality, nullptr);
    if (error) {
        qWarning("resampler could not be set up: %s", soxr_strerror(error));
        m_soxr = nullptr;
    }
}

Resampler::~Resampler()
{
    soxr_delete(m_soxr);
}

void Resampler::push(std::span<const float> frames, std::vector<float>& out)
{
    const size_t count = frames.size() / static_cast<size_t>(m_channels);
    if (m_passThrough) {
        out.insert(out.end(), frames.begin(),
                   frames.begin() + static_cast<std::ptrdiff_t>(count) * m_channels);
        return;
    }
    if (count > 0)
        process(frames.data(), count, out);
}

void Resampler::finish(std::vector<float>& out)
{
    if (!m_passThrough)
        process(nullptr, 0, out);
}

// A null `in` tells soxr that the input has ended, so that it flushes its filter.
void Resampler::process(const float* in, size_t frames, std::vector<float>& out)
{
    if (!m_soxr)
        return;
    const auto channels = static_cast<size_t>(m_channels);
    size_t used = 0;
    for (;;) {
        const size_t room = static_cast<size_t>(static_cast<double>(frames - used) * m_ratio) + 256;
        const size_t start = out.size();
        out.resize(start + room * channels);
        size_t taken = 0;
        size_t made = 0;
        const soxr_error_t error =
            soxr_process(m_soxr, in ? in + used * channels : nullptr, frames - used, &taken,
                         out.data() + start, room, &made);
        out.resize(start + made * channels);
        used += taken;
        if (error) {
            qWarning("resampling failed: %s", soxr_strerror(error));
            return;
        }
        // Done once the input is taken and the output buffer was not the limit.
        if (used >= frames && made < room)
            return;
    }
}

TimeStretcher::TimeStretcher(int rate, int channels, double tempo)
    : m_channels(std::max(channels, 1)), m_tempo(validTempo(tempo))
{
    if (m_tempo == 1.0)
        return;
    m_touch = std::make_unique<soundtouch::SoundTouch>();
    m_touch->setSampleRate(static_cast<uint>(std::max(rate, 1)));
    m_touch->setChannels(static_cast<uint>(m_channels));
    m_touch->setTempo(m_tempo);
    // The library's own choice for speech: sequences of 40 ms joined where the waveforms match
    // best within 15 ms, with an 8 ms cross-fade. Its longer defaults for music smear the
    // consonants of a voice.
    m_touch->setSetting(SETTING_SEQUENCE_MS, 40);
    m_touch->setSetting(SETTING_SEEKWINDOW_MS, 15);
    m_touch->setSetting(SETTING_OVERLAP_MS, 8);
    m_touch->setSetting(SETTING_USE_QUICKSEEK, 0);
}

TimeStretcher::~TimeStretcher() = default;

double TimeStretcher::validTempo(double tempo)
{
    if (!std::isfinite(tempo))
        return 1.0;
    return std::clamp(tempo, kMinTempo, kMaxTempo);
}

void TimeStretcher::push(std::span<const float> frames, std::vector<float>& out)
{
    const size_t count = frames.size() / static_cast<size_t>(m_channels);
    if (!m_touch) {
        out.insert(out.end(), frames.begin(),
                   frames.begin() + static_cast<std::ptrdiff_t>(count) * m_channels);
        return;
    }
    if (count == 0)
        return;
    m_touch->putSamples(frames.data(), static_cast<uint>(count));
    m_framesIn += static_cast<qint64>(count);
    receive(out, std::numeric_limits<qint64>::max());
}

// The library pads the end with silence to push out what it held back, and may give a little
// more than the stretched length; the output is cut (or, should it fall short, padded) to it.
void TimeStretcher::finish(std::vector<float>& out)
{
    if (!m_touch)
        return;
    const auto expected =
        static_cast<qint64>(std::llround(static_cast<double>(m_framesIn) / m_tempo));
    m_touch->flush();
    receive(out, expected);
    m_touch->clear();
    if (m_framesOut < expected) {
        out.insert(out.end(), static_cast<size_t>((expected - m_framesOut) * m_channels), 0.0f);
        m_framesOut = expected;
    }
}

void TimeStretcher::receive(std::vector<float>& out, qint64 limit)
{
    const auto channels = static_cast<size_t>(m_channels);
    while (m_framesOut < limit) {
        const uint ready = m_touch->numSamples();
        if (ready == 0)
            return;
        const auto wanted = static_cast<uint>(std::min<qint64>(ready, limit - m_framesOut));
        const size_t start = out.size();
        out.resize(start + wanted * channels);
        const uint got = m_touch->receiveSamples(out.data() + start, wanted);
        out.resize(start + got * channels);
        m_framesOut += got;
        if (got == 0)
            return;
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

StreamConverter::StreamConverter(int inRate, int inChannels, const QAudioFormat& output,
                                 double tempo)
    : m_inChannels(inChannels), m_output(output), m_stretcher(inRate, output.channelCount(), tempo),
      m_resampler(inRate, output.sampleRate(), output.channelCount())
{}

void StreamConverter::convert(std::span<const float> frames, QByteArray& out)
{
    m_mixed.clear();
    mixChannels(frames, m_inChannels, m_output.channelCount(), m_mixed);
    m_stretched.clear();
    m_stretcher.push(m_mixed, m_stretched);
    m_resampled.clear();
    m_resampler.push(m_stretched, m_resampled);
    appendSamples(m_resampled, m_output.sampleFormat(), out);
}

void StreamConverter::finish(QByteArray& out)
{
    m_stretched.clear();
    m_stretcher.finish(m_stretched);
    m_resampled.clear();
    m_resampler.push(m_stretched, m_resampled);
    m_resampler.finish(m_resampled);
    appendSamples(m_resampled, m_output.sampleFormat(), out);
}

} // namespace yd

#include "support/audio_probe.h"

#include "core/common/sound_io.h"
#include "core/reader/sound_file_reader.h"

#include <sndfile.h>

#include <QAudioFormat>
#include <QAudioSink>
#include <QAudioSource>
#include <QFile>
#include <QMediaDevices>
#include <QTest>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <numbers>

namespace yd::test {

namespace {

qint64 steadyNowNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

} // namespace

bool writeTone(const QString& path, double frequencyHz, double seconds, int sampleRate,
               int channels, SoundFileKind kind, double amplitude)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadWrite | QIODevice::Truncate))
        return false;
    SF_INFO info{};
    info.samplerate = sampleRate;
    info.channels = channels;
    switch (kind) {
    case SoundFileKind::Wav16:
        info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
        break;
    case SoundFileKind::WavFloat:
        info.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
        break;
    case SoundFileKind::Mp3:
        info.format = SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III;
        break;
    }
    SNDFILE* sound = sf_open_virtual(&soundIo(), SFM_WRITE, &info, soundIoUser(file));
    if (!sound)
        return false;
    const auto frames = static_cast<qint64>(std::llround(seconds * sampleRate));
    std::vector<float> data(static_cast<size_t>(frames * channels));
    for (qint64 f = 0; f < frames; ++f) {
        const double phase = 2.0 * std::numbers::pi * frequencyHz * static_cast<double>(f) /
                             static_cast<double>(sampleRate);
        // A cosine would start at full scale with a click; a sine starts at zero but is at
        // full level within a quarter period.
        const auto value = static_cast<float>(amplitude * std::sin(phase));
        for (int c = 0; c < channels; ++c)
            data[static_cast<size_t>(f * channels + c)] = value;
    }
    const bool complete = sf_writef_float(sound, data.data(), frames) == frames;
    return sf_close(sound) == 0 && complete;
}

double toneAmplitude(std::span<const float> samples, double frequencyHz, int sampleRate)
{
    if (samples.empty())
        return 0;
    const double w = 2.0 * std::numbers::pi * frequencyHz / sampleRate;
    const double coefficient = 2.0 * std::cos(w);
    double s1 = 0;
    double s2 = 0;
    for (float x : samples) {
        const double s0 = x + coefficient * s1 - s2;
        s2 = s1;
        s1 = s0;
    }
    const double power = s1 * s1 + s2 * s2 - coefficient * s1 * s2;
    return 2.0 * std::sqrt(std::max(0.0, power)) / static_cast<double>(samples.size());
}

namespace {

double windowedAmplitude(std::span<const float> samples, std::span<const double> window,
                         double frequencyHz, int sampleRate)
{
    const double w = 2.0 * std::numbers::pi * frequencyHz / sampleRate;
    const double coefficient = 2.0 * std::cos(w);
    double s1 = 0;
    double s2 = 0;
    for (size_t n = 0; n < samples.size(); ++n) {
        const double s0 = samples[n] * window[n] + coefficient * s1 - s2;
        s2 = s1;
        s1 = s0;
    }
    return std::sqrt(std::max(0.0, s1 * s1 + s2 * s2 - coefficient * s1 * s2));
}

} // namespace

double dominantFrequency(std::span<const float> samples, int sampleRate, double lowHz,
                         double highHz)
{
    std::vector<double> hann(samples.size());
    const double last = static_cast<double>(std::max<size_t>(samples.size(), 2) - 1);
    for (size_t n = 0; n < hann.size(); ++n)
        hann[n] = 0.5 - 0.5 * std::cos(2.0 * std::numbers::pi * double(n) / last);
    double best = lowHz;
    double bestAmplitude = -1;
    const auto scan = [&](double from, double to, double step) {
        for (double f = from; f <= to; f += step) {
            const double a = windowedAmplitude(samples, hann, f, sampleRate);
            if (a > bestAmplitude) {
                bestAmplitude = a;
                best = f;
            }
        }
    };
    scan(lowHz, highHz, 1.0);
    const double coarse = best;
    scan(std::max(lowHz, coarse - 1.0), std::min(highHz, coarse + 1.0), 0.05);
    return best;
}

std::optional<ToneSpan> findTone(std::span<const float> samples, int sampleRate, double frequencyHz,
                                 double minAmplitude)
{
    constexpr size_t kShortestRun = 3; // windows: 30 ms
    const size_t window = static_cast<size_t>(sampleRate / 100);
    std::optional<ToneSpan> span;
    size_t runStart = 0;
    size_t runLength = 0;
    auto endRun = [&] {
        if (runLength >= kShortestRun) {
            const double begin = static_cast<double>(runStart) / sampleRate;
            const double end = static_cast<double>(runStart + runLength * window) / sampleRate;
            if (!span)
                span = ToneSpan{begin, end};
            span->endSeconds = end;
        }
        runLength = 0;
    };
    for (size_t start = 0; start + window <= samples.size(); start += window) {
        if (toneAmplitude(samples.subspan(start, window), frequencyHz, sampleRate) < minAmplitude) {
            endRun();
            continue;
        }
        if (runLength == 0)
            runStart = start;
        ++runLength;
    }
    endRun();
    return span;
}

bool soundOutputOpens()
{
    QAudioFormat format;
    format.setSampleRate(48000);
    format.setChannelCount(2);
    format.setSampleFormat(QAudioFormat::Int16);
    QAudioSink sink(QMediaDevices::defaultAudioOutput(), format);
    QIODevice* io = sink.start();
    const bool opened = io && sink.error() == QAudio::NoError;
    sink.stop();
    return opened;
}

bool captureDelivers(int timeoutMs)
{
    QAudioFormat format;
    format.setSampleRate(48000);
    format.setChannelCount(1);
    format.setSampleFormat(QAudioFormat::Int16);
    QAudioSource source(QMediaDevices::defaultAudioInput(), format);
    QIODevice* io = source.start();
    if (!io)
        return false;
    qint64 received = 0;
    const bool delivered =
        QTest::qWaitFor([&] { return (received += io->readAll().size()) > 0; }, timeoutMs);
    source.stop();
    return delivered;
}

MonitorRecorder::MonitorRecorder() = default;

MonitorRecorder::~MonitorRecorder()
{
    stop();
}

bool MonitorRecorder::start(int timeoutMs)
{
    QAudioDevice chosen;
    const QList<QAudioDevice> inputs = QMediaDevices::audioInputs();
    for (const char* id : {"nullsink.monitor", "virtmic"}) {
        for (const QAudioDevice& device : inputs) {
            if (chosen.isNull() && device.id() == id)
                chosen = device;
        }
    }
    if (chosen.isNull())
        return false;
    m_deviceId = QString::fromUtf8(chosen.id());
    QAudioFormat format;
    format.setSampleRate(kRate);
    format.setChannelCount(1);
    format.setSampleFormat(QAudioFormat::Int16);
    m_source = new QAudioSource(chosen, format, this);
    m_source->setBufferSize(format.bytesForDuration(10000));
    m_io = m_source->start();
    if (!m_io)
        return false;
    connect(m_io, &QIODevice::readyRead, this, &MonitorRecorder::readAvailable);
    return QTest::qWaitFor([this] { return !m_samples.empty(); }, timeoutMs);
}

void MonitorRecorder::stop()
{
    if (!m_source)
        return;
    readAvailable();
    m_source->stop();
    delete m_source;
    m_source = nullptr;
    m_io = nullptr;
}

void MonitorRecorder::readAvailable()
{
    if (!m_io)
        return;
    const QByteArray bytes = m_io->readAll();
    const qsizetype count = bytes.size() / 2;
    if (count == 0)
        return;
    m_blocks.push_back({sampleCount(), steadyNowNs()});
    const auto* data = reinterpret_cast<const qint16*>(bytes.constData());
    for (qsizetype i = 0; i < count; ++i)
        m_samples.push_back(static_cast<float>(data[i]) / 32768.0f);
}

qint64 MonitorRecorder::arrivalNs(qint64 sample) const
{
    auto it = std::upper_bound(m_blocks.begin(), m_blocks.end(), sample,
                               [](qint64 s, const Block& b) { return s < b.firstSample; });
    if (it == m_blocks.begin() || sample >= sampleCount())
        return -1;
    return std::prev(it)->arrivalNs;
}

TonePlayer::TonePlayer(double frequencyHz, double seconds, double amplitude) : m_buffer(&m_bytes)
{
    const int frames = int(kRate * seconds);
    m_bytes.resize(qsizetype(frames) * 4);
    auto* samples = reinterpret_cast<qint16*>(m_bytes.data());
    for (int i = 0; i < frames; ++i) {
        const auto v =
            qint16(32767 * amplitude * std::sin(2 * std::numbers::pi * frequencyHz * i / kRate));
        samples[2 * i] = v;
        samples[2 * i + 1] = v;
    }
    m_buffer.open(QIODevice::ReadOnly);
    QAudioFormat format;
    format.setSampleRate(kRate);
    format.setChannelCount(2);
    format.setSampleFormat(QAudioFormat::Int16);
    m_sink = std::make_unique<QAudioSink>(QMediaDevices::defaultAudioOutput(), format);
    m_sink->start(&m_buffer);
}

TonePlayer::~TonePlayer()
{
    m_sink->stop();
}

std::vector<float> firstChannelOf(const QString& path, int* sampleRate)
{
    SoundFileReader reader(path);
    std::vector<float> out, block;
    if (!reader.isOpen())
        return out;
    *sampleRate = reader.sampleRate();
    while (const qsizetype frames = reader.read(block, 4096)) {
        for (qsizetype i = 0; i < frames; ++i)
            out.push_back(block[size_t(i * reader.channels())]);
    }
    return out;
}

} // namespace yd::test

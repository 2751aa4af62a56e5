#include "core/reader/practice_devices.h"

#include "core/recorder/wave_file.h"

#include <QIODevice>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>

namespace yd {

namespace {

// An attempt lasts a pair's narration and a second; this only guards memory against a device
// that never stops.
constexpr qint64 kMaxTakeSeconds = 120;
// Capture in fragments this long: the first sound and every level reading come this soon.
constexpr int kCaptureFragmentMs = 20;
// Enough for the event loop to stall this long without a gap in the child's voice.
constexpr int kPlaybackBufferMs = 200;
// The device buffer is topped up this often while an attempt plays, and never otherwise.
constexpr int kFeedIntervalMs = 10;
// Stretches for the loudest part of a take: a short word still fills one.
constexpr int kLoudnessWindowMs = 50;

qint64 steadyNowNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

QAudioFormat captureFormat(const SoundSystem& sound, const SoundEndpoint& device)
{
    QAudioFormat format;
    format.setSampleRate(48000);
    format.setChannelCount(1);
    format.setSampleFormat(QAudioFormat::Int16);
    if (!sound.isFormatSupported(device, format)) {
        const QAudioFormat preferred = sound.preferredFormat(device);
        format.setSampleRate(preferred.sampleRate());
        if (!sound.isFormatSupported(device, format))
            format.setChannelCount(preferred.channelCount());
    }
    return format;
}

std::unique_ptr<SoundSystem> qtSoundFor(QtPracticeAudio::DeviceSource input,
                                        QtPracticeAudio::DeviceSource output)
{
    if (!input && !output)
        return nullptr;
    return std::make_unique<QtSoundSystem>(std::move(input), std::move(output));
}

WaveFormat waveFormatOf(const QAudioFormat& format)
{
    WaveFormat wave;
    wave.channels = format.channelCount();
    wave.bitsPerSample = format.bytesPerSample() * 8;
    wave.samplesPerSec = format.sampleRate();
    wave.alignment = format.bytesPerFrame();
    wave.bytesPerSec = wave.alignment * wave.samplesPerSec;
    return wave;
}

QAudioFormat qtFormatOf(const WaveFormat& wave)
{
    QAudioFormat format;
    format.setSampleRate(wave.samplesPerSec);
    format.setChannelCount(wave.channels);
    switch (wave.bitsPerSample) {
    case 8:
        format.setSampleFormat(QAudioFormat::UInt8);
        break;
    case 16:
        format.setSampleFormat(QAudioFormat::Int16);
        break;
    case 32:
        format.setSampleFormat(QAudioFormat::Int32);
        break;
    default:
        break;
    }
    return format;
}

template <typename T> double sumOfSquares(QByteArrayView pcm, double offset, double fullScale)
{
    double sum = 0;
    const qsizetype count = pcm.size() / qsizetype(sizeof(T));
    for (qsizetype i = 0; i < count; ++i) {
        T value;
        std::memcpy(&value, pcm.data() + i * qsizetype(sizeof(T)), sizeof(T));
        const double x = (static_cast<double>(value) - offset) / fullScale;
        sum += x * x;
    }
    return sum;
}

} // namespace

QtPracticeClock::QtPracticeClock(QObject* parent) : QObject(parent) {}

QtPracticeClock::~QtPracticeClock()
{
    for (auto& [id, timer] : m_timers)
        delete timer;
}

qint64 QtPracticeClock::nowMs() const
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

QDateTime QtPracticeClock::localTime() const
{
    return QDateTime::currentDateTime();
}

int QtPracticeClock::callAfter(qint64 ms, std::function<void()> fn)
{
    const int id = ++m_lastId;
    auto* timer = new QTimer(this);
    timer->setSingleShot(true);
    timer->setTimerType(Qt::PreciseTimer);
    connect(timer, &QTimer::timeout, this, [this, id, fn = std::move(fn)] {
        const auto it = m_timers.find(id);
        if (it == m_timers.end())
            return;
        it->second->deleteLater();
        m_timers.erase(it);
        fn();
    });
    m_timers.emplace(id, timer);
    timer->start(static_cast<int>(std::clamp<qint64>(ms, 0, 24 * 3600 * 1000)));
    return id;
}

void QtPracticeClock::cancel(int id)
{
    const auto it = m_timers.find(id);
    if (it == m_timers.end())
        return;
    it->second->stop();
    it->second->deleteLater();
    m_timers.erase(it);
}

qint64 PracticeTake::durationMs() const
{
    if (format.alignment <= 0 || format.samplesPerSec <= 0)
        return 0;
    return pcm.size() / format.alignment * 1000 / format.samplesPerSec;
}

double rmsLevel(const WaveFormat& format, QByteArrayView pcm)
{
    double sum = 0;
    qsizetype samples = 0;
    switch (format.bitsPerSample) {
    case 8:
        sum = sumOfSquares<quint8>(pcm, 128.0, 128.0);
        samples = pcm.size();
        break;
    case 16:
        sum = sumOfSquares<qint16>(pcm, 0.0, 32768.0);
        samples = pcm.size() / 2;
        break;
    case 32:
        sum = sumOfSquares<qint32>(pcm, 0.0, 2147483648.0);
        samples = pcm.size() / 4;
        break;
    default:
        return 0;
    }
    return samples > 0 ? std::sqrt(sum / static_cast<double>(samples)) : 0.0;
}

double loudestLevel(const PracticeTake& take)
{
    if (take.isEmpty())
        return 0;
    const qsizetype window = std::max<qsizetype>(
        take.format.alignment,
        qsizetype(take.format.samplesPerSec) * kLoudnessWindowMs / 1000 * take.format.alignment);
    const QByteArrayView all(take.pcm);
    double loudest = 0;
    // Windows overlap by half, so a word that straddles two is not cut in halves.
    for (qsizetype at = 0; at < all.size(); at += std::max<qsizetype>(window / 2, 1)) {
        const qsizetype length = std::min(window, all.size() - at);
        loudest = std::max(loudest, rmsLevel(take.format, all.sliced(at, length)));
        if (at + length >= all.size())
            break;
    }
    return loudest;
}

QtPracticeAudio::QtPracticeAudio(DeviceSource input, DeviceSource output, QObject* parent)
    : PracticeAudio(parent), m_ownSound(qtSoundFor(std::move(input), std::move(output))),
      m_sound(m_ownSound.get())
{}

QtPracticeAudio::QtPracticeAudio(SoundSystem& sound, QObject* parent)
    : PracticeAudio(parent), m_sound(&sound)
{}

SoundSystem& QtPracticeAudio::sound() const
{
    if (!m_sound)
        m_sound = &platformSoundSystem();
    return *m_sound;
}

QtPracticeAudio::~QtPracticeAudio()
{
    endCapture();
    stopPlayback();
}

bool QtPracticeAudio::hasMicrophone() const
{
    return sound().input().present;
}

bool QtPracticeAudio::startCapture()
{
    endCapture();
    stopPlayback();
    m_take.clear();
    const SoundEndpoint device = sound().input();
    if (!device.present)
        return false;
    const QAudioFormat format = captureFormat(sound(), device);
    m_wave = waveFormatOf(format);
    if (!isStorableWaveFormat(m_wave))
        return false;
    m_source = sound().openInput(device, format);
    if (!m_source)
        return false;
    m_source->setBufferSize(
        std::max<qsizetype>(format.bytesForDuration(kCaptureFragmentMs * 1000), 1024));
    // Push mode: the source hands over whatever it captured, fragment by fragment.
    m_sourceIo = m_source->start();
    if (!m_sourceIo || m_source->error() != QAudio::NoError) {
        m_sourceIo = nullptr;
        m_source.reset();
        return false;
    }
    m_awaitingFirstFrames = true;
    ++m_capture;
    connect(m_sourceIo, &QIODevice::readyRead, this, [this] { drainInput(true); });
    connect(m_source.get(), &SoundInput::stateChanged, this, &QtPracticeAudio::onSourceState);
    return true;
}

void QtPracticeAudio::drainInput(bool reportLevel)
{
    if (!m_sourceIo)
        return;
    QByteArray chunk = m_sourceIo->readAll();
    if (chunk.isEmpty())
        return;
    if (m_awaitingFirstFrames) {
        m_awaitingFirstFrames = false;
        emit firstFramesCaptured(steadyNowNs());
    }
    const qint64 room = kMaxTakeSeconds * m_wave.bytesPerSec - m_take.size();
    if (room > 0)
        m_take.append(chunk.left(std::min<qint64>(room, chunk.size())));
    if (reportLevel)
        emit inputLevel(rmsLevel(m_wave, chunk));
}

// The source stops by itself only when its device or the sound server is lost.
void QtPracticeAudio::onSourceState()
{
    if (!m_source || m_source->state() != QAudio::StoppedState ||
        m_source->error() == QAudio::NoError)
        return;
    // Not inside the source's own signal: whoever hears of the loss may close the source.
    QTimer::singleShot(0, this, [this, capture = m_capture] {
        if (!m_source || m_capture != capture)
            return;
        endCapture();
        emit deviceLost();
    });
}

void QtPracticeAudio::endCapture()
{
    if (!m_source)
        return;
    // The last of the take, taken as the capture ends: no longer a level to show.
    drainInput(false);
    if (m_sourceIo)
        disconnect(m_sourceIo, nullptr, this, nullptr);
    disconnect(m_source.get(), nullptr, this, nullptr);
    m_source->stop();
    m_source.reset();
    m_sourceIo = nullptr;
    m_awaitingFirstFrames = false;
}

PracticeTake QtPracticeAudio::stopCapture()
{
    endCapture();
    PracticeTake take;
    take.format = m_wave;
    // A partial frame at the end would shift every later sample into the wrong channel.
    if (m_wave.alignment > 0)
        m_take.truncate(m_take.size() - m_take.size() % m_wave.alignment);
    take.pcm = std::exchange(m_take, QByteArray());
    return take;
}

bool QtPracticeAudio::startPlayback(const PracticeTake& take)
{
    endCapture();
    stopPlayback();
    const SoundEndpoint device = sound().output();
    const QAudioFormat format = qtFormatOf(take.format);
    if (!device.present || take.isEmpty() || !format.isValid())
        return false;
    m_sink = sound().openOutput(device, format);
    if (!m_sink)
        return false;
    m_sink->setBufferSize(format.bytesForDuration(kPlaybackBufferMs * 1000));
    // Push mode: the first of the take goes to the device right here, not on the sink's first
    // tick some 20 ms later.
    m_sinkIo = m_sink->start();
    if (!m_sinkIo || m_sink->error() != QAudio::NoError) {
        stopPlayback();
        return false;
    }
    ++m_playback;
    connect(m_sink.get(), &SoundOutput::stateChanged, this, &QtPracticeAudio::onSinkState);
    m_playing = take.pcm;
    m_playedUpTo = 0;
    m_playingUs = take.durationMs() * 1000;
    feedOutput();
    if (!m_sink)
        return false;
    if (!m_feedTimer) {
        m_feedTimer = new QTimer(this);
        m_feedTimer->setTimerType(Qt::PreciseTimer);
        m_feedTimer->setInterval(kFeedIntervalMs);
        connect(m_feedTimer, &QTimer::timeout, this, &QtPracticeAudio::feedOutput);
    }
    m_feedTimer->start();
    return true;
}

// Tops the device buffer up with the take, then with silence until the sink reports the take
// heard: a sink still filling its buffer would otherwise hold back the end of a short take.
void QtPracticeAudio::feedOutput()
{
    if (!m_sink || !m_sinkIo)
        return;
    const qint64 alignment = std::max<qint64>(m_sink->format().bytesPerFrame(), 1);
    qint64 room = m_sink->bytesFree();
    room -= room % alignment;
    if (m_playedUpTo < m_playing.size() && room > 0) {
        const qint64 written = m_sinkIo->write(m_playing.constData() + m_playedUpTo,
                                               std::min(room, m_playing.size() - m_playedUpTo));
        if (written > 0) {
            if (m_playedUpTo == 0)
                emit firstSampleWritten(steadyNowNs());
            m_playedUpTo += written;
            room -= written;
        }
    }
    if (m_playedUpTo < m_playing.size())
        return;
    if (m_sink->processedUSecs() >= m_playingUs) {
        stopPlayback();
        emit playbackFinished();
        return;
    }
    if (room > 0) {
        const char silence =
            m_sink->format().sampleFormat() == QAudioFormat::UInt8 ? char(0x80) : 0;
        m_sinkIo->write(QByteArray(room, silence));
    }
}

// A sink stops by itself only when its device or the sound server is lost.
void QtPracticeAudio::onSinkState()
{
    if (!m_sink || m_sink->state() != QAudio::StoppedState)
        return;
    const QAudio::Error error = m_sink->error();
    if (error == QAudio::NoError || error == QAudio::UnderrunError)
        return;
    // Not inside the sink's own signal: whoever hears of the loss may start another sink.
    QTimer::singleShot(0, this, [this, playback = m_playback] {
        if (!m_sink || m_playback != playback)
            return;
        stopPlayback();
        emit deviceLost();
    });
}

void QtPracticeAudio::stopPlayback()
{
    if (m_feedTimer)
        m_feedTimer->stop();
    if (!m_sink)
        return;
    disconnect(m_sink.get(), nullptr, this, nullptr);
    m_sink->stop();
    m_sink.reset();
    m_sinkIo = nullptr;
    m_playing.clear();
    m_playedUpTo = 0;
    m_playingUs = 0;
}

} // namespace yd

#include "core/recorder/qt_capture_device.h"

#include "core/recorder/wave_file.h"

#include <QIODevice>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <limits>

namespace yd {

namespace {

// A hidden recorder keeps recording until its 30-second stop; this only guards memory against
// a device that never stops.
constexpr qint64 kMaxTakeSeconds = 600;

QAudioFormat::SampleFormat sampleFormatFor(qint32 bitsPerSample)
{
    switch (bitsPerSample) {
    case 8:
        return QAudioFormat::UInt8;
    case 16:
        return QAudioFormat::Int16;
    case 32:
        return QAudioFormat::Int32;
    default:
        return QAudioFormat::Unknown;
    }
}

std::unique_ptr<SoundSystem> qtSoundFor(QtCaptureDevice::DeviceSource input,
                                        QtCaptureDevice::DeviceSource output)
{
    if (!input && !output)
        return nullptr;
    return std::make_unique<QtSoundSystem>(std::move(input), std::move(output));
}

} // namespace

QtCaptureDevice::QtCaptureDevice(DeviceSource input, DeviceSource output, QObject* parent)
    : QObject(parent), m_ownSound(qtSoundFor(std::move(input), std::move(output))),
      m_sound(m_ownSound.get())
{}

QtCaptureDevice::QtCaptureDevice(SoundSystem& sound, QObject* parent)
    : QObject(parent), m_sound(&sound)
{}

SoundSystem& QtCaptureDevice::sound()
{
    if (!m_sound)
        m_sound = &platformSoundSystem();
    return *m_sound;
}

QtCaptureDevice::~QtCaptureDevice()
{
    release();
}

void QtCaptureDevice::release()
{
    endRecording();
    endPlayback();
    m_open = false;
    m_format = QAudioFormat();
    m_wave = WaveFormat();
    m_take.clear();
    m_positionFrames = 0;
}

void QtCaptureDevice::closeAll()
{
    release();
}

void QtCaptureDevice::close()
{
    release();
}

void QtCaptureDevice::openNew()
{
    release();
    m_open = sound().input().present;
    if (!m_open)
        reportUnavailable();
}

void QtCaptureDevice::seekToStart()
{
    if (!m_open)
        return;
    endRecording();
    endPlayback();
    m_positionFrames = 0;
}

void QtCaptureDevice::setFormat(const WaveFormat& format)
{
    if (!m_open || m_source || m_sink)
        return;
    m_format = QAudioFormat();
    m_wave = WaveFormat();
    if (!isStorableWaveFormat(format))
        return;
    QAudioFormat qt;
    qt.setSampleRate(format.samplesPerSec);
    qt.setChannelCount(format.channels);
    qt.setSampleFormat(sampleFormatFor(format.bitsPerSample));
    if (!qt.isValid())
        return;
    m_format = qt;
    m_wave = format;
    m_take.clear();
    m_positionFrames = 0;
}

void QtCaptureDevice::record()
{
    if (!m_open || !m_format.isValid() || m_source)
        return;
    endPlayback();
    const SoundEndpoint device = sound().input();
    m_source = sound().openInput(device, m_format);
    if (!m_source) {
        reportUnavailable();
        return;
    }
    // Recording goes on from the current position and replaces what followed it.
    m_take.truncate(m_positionFrames * m_wave.alignment);
    // Small fragments: the first captured sound then arrives within a few tens of milliseconds
    // of the press instead of after the server's default fragment.
    m_source->setBufferSize(qMax<qsizetype>(m_wave.bytesPerSec / 50, 1024));
    // Push mode: the source hands us whatever it has captured. Its processedUSecs stays 0 in
    // this mode, so the take's length is counted from the bytes received.
    m_sourceIo = m_source->start();
    if (!m_sourceIo || m_source->error() != QAudio::NoError) {
        // A server that has gone away refuses the stream; the next recording tries again.
        m_sourceIo = nullptr;
        m_source.reset();
        reportUnavailable();
        return;
    }
    m_awaitingFirstFrames = true;
    connect(m_sourceIo, &QIODevice::readyRead, this, &QtCaptureDevice::drainInput);
    connect(m_source.get(), &SoundInput::stateChanged, this, &QtCaptureDevice::onSourceState);
}

void QtCaptureDevice::drainInput()
{
    if (!m_sourceIo)
        return;
    const QByteArray chunk = m_sourceIo->readAll();
    if (m_awaitingFirstFrames && !chunk.isEmpty()) {
        m_awaitingFirstFrames = false;
        emit firstFramesCaptured(std::chrono::duration_cast<std::chrono::nanoseconds>(
                                     std::chrono::steady_clock::now().time_since_epoch())
                                     .count());
    }
    const qint64 room = kMaxTakeSeconds * m_wave.bytesPerSec - m_take.size();
    if (room > 0)
        m_take.append(chunk.left(qMin<qint64>(room, chunk.size())));
    m_positionFrames = takeFrames();
}

// The source stops by itself only when its device or the sound server is lost. It has then
// dropped its reading end already; what arrived before is in the take and stays there.
void QtCaptureDevice::onSourceState()
{
    if (!m_source || m_source->state() != QAudio::StoppedState ||
        m_source->error() == QAudio::NoError)
        return;
    // The source cannot be deleted inside its own signal; the take ends right after.
    QTimer::singleShot(0, this, &QtCaptureDevice::endRecording);
    reportUnavailable();
}

void QtCaptureDevice::onSinkState()
{
    if (m_sink && m_sink->state() == QAudio::StoppedState && m_sink->error() != QAudio::NoError &&
        m_sink->error() != QAudio::UnderrunError)
        reportUnavailable();
}

void QtCaptureDevice::endRecording()
{
    if (!m_source)
        return;
    drainInput();
    if (m_sourceIo)
        disconnect(m_sourceIo, nullptr, this, nullptr);
    disconnect(m_source.get(), nullptr, this, nullptr);
    m_source->stop();
    m_source.reset();
    m_sourceIo = nullptr;
    // A partial frame at the end would shift every later sample into the wrong channel.
    m_take.truncate(takeFrames() * m_wave.alignment);
    m_positionFrames = takeFrames();
}

void QtCaptureDevice::endPlayback()
{
    if (!m_sink)
        return;
    m_positionFrames = playbackFrame();
    disconnect(m_sink.get(), nullptr, this, nullptr);
    m_sink->stop();
    m_sink.reset();
    m_playBuffer.close();
}

void QtCaptureDevice::stop()
{
    endRecording();
    endPlayback();
}

qint64 QtCaptureDevice::takeFrames() const
{
    return m_wave.alignment > 0 ? m_take.size() / m_wave.alignment : 0;
}

qint64 QtCaptureDevice::playbackFrame() const
{
    if (!m_sink)
        return m_positionFrames;
    const qint64 played = m_sink->processedUSecs() * m_wave.samplesPerSec / 1000000;
    return qMin(m_playStartFrame + played, takeFrames());
}

qint32 QtCaptureDevice::positionMs()
{
    if (!m_open || m_wave.samplesPerSec <= 0)
        return 0;
    if (m_source)
        drainInput();
    const qint64 frames = m_source ? takeFrames() : playbackFrame();
    const qint64 ms = frames * 1000 / m_wave.samplesPerSec;
    return qint32(qMin<qint64>(ms, std::numeric_limits<qint32>::max()));
}

void QtCaptureDevice::playFrom(qint32 positionMs)
{
    // Playing over a running recording is not something this element does.
    if (!m_open || !m_format.isValid() || m_source)
        return;
    endPlayback();
    const qint64 total = takeFrames();
    const qint64 ms = std::clamp<qint64>(positionMs, 0, total * 1000 / m_wave.samplesPerSec);
    m_playStartFrame = qMin(total, ms * m_wave.samplesPerSec / 1000);
    m_positionFrames = m_playStartFrame;
    m_sink = sound().openOutput(sound().output(), m_format);
    if (!m_sink) {
        reportUnavailable();
        return;
    }
    m_playBuffer.setData(m_take.mid(m_playStartFrame * m_wave.alignment));
    m_playBuffer.open(QIODevice::ReadOnly);
    // Pull mode from the buffer. The sink turns idle about 120 ms before the last samples are
    // heard, so it is left running rather than stopped there; the next command releases it.
    m_sink->start(&m_playBuffer);
    if (m_sink->error() != QAudio::NoError)
        reportUnavailable();
    else
        connect(m_sink.get(), &SoundOutput::stateChanged, this, &QtCaptureDevice::onSinkState);
}

WriteResult QtCaptureDevice::save(const QString& path)
{
    if (!m_open || !m_format.isValid())
        return WriteError{WriteError::Kind::Other, QStringLiteral("no recording is open")};
    if (m_source)
        drainInput();
    const qint64 bytes = takeFrames() * m_wave.alignment;
    return writeWaveFile(path, m_wave, m_take.left(bytes));
}

} // namespace yd

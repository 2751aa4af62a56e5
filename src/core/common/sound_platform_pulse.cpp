// Sound through PulseAudio's own client library (PipeWire's PulseAudio service speaks the same).
// Qt 6.4's PulseAudio back end tries once to reach a sound server it lost, about three seconds
// after the loss, and stays silent for the rest of the run when the server takes longer to come
// back. Here one connection serves every stream of the program; when it fails it is made again,
// at once when a stream is asked for and every half second otherwise, so sound comes back with
// the server and the program can say when it went and when it came back.
#include "core/common/pulse_link.h"
#include "core/common/sound_streams.h"

#include <QCoreApplication>
#include <QIODevice>
#include <QPointer>
#include <QTimer>

#include <pulse/pulseaudio.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <type_traits>

namespace yd {

namespace {

// A stream given no buffer size of its own asks for this much.
constexpr int kDefaultBufferMs = 200;
// Pull mode reads its source this often.
constexpr int kPullIntervalMs = 10;

pa_sample_format_t pulseSampleFormat(QAudioFormat::SampleFormat format)
{
    switch (format) {
    case QAudioFormat::UInt8:
        return PA_SAMPLE_U8;
    case QAudioFormat::Int16:
        return PA_SAMPLE_S16NE;
    case QAudioFormat::Int32:
        return PA_SAMPLE_S32NE;
    case QAudioFormat::Float:
        return PA_SAMPLE_FLOAT32NE;
    default:
        return PA_SAMPLE_INVALID;
    }
}

pa_sample_spec sampleSpecOf(const QAudioFormat& format)
{
    pa_sample_spec spec{};
    spec.format = pulseSampleFormat(format.sampleFormat());
    spec.rate = static_cast<uint32_t>(std::max(0, format.sampleRate()));
    spec.channels = static_cast<uint8_t>(std::clamp(format.channelCount(), 0, 255));
    return spec;
}

uint32_t bufferBytes(qsizetype asked, const QAudioFormat& format)
{
    const qint64 bytes = asked > 0 ? asked : format.bytesForDuration(kDefaultBufferMs * 1000);
    return static_cast<uint32_t>(std::clamp<qint64>(bytes, format.bytesPerFrame(), 1 << 26));
}

template <typename T> void scaleSamples(char* data, qint64 bytes, qreal gain)
{
    const qint64 count = bytes / qint64(sizeof(T));
    for (qint64 i = 0; i < count; ++i) {
        T value;
        std::memcpy(&value, data + i * qint64(sizeof(T)), sizeof(T));
        if constexpr (std::is_floating_point_v<T>) {
            value = static_cast<T>(value * gain);
        } else {
            const double scaled = std::round(static_cast<double>(value) * gain);
            value = static_cast<T>(std::clamp<double>(scaled, std::numeric_limits<T>::min(),
                                                      std::numeric_limits<T>::max()));
        }
        std::memcpy(data + i * qint64(sizeof(T)), &value, sizeof(T));
    }
}

void applyGain(char* data, qint64 bytes, QAudioFormat::SampleFormat format, qreal gain)
{
    switch (format) {
    case QAudioFormat::UInt8:
        for (qint64 i = 0; i < bytes; ++i) {
            const double centred = (static_cast<unsigned char>(data[i]) - 128.0) * gain;
            data[i] = static_cast<char>(std::clamp(std::lround(centred) + 128L, 0L, 255L));
        }
        break;
    case QAudioFormat::Int16:
        scaleSamples<qint16>(data, bytes, gain);
        break;
    case QAudioFormat::Int32:
        scaleSamples<qint32>(data, bytes, gain);
        break;
    case QAudioFormat::Float:
        scaleSamples<float>(data, bytes, gain);
        break;
    default:
        break;
    }
}

// The device a push-mode caller writes to, or a push-mode input is read from; the stream does
// the work.
class StreamDevice final : public QIODevice
{
public:
    using Read = std::function<qint64(char*, qint64)>;
    using Write = std::function<qint64(const char*, qint64)>;
    using Available = std::function<qint64()>;

    StreamDevice(Read read, Write write, Available available = {})
        : m_read(std::move(read)), m_write(std::move(write)), m_available(std::move(available))
    {}

    bool isSequential() const override { return true; }
    qint64 bytesAvailable() const override
    {
        return (m_available ? m_available() : 0) + QIODevice::bytesAvailable();
    }

protected:
    qint64 readData(char* data, qint64 max) override { return m_read ? m_read(data, max) : -1; }
    qint64 writeData(const char* data, qint64 length) override
    {
        return m_write ? m_write(data, length) : -1;
    }

private:
    Read m_read;
    Write m_write;
    Available m_available;
};

// What the streams of both directions share: the stream itself, its opening and its failure.
class PulseStream
{
protected:
    explicit PulseStream(PulseLink& link) : m_link(link) {}

    // With the loop locked: the new stream is ready, or false with nothing left open.
    bool waitUntilReady()
    {
        m_link.waitFor(
            [this] {
                const pa_stream_state_t state = pa_stream_get_state(m_stream);
                return state == PA_STREAM_READY || !PA_STREAM_IS_GOOD(state);
            },
            PulseLink::kAnswerTimeoutMs);
        if (pa_stream_get_state(m_stream) == PA_STREAM_READY)
            return true;
        release();
        return false;
    }

    // With the loop locked.
    void release()
    {
        if (!m_stream)
            return;
        pa_stream_set_state_callback(m_stream, nullptr, nullptr);
        pa_stream_set_read_callback(m_stream, nullptr, nullptr);
        pa_stream_disconnect(m_stream);
        pa_stream_unref(m_stream);
        m_stream = nullptr;
    }

    // With the loop locked.
    bool failed() const { return m_stream && !PA_STREAM_IS_GOOD(pa_stream_get_state(m_stream)); }
    bool ready() const { return m_stream && pa_stream_get_state(m_stream) == PA_STREAM_READY; }

    // With the loop locked: a new stream, counted so that the failure of an earlier one is
    // never taken for the failure of this one.
    pa_stream* newStream(pa_context* context, const char* name, const pa_sample_spec& spec)
    {
        m_stream = context ? pa_stream_new(context, name, &spec, nullptr) : nullptr;
        ++m_serial;
        return m_stream;
    }

    // On the loop's thread: tells the owner, on its own thread, that the stream it has now
    // failed, unless it has been replaced or stopped by then.
    template <typename Owner> static void reportFailure(Owner* owner)
    {
        QMetaObject::invokeMethod(
            owner,
            [owner, serial = owner->m_serial] {
                bool current = false;
                {
                    LoopLock lock(owner->m_link.loop());
                    current = owner->m_stream && owner->m_serial == serial;
                }
                if (current)
                    owner->onFailed();
            },
            Qt::QueuedConnection);
    }

    PulseLink& m_link;
    pa_stream* m_stream = nullptr;
    quint64 m_serial = 0;
    bool m_openFailed = false;
};

class PulseSoundOutput final : public SoundOutput, private PulseStream
{
    friend class PulseStream;

public:
    PulseSoundOutput(PulseLink& link, const QAudioFormat& format)
        : PulseStream(link), m_format(format),
          m_device(nullptr, [this](const char* data, qint64 length) { return write(data, length); })
    {
        m_pullTimer.setTimerType(Qt::PreciseTimer);
        m_pullTimer.setInterval(kPullIntervalMs);
        QObject::connect(&m_pullTimer, &QTimer::timeout, this, &PulseSoundOutput::pull);
    }

    ~PulseSoundOutput() override
    {
        LoopLock lock(m_link.loop());
        release();
    }

    QAudioFormat format() const override { return m_format; }
    void setBufferSize(qsizetype bytes) override { m_bufferSize = bytes; }

    QIODevice* start() override
    {
        if (!open())
            return nullptr;
        m_device.open(QIODevice::WriteOnly | QIODevice::Unbuffered);
        emit stateChanged(QAudio::ActiveState);
        return &m_device;
    }

    void start(QIODevice* source) override
    {
        if (!open() || !source)
            return;
        m_source = source;
        emit stateChanged(QAudio::ActiveState);
        pull();
        if (m_source)
            m_pullTimer.start();
    }

    void stop() override
    {
        const bool wasRunning = state() != QAudio::StoppedState;
        m_pullTimer.stop();
        m_source = nullptr;
        m_device.close();
        {
            LoopLock lock(m_link.loop());
            release();
        }
        m_openFailed = false;
        m_suspended = false;
        m_idle = false;
        if (wasRunning)
            emit stateChanged(QAudio::StoppedState);
    }

    void suspend() override
    {
        if (!cork(true))
            return;
        m_pullTimer.stop();
        emit stateChanged(QAudio::SuspendedState);
    }

    void resume() override
    {
        if (!cork(false))
            return;
        if (m_source && !m_idle)
            m_pullTimer.start();
        emit stateChanged(m_idle ? QAudio::IdleState : QAudio::ActiveState);
    }

    qint64 bytesFree() const override
    {
        LoopLock lock(m_link.loop());
        if (failed())
            return -1;
        if (!ready())
            return 0;
        const size_t free = pa_stream_writable_size(m_stream);
        if (free == static_cast<size_t>(-1))
            return -1;
        return static_cast<qint64>(free);
    }

    qint64 processedUSecs() const override
    {
        LoopLock lock(m_link.loop());
        pa_usec_t heard = 0;
        if (!ready() || pa_stream_get_time(m_stream, &heard) < 0)
            return 0;
        return static_cast<qint64>(heard);
    }

    void setVolume(qreal gain) override { m_gain = std::clamp<qreal>(gain, 0, 1); }

    QAudio::State state() const override
    {
        LoopLock lock(m_link.loop());
        if (!m_stream || failed())
            return QAudio::StoppedState;
        if (m_suspended)
            return QAudio::SuspendedState;
        return m_idle ? QAudio::IdleState : QAudio::ActiveState;
    }

    QAudio::Error error() const override
    {
        LoopLock lock(m_link.loop());
        if (m_openFailed)
            return QAudio::OpenError;
        if (failed())
            return QAudio::FatalError;
        return m_idle ? QAudio::UnderrunError : QAudio::NoError;
    }

private:
    // Signals are never emitted with the loop locked: a slot may open another stream, which
    // waits on the loop.
    bool cork(bool corked)
    {
        LoopLock lock(m_link.loop());
        if (!ready() || m_suspended == corked)
            return false;
        pa_operation_unref(pa_stream_cork(m_stream, corked ? 1 : 0, nullptr, nullptr));
        m_suspended = corked;
        return true;
    }

    bool open()
    {
        stop();
        LoopLock lock(m_link.loop());
        const pa_sample_spec spec = sampleSpecOf(m_format);
        pa_context* context = pa_sample_spec_valid(&spec) ? m_link.readyContext() : nullptr;
        if (!newStream(context, "playback", spec)) {
            m_openFailed = true;
            return false;
        }
        pa_stream_set_state_callback(m_stream, &PulseSoundOutput::onState, this);
        pa_buffer_attr attr{};
        attr.maxlength = static_cast<uint32_t>(-1);
        attr.tlength = bufferBytes(m_bufferSize, m_format);
        attr.prebuf = static_cast<uint32_t>(-1);
        attr.minreq = static_cast<uint32_t>(-1);
        attr.fragsize = static_cast<uint32_t>(-1);
        const auto flags = static_cast<pa_stream_flags_t>(
            PA_STREAM_INTERPOLATE_TIMING | PA_STREAM_AUTO_TIMING_UPDATE | PA_STREAM_ADJUST_LATENCY);
        if (pa_stream_connect_playback(m_stream, nullptr, &attr, flags, nullptr, nullptr) < 0 ||
            !waitUntilReady()) {
            release();
            m_openFailed = true;
            return false;
        }
        return true;
    }

    // With the loop locked, on its thread. A stream fails when the server goes away; whoever
    // owns it hears of it on its own thread.
    static void onState(pa_stream* stream, void* user)
    {
        auto* self = static_cast<PulseSoundOutput*>(user);
        pa_threaded_mainloop_signal(self->m_link.loop(), 0);
        if (!PA_STREAM_IS_GOOD(pa_stream_get_state(stream)))
            reportFailure(self);
    }

    void onFailed()
    {
        m_pullTimer.stop();
        emit stateChanged(QAudio::StoppedState);
    }

    qint64 write(const char* data, qint64 length)
    {
        LoopLock lock(m_link.loop());
        if (failed())
            return -1;
        if (!ready())
            return 0;
        const size_t free = pa_stream_writable_size(m_stream);
        if (free == static_cast<size_t>(-1))
            return -1;
        const qint64 frame = std::max(1, m_format.bytesPerFrame());
        qint64 bytes = std::min<qint64>(length, static_cast<qint64>(free));
        bytes -= bytes % frame;
        if (bytes <= 0)
            return 0;
        int result = 0;
        if (m_gain < 1.0) {
            QByteArray scaled(data, bytes);
            applyGain(scaled.data(), bytes, m_format.sampleFormat(), m_gain);
            result = pa_stream_write(m_stream, scaled.constData(), size_t(bytes), nullptr, 0,
                                     PA_SEEK_RELATIVE);
        } else {
            result = pa_stream_write(m_stream, data, size_t(bytes), nullptr, 0, PA_SEEK_RELATIVE);
        }
        return result < 0 ? -1 : bytes;
    }

    // Pull mode: the source is read as the stream takes it. When it runs dry the stream is
    // started even if its buffer is not full, so a take shorter than the buffer is heard.
    void pull()
    {
        if (!m_source || m_idle)
            return;
        const qint64 frame = std::max(1, m_format.bytesPerFrame());
        qint64 room = bytesFree();
        room -= room % frame;
        if (room > 0) {
            const QByteArray chunk = m_source->read(room);
            if (!chunk.isEmpty()) {
                write(chunk.constData(), chunk.size());
                return;
            }
        }
        if (room < 0 || !m_source->atEnd())
            return;
        {
            LoopLock lock(m_link.loop());
            if (ready())
                pa_operation_unref(pa_stream_trigger(m_stream, nullptr, nullptr));
        }
        m_idle = true;
        m_pullTimer.stop();
        emit stateChanged(QAudio::IdleState);
    }

    QAudioFormat m_format;
    qsizetype m_bufferSize = 0;
    qreal m_gain = 1.0;
    bool m_suspended = false;
    bool m_idle = false;
    StreamDevice m_device;
    QPointer<QIODevice> m_source;
    QTimer m_pullTimer;
};

class PulseSoundInput final : public SoundInput, private PulseStream
{
    friend class PulseStream;

public:
    PulseSoundInput(PulseLink& link, const QAudioFormat& format)
        : PulseStream(link), m_format(format),
          m_device([this](char* data, qint64 max) { return read(data, max); }, nullptr,
                   [this] { return available(); })
    {}

    ~PulseSoundInput() override
    {
        LoopLock lock(m_link.loop());
        release();
    }

    QAudioFormat format() const override { return m_format; }
    void setBufferSize(qsizetype bytes) override { m_bufferSize = bytes; }

    QIODevice* start() override
    {
        stop();
        {
            LoopLock lock(m_link.loop());
            const pa_sample_spec spec = sampleSpecOf(m_format);
            pa_context* context = pa_sample_spec_valid(&spec) ? m_link.readyContext() : nullptr;
            if (!newStream(context, "record", spec)) {
                m_openFailed = true;
                return nullptr;
            }
            pa_stream_set_state_callback(m_stream, &PulseSoundInput::onState, this);
            pa_stream_set_read_callback(m_stream, &PulseSoundInput::onRead, this);
            pa_buffer_attr attr{};
            attr.maxlength = static_cast<uint32_t>(-1);
            attr.tlength = static_cast<uint32_t>(-1);
            attr.prebuf = static_cast<uint32_t>(-1);
            attr.minreq = static_cast<uint32_t>(-1);
            attr.fragsize = bufferBytes(m_bufferSize, m_format);
            if (pa_stream_connect_record(m_stream, nullptr, &attr, PA_STREAM_ADJUST_LATENCY) < 0 ||
                !waitUntilReady()) {
                release();
                m_openFailed = true;
                return nullptr;
            }
        }
        m_device.open(QIODevice::ReadOnly | QIODevice::Unbuffered);
        emit stateChanged(QAudio::ActiveState);
        return &m_device;
    }

    void stop() override
    {
        const bool wasRunning = state() != QAudio::StoppedState;
        m_device.close();
        {
            LoopLock lock(m_link.loop());
            release();
            m_captured.clear();
            m_readyReadPosted = false;
        }
        m_openFailed = false;
        if (wasRunning)
            emit stateChanged(QAudio::StoppedState);
    }

    QAudio::State state() const override
    {
        LoopLock lock(m_link.loop());
        return m_stream && !failed() ? QAudio::ActiveState : QAudio::StoppedState;
    }

    QAudio::Error error() const override
    {
        LoopLock lock(m_link.loop());
        if (m_openFailed)
            return QAudio::OpenError;
        return failed() ? QAudio::FatalError : QAudio::NoError;
    }

private:
    static void onState(pa_stream* stream, void* user)
    {
        auto* self = static_cast<PulseSoundInput*>(user);
        pa_threaded_mainloop_signal(self->m_link.loop(), 0);
        if (!PA_STREAM_IS_GOOD(pa_stream_get_state(stream)))
            reportFailure(self);
    }

    void onFailed() { emit stateChanged(QAudio::StoppedState); }

    // On the loop's thread: what arrived is kept for the owner, who hears of it once for every
    // batch it has not read yet.
    static void onRead(pa_stream* stream, size_t, void* user)
    {
        auto* self = static_cast<PulseSoundInput*>(user);
        const void* data = nullptr;
        size_t bytes = 0;
        while (pa_stream_readable_size(stream) > 0 && pa_stream_peek(stream, &data, &bytes) == 0) {
            if (bytes == 0)
                break;
            // A hole in the recording (data null) is silence of that length.
            if (data)
                self->m_captured.append(static_cast<const char*>(data), qsizetype(bytes));
            else
                self->m_captured.append(qsizetype(bytes), self->silenceByte());
            pa_stream_drop(stream);
        }
        if (self->m_captured.isEmpty() || self->m_readyReadPosted)
            return;
        self->m_readyReadPosted = true;
        QMetaObject::invokeMethod(
            self,
            [self] {
                {
                    LoopLock lock(self->m_link.loop());
                    self->m_readyReadPosted = false;
                }
                if (self->m_device.isOpen())
                    emit self->m_device.readyRead();
            },
            Qt::QueuedConnection);
    }

    char silenceByte() const
    {
        return m_format.sampleFormat() == QAudioFormat::UInt8 ? char(0x80) : char(0);
    }

    qint64 read(char* data, qint64 max)
    {
        LoopLock lock(m_link.loop());
        const qint64 bytes = std::min<qint64>(max, m_captured.size());
        // A read of nothing may come with no buffer at all.
        if (bytes <= 0)
            return 0;
        std::memcpy(data, m_captured.constData(), size_t(bytes));
        m_captured.remove(0, bytes);
        return bytes;
    }

    qint64 available() const
    {
        LoopLock lock(m_link.loop());
        return m_captured.size();
    }

    QAudioFormat m_format;
    qsizetype m_bufferSize = 0;
    QByteArray m_captured; // guarded by the loop's lock
    bool m_readyReadPosted = false;
    StreamDevice m_device;
};

class PulseSoundSystem final : public SoundSystem
{
public:
    PulseSoundSystem()
        : m_link(clientName(), [this](bool lost) {
              QMetaObject::invokeMethod(
                  this, [this, lost] { setReconnecting(lost); }, Qt::QueuedConnection);
          })
    {}

    SoundEndpoint output() const override { return {reachable(), {}}; }
    SoundEndpoint input() const override { return {reachable(), {}}; }

    // The server converts whatever it is given.
    bool isFormatSupported(const SoundEndpoint& endpoint, const QAudioFormat& format) const override
    {
        const pa_sample_spec spec = sampleSpecOf(format);
        return endpoint.present && pa_sample_spec_valid(&spec);
    }

    QAudioFormat preferredFormat(const SoundEndpoint&) const override
    {
        QAudioFormat format;
        format.setSampleRate(48000);
        format.setChannelCount(2);
        format.setSampleFormat(QAudioFormat::Int16);
        return format;
    }

    std::unique_ptr<SoundOutput> openOutput(const SoundEndpoint& endpoint,
                                            const QAudioFormat& format) override
    {
        if (!endpoint.present)
            return nullptr;
        return std::make_unique<PulseSoundOutput>(m_link, format);
    }

    std::unique_ptr<SoundInput> openInput(const SoundEndpoint& endpoint,
                                          const QAudioFormat& format) override
    {
        if (!endpoint.present)
            return nullptr;
        return std::make_unique<PulseSoundInput>(m_link, format);
    }

private:
    static QByteArray clientName()
    {
        const QString name = QCoreApplication::applicationName();
        return name.isEmpty() ? QByteArrayLiteral("yunduichendu") : name.toUtf8();
    }

    bool reachable() const
    {
        LoopLock lock(m_link.loop());
        return m_link.readyContext() != nullptr;
    }

    mutable PulseLink m_link;
};

} // namespace

SoundSystem& platformSoundSystem()
{
    // Made once and never destroyed: streams of objects that end after main (a worker left
    // behind) must never find it gone.
    static SoundSystem* const system = [] {
        auto* made = new PulseSoundSystem;
        if (const QCoreApplication* app = QCoreApplication::instance())
            made->moveToThread(app->thread());
        return made;
    }();
    return *system;
}

} // namespace yd

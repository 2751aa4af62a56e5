#include "core/common/sound_streams.h"

#include "core/common/write_result.h"

#include <QAudioSink>
#include <QAudioSource>
#include <QMediaDevices>

#include <atomic>

namespace yd {

namespace {

// Read wherever a window words its notice, set on the thread of the system that reports it.
std::atomic<int> g_systemsReconnecting{0};

class QtSoundOutput final : public SoundOutput
{
public:
    QtSoundOutput(const QAudioDevice& device, const QAudioFormat& format) : m_sink(device, format)
    {
        connect(&m_sink, &QAudioSink::stateChanged, this, &SoundOutput::stateChanged);
    }

    QAudioFormat format() const override { return m_sink.format(); }
    void setBufferSize(qsizetype bytes) override { m_sink.setBufferSize(bytes); }
    QIODevice* start() override { return m_sink.start(); }
    void start(QIODevice* source) override { m_sink.start(source); }
    void stop() override { m_sink.stop(); }
    void suspend() override { m_sink.suspend(); }
    void resume() override { m_sink.resume(); }
    qint64 bytesFree() const override { return m_sink.bytesFree(); }
    qint64 processedUSecs() const override { return m_sink.processedUSecs(); }
    void setVolume(qreal gain) override { m_sink.setVolume(gain); }
    QAudio::State state() const override { return m_sink.state(); }
    QAudio::Error error() const override { return m_sink.error(); }

private:
    QAudioSink m_sink;
};

class QtSoundInput final : public SoundInput
{
public:
    QtSoundInput(const QAudioDevice& device, const QAudioFormat& format) : m_source(device, format)
    {
        connect(&m_source, &QAudioSource::stateChanged, this, &SoundInput::stateChanged);
    }

    QAudioFormat format() const override { return m_source.format(); }
    void setBufferSize(qsizetype bytes) override { m_source.setBufferSize(bytes); }
    QIODevice* start() override { return m_source.start(); }
    void stop() override { m_source.stop(); }
    QAudio::State state() const override { return m_source.state(); }
    QAudio::Error error() const override { return m_source.error(); }

private:
    QAudioSource m_source;
};

} // namespace

void SoundSystem::setReconnecting(bool reconnecting)
{
    if (m_reconnecting == reconnecting)
        return;
    m_reconnecting = reconnecting;
    g_systemsReconnecting += reconnecting ? 1 : -1;
    if (reconnecting)
        emit serverLost();
    else
        emit serverBack();
}

QtSoundSystem::QtSoundSystem(DeviceSource input, DeviceSource output, QObject* parent)
    : SoundSystem(parent), m_input(std::move(input)), m_output(std::move(output))
{
    if (!m_input)
        m_input = [] {
            return QMediaDevices::defaultAudioInput();
        };
    if (!m_output)
        m_output = [] {
            return QMediaDevices::defaultAudioOutput();
        };
}

SoundEndpoint QtSoundSystem::output() const
{
    const QAudioDevice device = m_output();
    return {!device.isNull(), device};
}

SoundEndpoint QtSoundSystem::input() const
{
    const QAudioDevice device = m_input();
    return {!device.isNull(), device};
}

bool QtSoundSystem::isFormatSupported(const SoundEndpoint& endpoint,
                                      const QAudioFormat& format) const
{
    return endpoint.present && endpoint.qtDevice.isFormatSupported(format);
}

QAudioFormat QtSoundSystem::preferredFormat(const SoundEndpoint& endpoint) const
{
    return endpoint.qtDevice.preferredFormat();
}

std::unique_ptr<SoundOutput> QtSoundSystem::openOutput(const SoundEndpoint& endpoint,
                                                       const QAudioFormat& format)
{
    if (!endpoint.present)
        return nullptr;
    return std::make_unique<QtSoundOutput>(endpoint.qtDevice, format);
}

std::unique_ptr<SoundInput> QtSoundSystem::openInput(const SoundEndpoint& endpoint,
                                                     const QAudioFormat& format)
{
    if (!endpoint.present)
        return nullptr;
    return std::make_unique<QtSoundInput>(endpoint.qtDevice, format);
}

QString soundUnavailableNotice()
{
    return g_systemsReconnecting > 0 ? soundServerLostNotice() : noSoundDeviceNotice();
}

QString soundServerLostNotice()
{
    return QStringLiteral("声音服务断开了，正在重新连接…");
}

QString soundServerBackNotice()
{
    return QStringLiteral("声音恢复了。");
}

} // namespace yd

#pragma once

#include <QAudioFormat>
#include <QAudioSink>
#include <QBuffer>
#include <QMediaDevices>

#include <memory>

namespace yd::bench {

// One second of silence playing on the default output, as the reader keeps a stream open: the
// references' share of Qt Multimedia and of the sound server's client.
class SilentStream
{
public:
    SilentStream() : m_silence(48000 * 4, '\0'), m_buffer(&m_silence)
    {
        QAudioFormat format;
        format.setSampleRate(48000);
        format.setChannelCount(2);
        format.setSampleFormat(QAudioFormat::Int16);
        m_buffer.open(QIODevice::ReadOnly);
        m_sink = std::make_unique<QAudioSink>(QMediaDevices::defaultAudioOutput(), format);
        m_sink->start(&m_buffer);
    }

private:
    QByteArray m_silence;
    QBuffer m_buffer;
    std::unique_ptr<QAudioSink> m_sink;
};

} // namespace yd::bench

#include "core/reader/sound_file_reader.h"

#include "core/common/sound_io.h"
#include "core/common/text_file.h"

#include <sndfile.h>

#include <QDebug>

#include <cstdio>

namespace yd {

SoundFileReader::SoundFileReader(const QString& path) : m_file(path)
{
    // A pipe or device in a sound file's place would block the open until something writes.
    if (!isRegularFile(path) || !m_file.open(QIODevice::ReadOnly))
        return;
    SF_INFO info{};
    m_sound = sf_open_virtual(&soundIo(), SFM_READ, &info, soundIoUser(m_file));
    if (!m_sound) {
        qDebug() << "sound file not decodable:" << path << sf_strerror(nullptr);
        m_file.close();
        return;
    }
    // A header may claim anything. Rates and channel counts no recording has, or a length of
    // more than a day, would make the player stretch, mix or wait beyond reason: such a file
    // is as unplayable as a missing one.
    const bool sane = info.channels >= kMinChannels && info.channels <= kMaxChannels &&
                      info.samplerate >= kMinSampleRate && info.samplerate <= kMaxSampleRate &&
                      info.frames >= 0 && info.frames / info.samplerate <= kMaxSeconds;
    if (!sane) {
        qDebug() << "sound file not playable:" << path << info.samplerate << "Hz" << info.channels
                 << "channels" << info.frames << "frames";
        sf_close(m_sound);
        m_sound = nullptr;
        m_file.close();
        return;
    }
    m_sampleRate = info.samplerate;
    m_channels = info.channels;
    m_frames = info.frames > 0 ? info.frames : 0;
}

SoundFileReader::~SoundFileReader()
{
    if (m_sound)
        sf_close(m_sound);
}

qint64 SoundFileReader::durationMs() const
{
    return m_sampleRate > 0 ? m_frames * 1000 / m_sampleRate : 0;
}

qsizetype SoundFileReader::read(std::vector<float>& out, qsizetype maxFrames)
{
    out.clear();
    if (!m_sound || maxFrames <= 0)
        return 0;
    out.resize(static_cast<size_t>(maxFrames) * static_cast<size_t>(m_channels));
    const sf_count_t got = sf_readf_float(m_sound, out.data(), maxFrames);
    const qsizetype frames = got > 0 ? static_cast<qsizetype>(got) : 0;
    out.resize(static_cast<size_t>(frames) * static_cast<size_t>(m_channels));
    return frames;
}

} // namespace yd

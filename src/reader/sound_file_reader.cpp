#include "reader/sound_file_reader.h"

#include <sndfile.h>

#include <QDebug>

#include <cstdio>

namespace yd {

namespace {

QFile& fileOf(void* user)
{
    return *static_cast<QFile*>(user);
}

sf_count_t fileLength(void* user)
{
    return fileOf(user).size();
}

sf_count_t fileSeek(sf_count_t offset, int whence, void* user)
{
    QFile& file = fileOf(user);
    qint64 target = offset;
    if (whence == SEEK_CUR)
        target += file.pos();
    else if (whence == SEEK_END)
        target += file.size();
    if (target < 0 || !file.seek(target))
        return -1;
    return file.pos();
}

sf_count_t fileRead(void* buffer, sf_count_t count, void* user)
{
    const qint64 n = fileOf(user).read(static_cast<char*>(buffer), count);
    return n < 0 ? 0 : n;
}

sf_count_t fileWrite(const void*, sf_count_t, void*)
{
    return 0;
}

sf_count_t fileTell(void* user)
{
    return fileOf(user).pos();
}

SF_VIRTUAL_IO qtFileIo{fileLength, fileSeek, fileRead, fileWrite, fileTell};

} // namespace

SoundFileReader::SoundFileReader(const QString& path) : m_file(path)
{
    if (path.isEmpty() || !m_file.open(QIODevice::ReadOnly))
        return;
    SF_INFO info{};
    m_sound = sf_open_virtual(&qtFileIo, SFM_READ, &info, &m_file);
    if (!m_sound) {
        qDebug() << "sound file not decodable:" << path << sf_strerror(nullptr);
        m_file.close();
        return;
    }
    if (info.channels <= 0 || info.samplerate <= 0) {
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

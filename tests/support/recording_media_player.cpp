#include "support/recording_media_player.h"

namespace yd::test {

void RecordingMediaPlayer::setUrl(const QString& path)
{
    log.append(u"setUrl " + path);
    m_playlist.clear();
    m_state = path.isEmpty() ? State::Stopped : State::Playing;
}

void RecordingMediaPlayer::newPlaylist(const QString& name)
{
    log.append(u"newPlaylist " + name);
    m_playlist.clear();
    m_state = State::Stopped;
}

void RecordingMediaPlayer::insertItem(int index, const QString& path)
{
    log.append(QStringLiteral("insertItem %1 %2").arg(index).arg(path));
    m_playlist.insert(qBound(0, index, static_cast<int>(m_playlist.size())), path);
}

void RecordingMediaPlayer::play()
{
    log.append(QStringLiteral("play"));
    m_state = State::Playing;
}

void RecordingMediaPlayer::pause()
{
    log.append(QStringLiteral("pause"));
    if (m_state == State::Playing)
        m_state = State::Paused;
}

void RecordingMediaPlayer::resume()
{
    log.append(QStringLiteral("resume"));
    if (m_state == State::Paused)
        m_state = State::Playing;
}

void RecordingMediaPlayer::stop()
{
    log.append(QStringLiteral("stop"));
    m_state = State::Stopped;
}

void RecordingMediaPlayer::setVolume(int volume)
{
    log.append(QStringLiteral("setVolume %1").arg(volume));
    m_volume = volume;
}

} // namespace yd::test

#include "support/recording_media_player.h"

namespace yd::test {

void RecordingMediaPlayer::setUrl(const QString& path)
{
    log.append(u"setUrl " + path);
    m_playlist.clear();
    m_started = path.isEmpty() ? QStringList() : QStringList{path};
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
    m_started = m_playlist;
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

void RecordingMediaPlayer::setTempo(double tempo)
{
    log.append(QStringLiteral("setTempo %1").arg(tempo));
    m_tempo = tempo;
}

void RecordingMediaPlayer::beginItem(int index, qint64 durationMs)
{
    m_durationMs = durationMs;
    // The real player announces the state first, then the item.
    if (m_state != State::Playing)
        emit stateChanged(m_state = State::Playing);
    emit itemStarted(index, m_started.value(index));
}

void RecordingMediaPlayer::finish()
{
    m_durationMs = 0;
    emit stateChanged(m_state = State::Stopped);
}

} // namespace yd::test

#pragma once

#include "reader/media_player.h"

#include <QStringList>

namespace yd::test {

// A player that plays nothing and writes down every command in order, one entry each:
// "setUrl <path>", "newPlaylist <name>", "insertItem <index> <path>", "play", "pause",
// "resume", "stop", "setVolume <n>". Keeps a playlist count so callers can append as they
// would on the real player.
class RecordingMediaPlayer final : public MediaPlayer
{
public:
    void setUrl(const QString& path) override;
    void newPlaylist(const QString& name) override;
    int currentPlaylistCount() const override { return static_cast<int>(m_playlist.size()); }
    void insertItem(int index, const QString& path) override;
    void play() override;
    void pause() override;
    void resume() override;
    void stop() override;
    State state() const override { return m_state; }
    qint64 positionMs() const override { return 0; }
    qint64 durationMs() const override { return 0; }
    int volume() const override { return m_volume; }
    void setVolume(int volume) override;

    // The items of the current playlist, in playing order.
    const QStringList& playlist() const { return m_playlist; }

    QStringList log;

private:
    QStringList m_playlist;
    State m_state = State::Stopped;
    int m_volume = 50;
};

} // namespace yd::test

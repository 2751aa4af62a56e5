#pragma once

#include "core/reader/media_player.h"

#include <QStringList>

namespace yd::test {

// A player that plays nothing and writes down every command in order, one entry each:
// "setUrl <path>", "newPlaylist <name>", "insertItem <index> <path>", "play", "pause",
// "resume", "stop", "setVolume <n>", "setTempo <t>". Keeps a playlist count so callers can
// append as they would on the real player. A test plays the part of the sound: beginItem and
// finish send the signals the real player sends as an item begins to sound and the queue ends.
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
    qint64 durationMs() const override { return m_durationMs; }
    int volume() const override { return m_volume; }
    void setVolume(int volume) override;
    void setTempo(double tempo) override;
    double tempo() const override { return m_tempo; }

    // The item at index of what was last started (the URL, or the playlist) begins to sound and
    // lasts durationMs: Playing, if not already, then itemStarted.
    void beginItem(int index, qint64 durationMs);
    // The last item has been heard: Stopped.
    void finish();
    // What was last started: the URL, or the playlist's items.
    const QStringList& started() const { return m_started; }

    // The items of the current playlist, in playing order.
    const QStringList& playlist() const { return m_playlist; }

    QStringList log;

private:
    QStringList m_playlist;
    QStringList m_started;
    State m_state = State::Stopped;
    int m_volume = 50;
    double m_tempo = 1.0;
    qint64 m_durationMs = 0;
};

} // namespace yd::test

#pragma once

#include "core/reader/media_player.h"

#include <QStringList>
#include <QThread>

namespace yd {

class AudioEngine;
class SoundSystem;

// Plays files on the default audio output. Files are decoded on a worker thread and converted
// into one fixed output format, so a queue runs back to back through one open device stream
// with no gap. A file that is missing or cannot be decoded is skipped without a word; without
// an audio device nothing sounds and every command still works. Nothing runs while idle. A
// stream that fails (the sound server went away) is dropped, and the next request opens a new
// one, so the sound comes back with the server.
class AudioFilePlayer final : public MediaPlayer
{
    Q_OBJECT

public:
    // On the platform's sound system.
    explicit AudioFilePlayer(QObject* parent = nullptr);
    // On the given one, which outlives the player.
    explicit AudioFilePlayer(SoundSystem& sound, QObject* parent = nullptr);
    ~AudioFilePlayer() override;

    void setUrl(const QString& path) override;
    void newPlaylist(const QString& name) override;
    int currentPlaylistCount() const override;
    void insertItem(int index, const QString& path) override;
    void play() override;

    void pause() override;
    void resume() override;
    void stop() override;
    State state() const override;
    qint64 positionMs() const override;
    qint64 durationMs() const override;
    int volume() const override;
    void setVolume(int volume) override;
    void setTempo(double tempo) override;
    double tempo() const override;

signals:
    // The first samples of a start went to the audio device at this moment, in nanoseconds of
    // std::chrono::steady_clock. For measuring how fast playback answers.
    void firstSampleWritten(qint64 steadyClockNs);

private:
    void startQueue(const QStringList& paths);
    void stopQueue();
    void setState(State state);
    void onEngineState(quint64 generation, yd::MediaPlayer::State state);
    void onEngineItem(quint64 generation, int index, const QString& path, qint64 durationMs);
    void onEnginePosition(quint64 generation, qint64 positionMs);

    SoundSystem& m_sound;
    QThread* m_thread = nullptr; // owned; left behind only if it does not stop in time
    AudioEngine* m_engine = nullptr;
    // Every start and stop begins a new generation; what the engine says about an older one
    // is stale and ignored.
    quint64 m_generation = 0;
    QStringList m_playlist;
    State m_state = State::Stopped;
    qint64 m_positionMs = 0;
    qint64 m_durationMs = 0;
    int m_volume = 50;
    double m_tempo = 1.0;
};

} // namespace yd

#pragma once

#include <QObject>
#include <QString>

namespace yd {

// The reader's player: takes file paths, plays them on its own and shows no error dialog; all it
// lets the window know is that no sound device is there. A path replaces whatever is loaded and
// starts at once; an empty path stops and unloads. A playlist is an ordered queue played back
// to back from its first item, each item once; a file that is missing or cannot be decoded is
// skipped.
class MediaPlayer : public QObject
{
    Q_OBJECT

public:
    enum class State
    {
        Stopped,
        Playing,
        Paused
    };
    Q_ENUM(State)

    using QObject::QObject;

    // Replace-and-start; an empty path stops playback and unloads the media.
    virtual void setUrl(const QString& path) = 0;

    // A new, empty playlist becomes the current one, replacing any loaded media.
    virtual void newPlaylist(const QString& name) = 0;
    virtual int currentPlaylistCount() const = 0;
    // Inserts a file into the current playlist; an index equal to the count appends it.
    virtual void insertItem(int index, const QString& path) = 0;
    // Starts the current playlist from its first item.
    virtual void play() = 0;

    // Transport for the player's own control bar.
    virtual void pause() = 0;
    virtual void resume() = 0;
    virtual void stop() = 0;
    virtual State state() const = 0;
    virtual qint64 positionMs() const = 0; // within the item playing
    virtual qint64 durationMs() const = 0; // of the item playing; 0 when unknown
    virtual int volume() const = 0;        // 0..100
    virtual void setVolume(int volume) = 0;

    // Speed of speech with its pitch kept: 1 as recorded, 0.75 a quarter slower. It applies
    // from the next start (setUrl, play); what plays already keeps its speed. Positions and
    // durations are then those heard, and itemStarted still comes as each item begins to sound.
    // A player that cannot change speed plays everything as recorded.
    virtual void setTempo(double tempo) { Q_UNUSED(tempo); }
    virtual double tempo() const { return 1.0; }

signals:
    void stateChanged(yd::MediaPlayer::State state);
    // Emitted a few times a second while playing, never while stopped or paused.
    void positionChanged(qint64 positionMs);
    // The item that now plays (its index in the queue); lets a caller follow a queue.
    void itemStarted(int index, const QString& path);
    // No sound device could be opened, or the one in use went away: nothing is heard. The next
    // request tries again, so the sound comes back with the device.
    void soundDeviceUnavailable();
};

} // namespace yd

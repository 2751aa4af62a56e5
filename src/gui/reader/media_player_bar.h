#pragma once

#include "core/reader/media_player.h"

#include <QColor>
#include <QIcon>
#include <QWidget>

class QLabel;
class QSlider;
class QToolButton;

namespace yd {

// The player's own small transport bar: play/pause, stop, where the item stands and the
// volume. It only drives the player it is given and follows its signals.
class MediaPlayerBar final : public QWidget
{
    Q_OBJECT

public:
    explicit MediaPlayerBar(MediaPlayer& player, QWidget* parent = nullptr);

    QSize sizeHint() const override;

    // "m:ss / m:ss"
    static QString timeText(qint64 positionMs, qint64 durationMs);

    // A short word before the position, on a colour of its own: whose voice plays (老师示范,
    // 机器朗读). Empty hides it.
    void setTag(const QString& text, const QColor& paper = {});

    // The bar shrinks with its window: its buttons' pictures and its margins follow the scale
    // (its text follows the window's font).
    void setScale(qreal scale);

private:
    void togglePlay();
    void showState(MediaPlayer::State state);
    void showPosition(qint64 positionMs);
    void showVolume(int volume);

    MediaPlayer& m_player;
    QToolButton* m_playPause = nullptr;
    QToolButton* m_stop = nullptr;
    QSlider* m_position = nullptr;
    QLabel* m_time = nullptr;
    QLabel* m_tag = nullptr;
    QLabel* m_volumeIcon = nullptr;
    QSlider* m_volume = nullptr;
    qreal m_scale = 1.0;
    // Made once: every new icon fills the pixmap cache anew at each change of state, so that
    // memory grew with every narration started.
    QIcon m_playIcon;
    QIcon m_pauseIcon;
    QIcon m_volumeOn;
    QIcon m_volumeOff;
};

} // namespace yd

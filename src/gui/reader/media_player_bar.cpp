#include "gui/reader/media_player_bar.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLayout>
#include <QSlider>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

#include <QColor>
#include <QPalette>

namespace yd {

namespace {

QString minutesAndSeconds(qint64 ms)
{
    const qint64 seconds = std::max<qint64>(0, ms) / 1000;
    return QStringLiteral("%1:%2").arg(seconds / 60).arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

} // namespace

MediaPlayerBar::MediaPlayerBar(MediaPlayer& player, QWidget* parent)
    : QWidget(parent), m_player(player)
{
    setObjectName(QStringLiteral("MediaPlayerBar"));
    QFont small = font();
    small.setPointSizeF(8);
    setFont(small);

    m_position = new QSlider(Qt::Horizontal, this);
    m_position->setObjectName(QStringLiteral("position"));
    // The player offers no seeking: the slider shows where the item stands and takes no input.
    m_position->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_position->setFocusPolicy(Qt::NoFocus);
    m_position->setRange(0, 0);
    m_time = new QLabel(this);
    m_time->setObjectName(QStringLiteral("time"));
    m_tag = new QLabel(this);
    m_tag->setObjectName(QStringLiteral("voiceTag"));
    m_tag->setAutoFillBackground(true);
    m_tag->setAlignment(Qt::AlignCenter);
    QFont bold = small;
    bold.setBold(true);
    m_tag->setFont(bold);
    m_tag->hide();

    m_playIcon = style()->standardIcon(QStyle::SP_MediaPlay);
    m_pauseIcon = style()->standardIcon(QStyle::SP_MediaPause);
    m_volumeOn = style()->standardIcon(QStyle::SP_MediaVolume);
    m_volumeOff = style()->standardIcon(QStyle::SP_MediaVolumeMuted);
    m_playPause = new QToolButton(this);
    m_playPause->setObjectName(QStringLiteral("playPause"));
    m_stop = new QToolButton(this);
    m_stop->setObjectName(QStringLiteral("stop"));
    m_stop->setIcon(style()->standardIcon(QStyle::SP_MediaStop));
    m_stop->setToolTip(QStringLiteral("停止"));
    m_volumeIcon = new QLabel(this);
    m_volume = new QSlider(Qt::Horizontal, this);
    m_volume->setObjectName(QStringLiteral("volume"));
    m_volume->setRange(0, 100);
    m_volume->setToolTip(QStringLiteral("音量"));
    for (QToolButton* button : {m_playPause, m_stop}) {
        button->setAutoRaise(true);
        button->setIconSize(QSize(20, 20));
    }

    auto* top = new QHBoxLayout;
    top->setSpacing(4);
    top->addWidget(m_tag);
    top->addWidget(m_position, 1);
    top->addWidget(m_time);
    auto* bottom = new QHBoxLayout;
    bottom->setSpacing(2);
    bottom->addWidget(m_playPause);
    bottom->addWidget(m_stop);
    bottom->addSpacing(6);
    bottom->addWidget(m_volumeIcon);
    bottom->addWidget(m_volume, 1);
    auto* rows = new QVBoxLayout(this);
    rows->setContentsMargins(4, 2, 4, 2);
    rows->setSpacing(0);
    rows->addLayout(top);
    rows->addLayout(bottom);

    connect(m_playPause, &QToolButton::clicked, this, &MediaPlayerBar::togglePlay);
    connect(m_stop, &QToolButton::clicked, this, [this] { m_player.stop(); });
    connect(m_volume, &QSlider::valueChanged, this, [this](int volume) {
        m_player.setVolume(volume);
        showVolume(volume);
    });
    connect(&m_player, &MediaPlayer::stateChanged, this, &MediaPlayerBar::showState);
    connect(&m_player, &MediaPlayer::positionChanged, this, &MediaPlayerBar::showPosition);
    connect(&m_player, &MediaPlayer::itemStarted, this,
            [this] { showPosition(m_player.positionMs()); });

    {
        const QSignalBlocker quiet(m_volume);
        m_volume->setValue(m_player.volume());
    }
    showVolume(m_player.volume());
    showState(m_player.state());
}

QSize MediaPlayerBar::sizeHint() const
{
    return {qRound(200 * m_scale), qRound(67 * m_scale)};
}

void MediaPlayerBar::setScale(qreal scale)
{
    m_scale = scale;
    const int icon = qMax(8, qRound(20 * scale));
    for (QToolButton* button : {m_playPause, m_stop})
        button->setIconSize(QSize(icon, icon));
    const int margin = qMax(1, qRound(4 * scale));
    layout()->setContentsMargins(margin, qMax(0, qRound(2 * scale)), margin,
                                 qMax(0, qRound(2 * scale)));
    showVolume(m_volume->value());
}

void MediaPlayerBar::setTag(const QString& text, const QColor& paper)
{
    m_tag->setText(text);
    QPalette palette = m_tag->palette();
    palette.setColor(QPalette::Window,
                     paper.isValid() ? paper : this->palette().color(QPalette::Window));
    m_tag->setPalette(palette);
    m_tag->setVisible(!text.isEmpty());
    const int pad = qMax(1, qRound(3 * m_scale));
    m_tag->setContentsMargins(pad, 0, pad, 0);
}

QString MediaPlayerBar::timeText(qint64 positionMs, qint64 durationMs)
{
    return minutesAndSeconds(positionMs) + QStringLiteral(" / ") + minutesAndSeconds(durationMs);
}

void MediaPlayerBar::togglePlay()
{
    switch (m_player.state()) {
    case MediaPlayer::State::Playing:
        m_player.pause();
        break;
    case MediaPlayer::State::Paused:
        m_player.resume();
        break;
    case MediaPlayer::State::Stopped:
        m_player.play();
        break;
    }
}

void MediaPlayerBar::showState(MediaPlayer::State state)
{
    const bool playing = state == MediaPlayer::State::Playing;
    m_playPause->setIcon(playing ? m_pauseIcon : m_playIcon);
    m_playPause->setToolTip(playing ? QStringLiteral("暂停") : QStringLiteral("播放"));
    m_stop->setEnabled(state != MediaPlayer::State::Stopped);
    showPosition(state == MediaPlayer::State::Stopped ? 0 : m_player.positionMs());
}

void MediaPlayerBar::showPosition(qint64 positionMs)
{
    const qint64 duration = m_player.durationMs();
    m_position->setRange(0, static_cast<int>(std::min<qint64>(duration, INT_MAX)));
    m_position->setValue(static_cast<int>(std::clamp<qint64>(positionMs, 0, duration)));
    m_time->setText(timeText(positionMs, duration));
}

void MediaPlayerBar::showVolume(int volume)
{
    m_volumeIcon->setPixmap(
        (volume == 0 ? m_volumeOff : m_volumeOn).pixmap(qMax(8, qRound(16 * m_scale))));
}

} // namespace yd

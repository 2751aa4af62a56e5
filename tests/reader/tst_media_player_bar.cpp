#include "gui/reader/media_player_bar.h"

#include <QLabel>
#include <QSlider>
#include <QTest>
#include <QToolButton>

using namespace yd;
using namespace Qt::StringLiterals;

namespace {

using State = MediaPlayer::State;

// Records the commands the bar gives and plays back the signals a test makes it send.
class ScriptedPlayer final : public MediaPlayer
{
public:
    void setUrl(const QString& path) override { calls << u"setUrl "_s + path; }
    void newPlaylist(const QString&) override { calls << u"newPlaylist"_s; }
    int currentPlaylistCount() const override { return 0; }
    void insertItem(int, const QString&) override { calls << u"insertItem"_s; }
    void play() override { calls << u"play"_s; }
    void pause() override { calls << u"pause"_s; }
    void resume() override { calls << u"resume"_s; }
    void stop() override { calls << u"stop"_s; }
    State state() const override { return m_state; }
    qint64 positionMs() const override { return m_position; }
    qint64 durationMs() const override { return m_duration; }
    int volume() const override { return m_volume; }
    void setVolume(int volume) override
    {
        calls << u"setVolume %1"_s.arg(volume);
        m_volume = volume;
    }

    void enter(State state)
    {
        m_state = state;
        emit stateChanged(state);
    }
    void startItem(qint64 durationMs)
    {
        m_duration = durationMs;
        m_position = 0;
        emit itemStarted(0, u"x.mp3"_s);
    }
    void moveTo(qint64 positionMs)
    {
        m_position = positionMs;
        emit positionChanged(positionMs);
    }

    QStringList calls;
    int m_volume = 50;

private:
    State m_state = State::Stopped;
    qint64 m_position = 0;
    qint64 m_duration = 0;
};

template <typename T> T* child(QWidget& bar, const char* name)
{
    T* widget = bar.findChild<T*>(QString::fromLatin1(name));
    if (!widget)
        qFatal("no child %s", name);
    return widget;
}

} // namespace

class TestMediaPlayerBar : public QObject
{
    Q_OBJECT

private slots:
    void playPauseFollowsTheState_data()
    {
        QTest::addColumn<State>("state");
        QTest::addColumn<QString>("toolTip");
        QTest::addColumn<QString>("command");
        QTest::addColumn<bool>("stopEnabled");
        QTest::newRow("stopped starts the playlist")
            << State::Stopped << u"播放"_s << u"play"_s << false;
        QTest::newRow("playing pauses") << State::Playing << u"暂停"_s << u"pause"_s << true;
        QTest::newRow("paused resumes") << State::Paused << u"播放"_s << u"resume"_s << true;
    }
    void playPauseFollowsTheState()
    {
        QFETCH(State, state);
        QFETCH(QString, toolTip);
        QFETCH(QString, command);
        QFETCH(bool, stopEnabled);
        ScriptedPlayer player;
        MediaPlayerBar bar(player);
        player.enter(state);
        auto* toggle = child<QToolButton>(bar, "playPause");
        QCOMPARE(toggle->toolTip(), toolTip);
        QCOMPARE(child<QToolButton>(bar, "stop")->isEnabled(), stopEnabled);
        toggle->click();
        QCOMPARE(player.calls, QStringList{command});
    }

    void stopButtonStops()
    {
        ScriptedPlayer player;
        MediaPlayerBar bar(player);
        player.enter(State::Playing);
        child<QToolButton>(bar, "stop")->click();
        QCOMPARE(player.calls, QStringList{u"stop"_s});
    }

    void volumeStartsAtThePlayersAndDrivesIt()
    {
        ScriptedPlayer player;
        player.m_volume = 30;
        MediaPlayerBar bar(player);
        auto* volume = child<QSlider>(bar, "volume");
        QCOMPARE(volume->value(), 30);
        QVERIFY(player.calls.isEmpty()); // showing the volume does not set it
        volume->setValue(75);
        QCOMPARE(player.calls, QStringList{u"setVolume 75"_s});
        QCOMPARE(player.volume(), 75);
    }

    void positionAgainstDuration_data()
    {
        QTest::addColumn<qint64>("durationMs");
        QTest::addColumn<qint64>("positionMs");
        QTest::addColumn<QString>("text");
        QTest::newRow("start") << qint64(4200) << qint64(0) << u"0:00 / 0:04"_s;
        QTest::newRow("over a minute") << qint64(125000) << qint64(65400) << u"1:05 / 2:05"_s;
        QTest::newRow("unknown length") << qint64(0) << qint64(3000) << u"0:03 / 0:00"_s;
        QTest::newRow("long") << qint64(3725000) << qint64(3599999) << u"59:59 / 62:05"_s;
    }
    void positionAgainstDuration()
    {
        QFETCH(qint64, durationMs);
        QFETCH(qint64, positionMs);
        QFETCH(QString, text);
        ScriptedPlayer player;
        MediaPlayerBar bar(player);
        player.enter(State::Playing);
        player.startItem(durationMs);
        player.moveTo(positionMs);
        QCOMPARE(child<QLabel>(bar, "time")->text(), text);
        auto* slider = child<QSlider>(bar, "position");
        QCOMPARE(slider->maximum(), int(durationMs));
        QCOMPARE(slider->value(), int(std::min(positionMs, durationMs)));

        player.enter(State::Stopped);
        QCOMPARE(slider->value(), 0);
        QVERIFY(child<QLabel>(bar, "time")->text().startsWith(u"0:00 / "_s));
    }

    void fitsItsPlace()
    {
        ScriptedPlayer player;
        MediaPlayerBar bar(player);
        bar.resize(200, 67);
        bar.show();
        QVERIFY(QTest::qWaitForWindowExposed(&bar));
        QVERIFY(bar.minimumSizeHint().width() <= 200);
        QVERIFY(bar.minimumSizeHint().height() <= 67);
        for (QWidget* w : bar.findChildren<QWidget*>())
            QVERIFY2(bar.rect().contains(w->geometry()), qPrintable(w->objectName()));
    }
};

QTEST_MAIN(TestMediaPlayerBar)
#include "tst_media_player_bar.moc"

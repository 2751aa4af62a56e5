#include "core/reader/audio_file_player.h"
#include "support/audio_probe.h"

#include <QAudioDevice>
#include <QMediaDevices>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace yd;
using namespace yd::test;
using namespace Qt::StringLiterals;

// A machine without sound: the player takes every command, sounds nothing and stays usable.
class TestAudioPlayerWithoutDevice : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY(QMediaDevices::defaultAudioOutput().isNull()); }

    void everyCommandEndsStopped_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("single path") << u"url"_s;
        QTest::newRow("playlist") << u"playlist"_s;
    }
    void everyCommandEndsStopped()
    {
        QFETCH(QString, how);
        QTemporaryDir dir;
        const QString tone = dir.filePath(u"t.wav"_s);
        QVERIFY(writeTone(tone, 440, 0.3, 48000, 2, SoundFileKind::Wav16));
        AudioFilePlayer player;
        QSignalSpy items(&player, &MediaPlayer::itemStarted);
        QSignalSpy positions(&player, &MediaPlayer::positionChanged);
        QSignalSpy states(&player, &MediaPlayer::stateChanged);
        if (how == u"url"_s) {
            player.setUrl(tone);
        } else {
            player.newPlaylist(u"wav"_s);
            player.insertItem(0, tone);
            player.insertItem(1, tone);
            player.play();
        }
        player.setVolume(80);
        player.pause();
        player.resume();
        QTest::qWait(300);
        QCOMPARE(player.state(), MediaPlayer::State::Stopped);
        QVERIFY(items.isEmpty());
        QVERIFY(positions.isEmpty());
        QVERIFY(states.isEmpty());
        QCOMPARE(player.volume(), 80);
        player.setUrl(QString());
        QCOMPARE(player.state(), MediaPlayer::State::Stopped);
    }
};

int main(int argc, char* argv[])
{
    // Point the sound system at a server that does not exist, before Qt looks for devices.
    qputenv("PULSE_SERVER", "unix:/nonexistent/pulse/native");
    QCoreApplication app(argc, argv);
    TestAudioPlayerWithoutDevice test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_audio_player_without_device.moc"

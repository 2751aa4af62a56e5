// The sound server goes away in the middle of a recording, and later in the middle of a
// narration, and comes back each time, as when the audio service crashes and restarts. The take
// recorded so far is saved, the program never crashes, the child is told, and the narration is
// heard again once the server is back, without restarting the program.
//
// Qt 6.4's PulseAudio back end connects again once, about three seconds after a loss; a server
// still gone then stays gone for the process. The server is back within that time here. The
// second loss is one the back end does not always pass on to the streams: the player must find
// it out by itself.
#include "app/app_controller.h"
#include "app/session.h"
#include "reader/audio_file_player.h"
#include "reader/reader_window.h"
#include "reader/sound_file_reader.h"
#include "recorder/qt_capture_device.h"
#include "recorder/recorder_window.h"
#include "support/audio_probe.h"
#include "support/fakes.h"
#include "support/sandbox_folder.h"
#include "support/system_faults.h"

#include <QLabel>
#include <QMediaDevices>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

using namespace yd;
using namespace yd::test;
using namespace Qt::StringLiterals;

namespace {

constexpr double kVoiceHz = 1000;
constexpr double kNarrationHz = 660;

void click(QWidget* window, const QString& name)
{
    auto* button = window ? window->findChild<QPushButton*>(name) : nullptr;
    QVERIFY2(button && button->isEnabled(), qPrintable(name));
    QTest::mouseClick(button, Qt::LeftButton);
}

} // namespace

class TestSoundServerLoss : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        if (!privateSoundServerAvailable())
            QSKIP("needs the private sound server of scripts/test, which it stops and restarts");
    }

    void cleanup()
    {
        // Whatever happened, the tests after this one find the server running.
        if (m_serverDown)
            QVERIFY(startSoundServer());
        m_serverDown = false;
    }

    void serverLostDuringRecordingAndBack()
    {
        SandboxFolder folder;
        folder.writeGbk(u"\\txt\\韵对晨读上卷.txt"_s, SandboxFolder::syntheticVolume());
        for (int piece = 1; piece <= 3; ++piece)
            QVERIFY(writeTone(folder.file(u"\\mp3\\1\\1\\%1.mp3"_s.arg(piece)), kNarrationHz, 1.0,
                              44100, 1, SoundFileKind::Mp3));
        FakeClock clock;
        RecordingPageLauncher launcher;
        MemorySettingsStore settings;
        AudioFilePlayer player;
        QtCaptureDevice capture;
        Session session({yd::AppFolder(folder.path()), QString()}, clock, launcher);
        SessionState& state = session.state();
        state.UserNo = u"1"_s;
        state.BookName = u"1"_s;
        state.TextGroupFlag = 3;
        state.username = u"1号选手     "_s;
        AppController app(session, {clock, launcher, settings, player, capture});
        QSignalSpy started(&player, &MediaPlayer::itemStarted);
        QSignalSpy unavailable(&player, &MediaPlayer::soundDeviceUnavailable);
        QVERIFY(captureDelivers());

        app.OpenGroup(u"1"_s);
        lwdy* reader = app.readerWindow();
        QTRY_VERIFY_WITH_TIMEOUT(!started.isEmpty(), 3000);
        click(reader, u"Command8"_s); // 我要录音
        newrecorder* recorder = app.recorderWindow();
        QVERIFY(recorder);
        QSignalSpy notices(&recorder->recorder(), &MiniRecorder::notice);

        // 录  音 while the child reads; the server dies in the middle of it.
        {
            TonePlayer voice(kVoiceHz, 3);
            QTest::qWait(300);
            click(recorder, u"Command1"_s);
            QTest::qWait(1500);
            QVERIFY(stopSoundServer());
            m_serverDown = true;
        }
        QTRY_VERIFY_WITH_TIMEOUT(!notices.isEmpty(), 2000);
        QCOMPARE(notices.last().at(0).toString(), u"没有可用的声音设备"_s);
        auto* notice = recorder->findChild<QLabel*>(u"notice"_s);
        QVERIFY(notice->isVisible());
        click(recorder, u"Command1"_s); // 停  止, which plays the take back: there is no device
        click(recorder, u"Command2"_s); // 试  听
        click(recorder, u"Command3"_s); // 保  存
        QVERIFY(!app.recorderWindow());
        // Narration with no server: nothing sounds, the child is told, the reader goes on.
        click(reader, u"Command2"_s); // 下一首: piece 2
        QTRY_VERIFY_WITH_TIMEOUT(!unavailable.isEmpty(), 2000);
        QVERIFY(reader->findChild<QLabel*>(u"notice"_s)->isVisible());

        // The server comes back. Qt's sound back end connects again a few seconds after the
        // loss (once only: a server still gone then stays gone for this process).
        QVERIFY(startSoundServer());
        m_serverDown = false;

        // The part of the take captured before the loss was kept.
        int rate = 0;
        const std::vector<float> take =
            firstChannelOf(folder.file(u"\\wav\\1\\1\\1\\1.wav"_s), &rate);
        QCOMPARE(rate, 110025);
        const double seconds = double(take.size()) / rate;
        QVERIFY2(seconds > 0.8 && seconds < 2.5, qPrintable(QString::number(seconds)));
        QVERIFY(findTone(take, rate, kVoiceHz, 0.1));

        // The next 下一首 is heard, with no restart of the program.
        QTRY_VERIFY_WITH_TIMEOUT(soundOutputOpens(), 10000);
        MonitorRecorder monitor;
        QVERIFY(monitor.start());
        started.clear();
        click(reader, u"Command2"_s); // 下一首: piece 3
        QTRY_VERIFY_WITH_TIMEOUT(!started.isEmpty(), 3000);
        QCOMPARE(started.last().at(1).toString(), folder.file(u"\\mp3\\1\\1\\3.mp3"_s));
        QTRY_VERIFY_WITH_TIMEOUT(
            findTone(monitor.samples(), MonitorRecorder::kRate, kNarrationHz, 0.02).has_value(),
            5000);
        monitor.stop();
    }

    // The narration is playing when the server dies, the second time in this process: the
    // player stops and says so, and the next request opens a new stream.
    void serverLostWhileNarrationPlays()
    {
        SandboxFolder folder;
        folder.writeGbk(u"\\txt\\韵对晨读上卷.txt"_s, SandboxFolder::syntheticVolume());
        QVERIFY(writeTone(folder.file(u"\\mp3\\1\\1\\1.mp3"_s), kVoiceHz, 6.0, 44100, 1,
                          SoundFileKind::Mp3));
        QVERIFY(writeTone(folder.file(u"\\mp3\\1\\1\\2.mp3"_s), kNarrationHz, 1.0, 44100, 1,
                          SoundFileKind::Mp3));
        FakeClock clock;
        RecordingPageLauncher launcher;
        MemorySettingsStore settings;
        AudioFilePlayer player;
        QtCaptureDevice capture;
        Session session({yd::AppFolder(folder.path()), QString()}, clock, launcher);
        SessionState& state = session.state();
        state.UserNo = u"1"_s;
        state.BookName = u"1"_s;
        state.TextGroupFlag = 3;
        state.username = u"1号选手     "_s;
        AppController app(session, {clock, launcher, settings, player, capture});
        QSignalSpy started(&player, &MediaPlayer::itemStarted);

        app.OpenGroup(u"1"_s);
        lwdy* reader = app.readerWindow();
        QTRY_COMPARE_WITH_TIMEOUT(player.state(), MediaPlayer::State::Playing, 3000);
        QTest::qWait(500);
        QVERIFY(stopSoundServer());
        m_serverDown = true;
        QTRY_VERIFY_WITH_TIMEOUT(reader->findChild<QLabel*>(u"notice"_s)->isVisible(), 2000);
        QCOMPARE(reader->findChild<QLabel*>(u"notice"_s)->text(), u"没有可用的声音设备"_s);
        QTRY_COMPARE_WITH_TIMEOUT(player.state(), MediaPlayer::State::Stopped, 2000);
        QVERIFY(startSoundServer());
        m_serverDown = false;

        QTRY_VERIFY_WITH_TIMEOUT(soundOutputOpens(), 10000);
        MonitorRecorder monitor;
        QVERIFY(monitor.start());
        started.clear();
        click(reader, u"Command2"_s); // 下一首
        QTRY_VERIFY_WITH_TIMEOUT(!started.isEmpty(), 3000);
        QTRY_VERIFY_WITH_TIMEOUT(
            findTone(monitor.samples(), MonitorRecorder::kRate, kNarrationHz, 0.02).has_value(),
            5000);
        monitor.stop();
    }

private:
    bool m_serverDown = false;
};

QTEST_MAIN(TestSoundServerLoss)
#include "tst_sound_server_loss.moc"

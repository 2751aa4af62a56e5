// The reader on the real sound server: 全文 plays the six line pairs of a piece back to back.
#include "core/app/session.h"
#include "core/reader/audio_file_player.h"
#include "gui/app/app_controller.h"
#include "support/audio_probe.h"
#include "support/fake_capture_device.h"
#include "support/fakes.h"
#include "support/sandbox_folder.h"

#include <QTest>

using namespace yd;
using namespace yd::test;
using namespace Qt::StringLiterals;

class TestReaderAudio : public QObject
{
    Q_OBJECT

private slots:
    void wholeTextPlaysEverySubGroupInOrder()
    {
        // A tone per line pair, each its own frequency; the monitor must hear them in pair order.
        const double tones[] = {500, 620, 740, 860, 980, 1100};
        SandboxFolder folder;
        folder.writeGbk(u"\\txt\\韵对晨读上卷.txt"_s, SandboxFolder::syntheticVolume());
        for (int k = 1; k <= 6; ++k)
            QVERIFY(writeTone(folder.file(u"\\mp3\\1\\%1\\1.mp3"_s.arg(k)), tones[k - 1], 0.5,
                              44100, 1, SoundFileKind::Mp3));

        FakeClock clock;
        RecordingPageLauncher launcher;
        MemorySettingsStore settings;
        AudioFilePlayer player;
        FakeCaptureDevice capture;
        Session session({yd::AppFolder(folder.path()), QString()}, clock, launcher);
        SessionState& state = session.state();
        state.UserNo = u"1"_s;
        state.BookName = Volume::Upper;
        state.TextGroupFlag = 3; // 全部朗读: piece 1 comes first
        state.player = yd::Player::numbered(1);
        AppController app(session, {clock, launcher, settings, player, capture});

        MonitorRecorder monitor;
        QVERIFY(monitor.start());
        app.OpenGroup(u"10"_s);
        QTRY_COMPARE_WITH_TIMEOUT(player.state(), MediaPlayer::State::Playing, 2000);
        QTRY_COMPARE_WITH_TIMEOUT(player.state(), MediaPlayer::State::Stopped, 8000);
        QTest::qWait(300);
        monitor.stop();

        double previousStart = -1;
        for (int k = 1; k <= 6; ++k) {
            const auto heard =
                findTone(monitor.samples(), MonitorRecorder::kRate, tones[k - 1], 0.02);
            QVERIFY2(heard, qPrintable(u"pair %1 not heard"_s.arg(k)));
            QVERIFY2(heard->startSeconds > previousStart,
                     qPrintable(u"pair %1 out of order"_s.arg(k)));
            // Each file once, whole: about half a second of its tone.
            QVERIFY(heard->endSeconds - heard->startSeconds > 0.4);
            QVERIFY(heard->endSeconds - heard->startSeconds < 0.9); // twice would be 1 s
            previousStart = heard->startSeconds;
        }
    }
};

QTEST_MAIN(TestReaderAudio)
#include "tst_reader_audio.moc"

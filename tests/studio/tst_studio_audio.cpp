// The studio on the real sound server: a pair is recorded from the test server's microphone
// (which records what the null sink plays, so a tone played into the sink is the teacher's
// voice), stops by itself on the silence after it, plays back, is kept with Enter; and the
// reader's Space then plays that voice for the pair, not the machine's. Each sound is told by
// its pitch on the sink's monitor.
#include "core/app/session.h"
#include "core/reader/audio_file_player.h"
#include "core/recorder/qt_capture_device.h"
#include "gui/app/app_controller.h"
#include "gui/reader/reader_window.h"
#include "gui/studio/studio_window.h"
#include "support/audio_probe.h"
#include "support/fakes.h"
#include "support/sandbox_folder.h"

#include <QFile>
#include <QLabel>
#include <QTest>

using namespace yd;
using namespace yd::test;
using namespace Qt::StringLiterals;

namespace {

constexpr double kMachineHz = 660;
constexpr double kTeacherHz = 1000;
constexpr double kHeard = 0.02;

} // namespace

class TestStudioAudio : public QObject
{
    Q_OBJECT

private slots:
    void recordedVoiceIsWhatTheReaderPlays()
    {
        QVERIFY(captureDelivers());
        SandboxFolder folder;
        folder.writeGbk(u"\\txt\\韵对晨读上卷.txt"_s, SandboxFolder::syntheticVolume());
        QVERIFY(writeTone(folder.file(u"\\mp3\\1\\3\\1.mp3"_s), kMachineHz, 1.5, 22050, 1,
                          SoundFileKind::Mp3));
        SystemClock clock;
        RecordingPageLauncher launcher;
        MemorySettingsStore settings;
        AudioFilePlayer player;
        player.setVolume(100);
        QtCaptureDevice capture;
        Session session({AppFolder(folder.path()), QString()}, clock, launcher);
        SessionState& s = session.state();
        s.UserNo = u"1"_s;
        s.BookName = Volume::Upper;
        s.TextGroupFlag = 3;
        s.player = yd::Player::numbered(1);
        AppController app(session, {clock, launcher, settings, player, capture});

        MonitorRecorder monitor;
        QVERIFY(monitor.start());
        const auto since = [&monitor](qint64 from) {
            const std::vector<float>& all = monitor.samples();
            return std::span<const float>(all.data() + from, all.size() - size_t(from));
        };

        app.OpenGroup(u"3"_s);
        lwdy* reader = app.readerWindow();
        QVERIFY(QTest::qWaitForWindowExposed(reader));
        QTest::keyClick(reader, Qt::Key_F10);
        StudioWindow* studio = app.studioWindow();
        QVERIFY(studio && QTest::qWaitForWindowExposed(studio));
        voice::VoiceStudio& model = app.studio();
        QTest::keyClick(studio, Qt::Key_3);

        QTest::keyClick(studio, Qt::Key_R);
        QCOMPARE(model.phase(), voice::VoiceStudio::Phase::Recording);
        {
            TonePlayer teacher(kTeacherHz, 1.2);
            QTest::qWait(1400);
        }
        // Nobody presses R: 1.5 s of silence after the voice ends the take.
        const qint64 quiet = monitor.sampleCount();
        QTRY_VERIFY_WITH_TIMEOUT(model.phase() != voice::VoiceStudio::Phase::Recording, 4000);
        QVERIFY(model.check().ok());
        // The take, trimmed and levelled, is heard at once.
        QTRY_VERIFY_WITH_TIMEOUT(findTone(since(quiet), MonitorRecorder::kRate, kTeacherHz, kHeard),
                                 3000);
        QTRY_COMPARE_WITH_TIMEOUT(model.phase(), voice::VoiceStudio::Phase::Review, 4000);
        QTest::keyClick(studio, Qt::Key_Return);
        QVERIFY(QFile::exists(folder.file(AppFolder::voiceName(Volume::Upper, 3, 1, u"mp3"))));
        QTest::keyClick(studio, Qt::Key_Escape);
        QTRY_VERIFY(!app.studioWindow());

        // Space in the reader: the pair sounds in the teacher's voice, and the tag says so.
        QTest::qWait(300);
        const qint64 mark = monitor.sampleCount();
        QTest::keyClick(reader, Qt::Key_Space);
        QTRY_COMPARE_WITH_TIMEOUT(reader->findChild<QLabel*>(u"voiceTag"_s)->text(), u"老师示范"_s,
                                  2000);
        QTRY_VERIFY_WITH_TIMEOUT(player.state() == MediaPlayer::State::Stopped, 5000);
        QTest::qWait(200);
        monitor.stop();
        const std::span<const float> heard = since(mark);
        QVERIFY(findTone(heard, MonitorRecorder::kRate, kTeacherHz, kHeard));
        QVERIFY(!findTone(heard, MonitorRecorder::kRate, kMachineHz, kHeard));
        const double pitch = dominantFrequency(heard, MonitorRecorder::kRate, 200, 2000);
        QVERIFY2(std::abs(pitch - kTeacherHz) < 5, qPrintable(QString::number(pitch)));
    }
};

QTEST_MAIN(TestStudioAudio)
#include "tst_studio_audio.moc"

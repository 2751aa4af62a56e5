// A third child on the roster, on the real sound server: chosen on the home list, it records a
// piece that 1号选手 and 2号选手 have recorded before. Its take goes into a folder of its own,
// the other two stay byte for byte as they were, and 我的朗读 plays the child's own voice.
#include "core/app/platform.h"
#include "core/app/session.h"
#include "core/reader/audio_file_player.h"
#include "core/reader/sound_file_reader.h"
#include "core/recorder/qt_capture_device.h"
#include "gui/app/app_controller.h"
#include "gui/home/home_window.h"
#include "gui/reader/reader_window.h"
#include "gui/recorder/recorder_window.h"
#include "support/audio_probe.h"
#include "support/fakes.h"
#include "support/sandbox_folder.h"

#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

using namespace yd;
using namespace yd::test;
using namespace Qt::StringLiterals;

namespace {

constexpr double kVoiceHz = 1000; // 小明 at the microphone
constexpr double kFirstHz = 440;  // 1号选手's take of the piece
constexpr double kSecondHz = 550; // 2号选手's take of the piece
constexpr double kHeard = 0.02;

// 小明's folder, worked out apart from the program: the name and the first 12 hex digits of the
// SHA-256 of its UTF-8 bytes.
const QString kMingTake = u"\\wav\\1\\小明-df3ea25a4369\\3\\4.wav"_s;
const QString kFirstTake = u"\\wav\\1\\1\\3\\4.wav"_s;
const QString kSecondTake = u"\\wav\\1\\2\\3\\4.wav"_s;

void clickEntry(QListWidget* list, const QString& text)
{
    const QList<QListWidgetItem*> found = list->findItems(text, Qt::MatchExactly);
    QVERIFY2(!found.isEmpty(), qPrintable(text));
    list->scrollToItem(found.first());
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                      list->visualItemRect(found.first()).center());
}

void click(QWidget* window, const QString& name)
{
    auto* button = window->findChild<QPushButton*>(name);
    QVERIFY2(button && button->isEnabled(), qPrintable(name));
    QTest::mouseClick(button, Qt::LeftButton);
}

} // namespace

class TestThirdChild : public QObject
{
    Q_OBJECT

private slots:
    void aThirdChildRecordsIntoItsOwnFolder()
    {
        SandboxFolder folder;
        folder.writeGbk(u"\\选手名单.txt"_s, u"\"小明\"\r\n\"2号选手\"\r\n\"1号选手\"\r\n"_s);
        folder.writeGbk(u"\\txt\\韵对晨读上卷.txt"_s, SandboxFolder::syntheticVolume());
        folder.writeBytes(u"\\txt\\d.txt"_s, "01-01-2000\r\n");
        // Last time: 1号选手, 上卷, 全部朗读.
        folder.writeBytes(u"\\txt\\init.txt"_s, "\"1\",\"1\",3\r\n");
        QVERIFY(writeTone(folder.file(kFirstTake), kFirstHz, 1.0, 22050, 1, SoundFileKind::Wav16));
        QVERIFY(
            writeTone(folder.file(kSecondTake), kSecondHz, 1.0, 22050, 1, SoundFileKind::Wav16));
        const QByteArray first = folder.readBytes(kFirstTake);
        const QByteArray second = folder.readBytes(kSecondTake);

        SystemClock clock;
        RecordingPageLauncher launcher;
        MemorySettingsStore settings;
        AudioFilePlayer player;
        QtCaptureDevice capture;
        Session session({yd::AppFolder(folder.path()), QString()}, clock, launcher, &settings);
        AppController app(session, {clock, launcher, settings, player, capture});
        QSignalSpy started(&player, &MediaPlayer::itemStarted);
        MonitorRecorder monitor;
        QVERIFY(monitor.start());

        app.start();
        form0* home = app.homeWindow();
        clickEntry(home->findChild<QListWidget*>(u"List1"_s), u"小明"_s);
        click(home, u"Commandtext3"_s);
        lwdy* reader = app.readerWindow();
        QVERIFY(reader);
        QCOMPARE(reader->findChild<QLabel*>(u"Label6"_s)->text(), u"1"_s);
        // 下一首 to piece 4, which the other two have recorded.
        for (int i = 0; i < 3; ++i)
            click(reader, u"Command2"_s);
        QCOMPARE(reader->findChild<QLabel*>(u"Label6"_s)->text(), u"4"_s);

        click(reader, u"Command8"_s);
        newrecorder* recorder = app.recorderWindow();
        QVERIFY(recorder && recorder->isVisible());
        click(recorder, u"Command1"_s);
        {
            TonePlayer voice(kVoiceHz, 1.6);
            QTest::qWait(1800);
        }
        click(recorder, u"Command1"_s);
        QTest::qWait(300);
        click(recorder, u"Command3"_s);
        QTRY_VERIFY(!recorder->isVisible());

        // The take is 小明's own, in 小明's folder; the others' takes are untouched.
        QVERIFY(folder.exists(kMingTake));
        int rate = 0;
        const std::vector<float> taken = firstChannelOf(folder.file(kMingTake), &rate);
        QVERIFY(rate > 0);
        QVERIFY(findTone(taken, rate, kVoiceHz, 0.1));
        QCOMPARE(folder.readBytes(kFirstTake), first);
        QCOMPARE(folder.readBytes(kSecondTake), second);
        QTest::qWait(1500); // the recorder's own playback of the take dies away

        // 我的朗读 plays 小明's voice, not another child's.
        started.clear();
        const qint64 mark = monitor.sampleCount();
        click(reader, u"Command11"_s);
        QTRY_VERIFY_WITH_TIMEOUT(!started.isEmpty(), 2000);
        QCOMPARE(started.last().at(1).toString(), folder.file(kMingTake));
        const auto heard = [&](double hz) {
            const std::vector<float>& all = monitor.samples();
            const std::span<const float> part(all.data() + mark, all.size() - size_t(mark));
            return findTone(part, MonitorRecorder::kRate, hz, kHeard).has_value();
        };
        QTRY_VERIFY_WITH_TIMEOUT(heard(kVoiceHz), 3000);
        QVERIFY(!heard(kFirstHz) && !heard(kSecondHz));
        monitor.stop();
    }
};

QTEST_MAIN(TestThirdChild)
#include "tst_third_child.moc"

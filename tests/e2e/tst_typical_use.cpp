// A family's evening with the program, on the real sound server: choose, listen, record, listen
// again, mark. Every sound is a tone of its own so the null sink's monitor tells which one played.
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

constexpr double kNarrationHz = 660;   // sub-group 3 of the narration library
constexpr double kVoiceHz = 1000;      // the child at the microphone
constexpr double kEarlierTakeHz = 880; // a take of piece 9 recorded on another day
// The player's volume starts at 50, well below full scale.
constexpr double kHeard = 0.02;

const QString kState = u"\\txt\\init.txt"_s;
const QString kStatus = u"\\txt\\1\\2号选手3.txt"_s;

QByteArray statusFile(const QMap<int, int>& codes, int otherwise)
{
    QByteArray bytes;
    for (int piece = 1; piece <= 45; ++piece)
        bytes += " " + QByteArray::number(codes.value(piece, otherwise)) + " \r\n";
    return bytes;
}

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

class TestTypicalUse : public QObject
{
    Q_OBJECT

private slots:
    void chooseListenRecordListenMark()
    {
        SandboxFolder folder;
        folder.writeGbk(u"\\选手名单.txt"_s, u"\"2号选手\"\r\n\"1号选手\"\r\n"_s);
        folder.writeGbk(u"\\txt\\韵对晨读上卷.txt"_s, SandboxFolder::syntheticVolume());
        folder.writeBytes(u"\\txt\\d.txt"_s, "01-01-2000\r\n");
        // Last time: player 1, lower volume, 已会朗读; every choice below changes the file.
        folder.writeBytes(kState, "\"1\",\"2\",0\r\n");
        folder.writeBytes(kStatus, statusFile({{4, 2}, {9, 2}, {10, 1}}, 0));
        for (int piece : {4, 9})
            QVERIFY(writeTone(folder.file(u"\\mp3\\1\\3\\%1.mp3"_s.arg(piece)), kNarrationHz, 1.5,
                              44100, 1, SoundFileKind::Mp3));
        QVERIFY(writeTone(folder.file(u"\\wav\\1\\2\\3\\9.wav"_s), kEarlierTakeHz, 1.5, 22050, 1,
                          SoundFileKind::Wav16));

        SystemClock clock;
        RecordingPageLauncher launcher;
        MemorySettingsStore settings;
        AudioFilePlayer player;
        QtCaptureDevice capture;
        Session session({yd::AppFolder(folder.path()), QString()}, clock, launcher);
        AppController app(session, {clock, launcher, settings, player, capture});
        QSignalSpy started(&player, &MediaPlayer::itemStarted);

        MonitorRecorder monitor;
        QVERIFY(monitor.start());
        const auto heardSince = [&](qint64 from, double hz) {
            const std::vector<float>& all = monitor.samples();
            const std::span<const float> part(all.data() + from, all.size() - size_t(from));
            return findTone(part, MonitorRecorder::kRate, hz, kHeard).has_value();
        };

        // Home: 2号选手, 上卷, 等待朗读; the state file follows each choice.
        app.start();
        form0* home = app.homeWindow();
        clickEntry(home->findChild<QListWidget*>(u"List1"_s), u"2号选手"_s);
        QCOMPARE(folder.readBytes(kState), QByteArray("\"2\",\"2\",0\r\n"));
        clickEntry(home->findChild<QListWidget*>(u"List3"_s), u"上卷"_s);
        QCOMPARE(folder.readBytes(kState), QByteArray("\"2\",\"1\",0\r\n"));
        clickEntry(home->findChild<QListWidget*>(u"List2"_s), u"等待朗读"_s);
        QCOMPARE(folder.readBytes(kState), QByteArray("\"2\",\"1\",2\r\n"));

        // Button 3: the waiting pieces 4 and 9, piece 4 shown in 三/二字对 and read at once.
        qint64 mark = monitor.sampleCount();
        click(home, u"Commandtext3"_s);
        QCOMPARE(session.state().flag, GroupCode::fromNumber(3));
        lwdy* reader = app.readerWindow();
        QVERIFY(reader);
        QCOMPARE(reader->findChild<QLabel*>(u"Label6"_s)->text(), u"4"_s);
        for (const QString& line : {u"Label2_5"_s, u"Label2_6"_s}) {
            QLabel* label = reader->findChild<QLabel*>(line);
            QVERIFY(label->isVisible());
            QCOMPARE(label->font().pointSize(), 140);
        }
        QTRY_VERIFY_WITH_TIMEOUT(!started.isEmpty(), 2000);
        QCOMPARE(started.last().at(1).toString(), folder.file(u"\\mp3\\1\\3\\4.mp3"_s));
        QTRY_VERIFY_WITH_TIMEOUT(heardSince(mark, kNarrationHz), 3000);

        // 我要录音: the narration stops and the recorder opens over the reader.
        click(reader, u"Command8"_s);
        QCOMPARE(player.state(), MediaPlayer::State::Stopped);
        newrecorder* recorder = app.recorderWindow();
        QVERIFY(recorder && recorder->isVisible());

        // 录  音 while the child reads (a tone into the microphone), 停  止, 保  存.
        click(recorder, u"Command1"_s);
        QCOMPARE(recorder->findChild<QPushButton*>(u"Command1"_s)->text(), u"停  止"_s);
        {
            TonePlayer voice(kVoiceHz, 1.6);
            QTest::qWait(1800);
        }
        click(recorder, u"Command1"_s);
        QTest::qWait(300);
        click(recorder, u"Command3"_s);
        const QString take = folder.file(u"\\wav\\1\\2\\3\\4.wav"_s);
        QVERIFY(QFile::exists(take));
        int takeRate = 0;
        const std::vector<float> taken = firstChannelOf(take, &takeRate);
        QCOMPARE(takeRate, 110025);
        QVERIFY(findTone(taken, takeRate, kVoiceHz, 0.1));
        QTRY_VERIFY(!recorder->isVisible());
        QTest::qWait(1500); // let the recorder's own playback of the take die away

        // 系统朗读 becomes 我的朗读 and the take just saved is heard.
        started.clear();
        mark = monitor.sampleCount();
        click(reader, u"Command11"_s);
        QCOMPARE(reader->findChild<QPushButton*>(u"Command11"_s)->text(), u"我的朗读"_s);
        QTRY_VERIFY_WITH_TIMEOUT(!started.isEmpty(), 2000);
        QCOMPARE(started.last().at(1).toString(), take);
        QTRY_VERIFY_WITH_TIMEOUT(heardSince(mark, kVoiceHz), 3000);

        // 已会朗读: piece 4 is known now; the list holds piece 9 alone, and its take plays.
        started.clear();
        mark = monitor.sampleCount();
        click(reader, u"Command9"_s);
        QCOMPARE(folder.readBytes(kStatus), statusFile({{9, 2}, {10, 1}}, 0));
        QCOMPARE(reader->findChild<QLabel*>(u"Label6"_s)->text(), u"9"_s);
        QTRY_VERIFY_WITH_TIMEOUT(!started.isEmpty(), 2000);
        QCOMPARE(started.last().at(1).toString(), folder.file(u"\\wav\\1\\2\\3\\9.wav"_s));
        QTRY_VERIFY_WITH_TIMEOUT(heardSince(mark, kEarlierTakeHz), 3000);
        monitor.stop();
    }
};

QTEST_MAIN(TestTypicalUse)
#include "tst_typical_use.moc"

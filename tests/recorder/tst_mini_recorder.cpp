#include "core/progress/journal.h"
#include "core/progress/journal_history.h"
#include "core/recorder/mini_recorder.h"
#include "core/recorder/qt_capture_device.h"
#include "support/fake_capture_device.h"
#include "support/fakes.h"
#include "support/sandbox_folder.h"

#include <QAudioDevice>
#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

using namespace yd;
using namespace yd::test;

namespace {

const AppFolder kApp(QStringLiteral("/app"));
const QString kDefaultFormat = QStringLiteral("setFormat 2 16 110025 1 220050");
const QStringList kOpenAndFormat{u"closeAll"_s, u"openNew"_s, u"seekToStart"_s, kDefaultFormat};

QString length(const QString& value)
{
    return QStringLiteral("长度:\r\n") + value;
}

// The recorder with a logging device, a fake clock and an in-memory settings store.
struct Rig
{
    explicit Rig(const AppFolder& folder = kApp) : app(folder)
    {
        session.BookName = Volume::Upper;
        session.UserNo = QStringLiteral("2");
        session.player = yd::Player::numbered(2);
        session.flag = GroupCode::fromNumber(3);
    }

    // The window's timer: ticks every 300 ms while enabled, until the clock reads `untilMs`
    // after the current tick start or the timer stops.
    void tickFor(qint64 ms)
    {
        const qint64 end = clock.ms + ms;
        while (clock.ms + 300 <= end && recorder.timerEnabled()) {
            clock.ms += 300;
            recorder.Timer1_Timer();
        }
    }

    QList<bool> toolbar() const
    {
        QList<bool> out;
        for (int p = 1; p <= MiniRecorder::kToolbarButtons; ++p)
            out << recorder.toolbarButtonEnabled(p);
        return out;
    }

    FakeCaptureDevice device;
    Mdl_Sub capture{device};
    FakeClock clock;
    MemorySettingsStore settings;
    SessionState session;
    std::optional<int> wavNo = 4;
    AppFolder app;
    MiniRecorder recorder{capture, clock, settings, session, app, [this] {
                              return wavNo;
                          }};
};

QString storedValue(const MemorySettingsStore& store, const char* key)
{
    return store.values.value(QStringLiteral("AudioRecorder/StartUp/") + QLatin1String(key),
                              QStringLiteral("<missing>"));
}

void writeFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

} // namespace

class TestMiniRecorder : public QObject
{
    Q_OBJECT

private slots:
    void loadOpensDeviceAndShowsReadyState();
    void firstRecordClickStartsTake();
    void secondClickStopsAndPlaysBack();
    void recordingStopsItselfAfterThirtySeconds();
    void stopBeforeAnyTickShowsBareSeconds();
    void playbackSliderMaximumFromShownLength_data();
    void playbackSliderMaximumFromShownLength();
    void toolbarStopDuringPlaybackRewritesLength();
    void listenDuringRecordingRestartsTheClock();
    void toolbarExitHidesWhileTheTakeRunsOn();
    void settingsRoundTrip_data();
    void settingsRoundTrip();
    void resetRereadsSettingsAndCompletesRename();
    void unloadClosesDeviceWritesSettingsAndCompletesRename();
    void saveUsesPieceShownAtSaveTime();
    void saveWithUnusablePathSavesNothingAndSaysSo();
    void failedSaveKeepsTheWindowOpenAndSaysWhy_data();
    void failedSaveKeepsTheWindowOpenAndSaysWhy();
    void aSavedTakeGoesIntoTheJournal_data();
    void aSavedTakeGoesIntoTheJournal();
    void noTakeSavedLeavesTheJournalAlone_data();
    void noTakeSavedLeavesTheJournalAlone();
    void lostDeviceIsTold();
    void withoutSoundHardwareEverythingWorksAndNothingIsSaved();
};

void TestMiniRecorder::loadOpensDeviceAndShowsReadyState()
{
    Rig rig;
    rig.capture.RenamePending = true; // left over from an earlier run of the window
    rig.recorder.Form_Load();
    QCOMPARE(rig.device.take(), kOpenAndFormat);
    QVERIFY(!rig.capture.RenamePending);
    QCOMPARE(rig.recorder.command1Caption(), QStringLiteral("录  音"));
    QCOMPARE(rig.toolbar(), (QList<bool>{true, false, false, false, true, true}));
    QCOMPARE(rig.recorder.lengthText(), length(u"0.00秒"_s));
    QVERIFY(!rig.recorder.timerEnabled());
    QVERIFY(!rig.recorder.isPlaying());
}

void TestMiniRecorder::firstRecordClickStartsTake()
{
    Rig rig;
    rig.recorder.Form_Load();
    rig.device.take();
    rig.recorder.Command1_Click();

    QCOMPARE(rig.recorder.command1Caption(), QStringLiteral("停  止"));
    QCOMPARE(rig.recorder.lengthText(), length(u"30秒"_s));
    QCOMPARE(rig.toolbar(), (QList<bool>{false, true, false, false, true, true}));
    QVERIFY(rig.recorder.timerEnabled());
    QCOMPARE(rig.recorder.sliderMaximum(), 12);
    QCOMPARE(rig.recorder.sliderValue(), 0);
    // Reset (open, format), then the recording itself (open, format, record).
    QCOMPARE(rig.device.take(), kOpenAndFormat + kOpenAndFormat + QStringList{u"record"_s});
}

void TestMiniRecorder::secondClickStopsAndPlaysBack()
{
    Rig rig;
    rig.recorder.Form_Load();
    rig.recorder.Command1_Click();
    rig.tickFor(2400);
    QCOMPARE(rig.recorder.elapsedText(), QStringLiteral("2.40"));
    QCOMPARE(rig.recorder.sliderValue(), 2);
    rig.clock.ms += 100; // the click falls between two ticks
    rig.device.take();
    rig.device.positionReply = 2480;
    rig.recorder.Command1_Click();

    QCOMPARE(rig.recorder.command1Caption(), QStringLiteral("录  音"));
    // The length is the elapsed time of the last tick, not the device's 2480 ms.
    QCOMPARE(rig.recorder.lengthText(), length(u"2.40秒"_s));
    QCOMPARE(rig.device.take(),
             (QStringList{u"stop"_s, u"position"_s, u"position"_s, u"playFrom 2"_s}));
    QCOMPARE(rig.recorder.sliderMaximum(), 2);
    QVERIFY(rig.recorder.isPlaying());
    QVERIFY(rig.recorder.timerEnabled());
    QCOMPARE(rig.toolbar(), (QList<bool>{false, true, false, true, true, true}));

    // The playback ends on the tick that reaches the slider maximum; the device plays on alone.
    rig.tickFor(1800);
    QVERIFY(rig.recorder.timerEnabled());
    rig.tickFor(300);
    QVERIFY(!rig.recorder.timerEnabled());
    QCOMPARE(rig.recorder.elapsedText(), QStringLiteral("2.40"));
    QVERIFY(rig.recorder.isPlaying());
    QCOMPARE(rig.toolbar(), (QList<bool>{false, true, false, true, true, true}));
    QVERIFY(rig.device.take().isEmpty());

    // Listening again starts from the slider's whole seconds, sized by the shown length.
    rig.recorder.Command2_Click();
    QCOMPARE(rig.device.take(), QStringList{u"playFrom 2"_s});
    QCOMPARE(rig.recorder.sliderMaximum(), 2);
}

void TestMiniRecorder::recordingStopsItselfAfterThirtySeconds()
{
    Rig rig;
    rig.recorder.Form_Load();
    rig.recorder.Command1_Click();
    rig.device.take();
    rig.device.positionReply = 30012;
    rig.tickFor(29700);
    QVERIFY(rig.recorder.timerEnabled());
    QVERIFY(rig.device.take().isEmpty());
    rig.tickFor(300);

    QVERIFY(!rig.recorder.timerEnabled());
    QCOMPARE(rig.device.take(), (QStringList{u"stop"_s, u"position"_s, u"position"_s}));
    QCOMPARE(rig.recorder.lengthText(), length(u"30.00秒"_s));
    QCOMPARE(rig.recorder.command1Caption(), QStringLiteral("停  止"));
    QCOMPARE(rig.recorder.sliderMaximum(), 30012);
    QCOMPARE(rig.toolbar(), (QList<bool>{false, false, true, true, true, true}));

    // The caption still reads 停  止, so the next click stops again and plays.
    rig.recorder.Command1_Click();
    QCOMPARE(rig.device.take(),
             (QStringList{u"stop"_s, u"position"_s, u"position"_s, u"playFrom 30"_s}));
    QCOMPARE(rig.recorder.command1Caption(), QStringLiteral("录  音"));
    QCOMPARE(rig.recorder.sliderMaximum(), 30);
}

void TestMiniRecorder::stopBeforeAnyTickShowsBareSeconds()
{
    Rig rig;
    rig.recorder.Form_Load();
    rig.recorder.Command1_Click();
    rig.device.take();
    rig.clock.ms += 120;
    rig.recorder.Command1_Click();

    QCOMPARE(rig.recorder.lengthText(), length(u"秒"_s));
    // Nothing recorded: one position query, no second one.
    QCOMPARE(rig.device.take(), (QStringList{u"stop"_s, u"position"_s, u"playFrom 0"_s}));
    QCOMPARE(rig.recorder.sliderMaximum(), 0);
    rig.tickFor(300);
    QVERIFY(!rig.recorder.timerEnabled());
    QCOMPARE(rig.recorder.elapsedText(), QString());
}

void TestMiniRecorder::playbackSliderMaximumFromShownLength_data()
{
    QTest::addColumn<qint64>("recordedMs");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<int>("sliderMaximum");
    QTest::addColumn<bool>("endsAtFirstTick");

    QTest::newRow("below half a second") << qint64(490) << "0.49" << 0 << true;
    QTest::newRow("half to even, down") << qint64(2500) << "2.50" << 2 << false;
    QTest::newRow("half to even, up") << qint64(3500) << "3.50" << 4 << false;
    QTest::newRow("hundredths rounded") << qint64(1505) << "1.51" << 2 << false;
    QTest::newRow("just under the limit") << qint64(29994) << "29.99" << 30 << false;
}

void TestMiniRecorder::playbackSliderMaximumFromShownLength()
{
    QFETCH(qint64, recordedMs);
    QFETCH(QString, shown);
    QFETCH(int, sliderMaximum);
    QFETCH(bool, endsAtFirstTick);

    Rig rig;
    rig.device.positionReply = qint32(recordedMs);
    rig.recorder.Form_Load();
    rig.recorder.Command1_Click();
    rig.clock.ms += recordedMs;
    rig.recorder.Timer1_Timer();
    rig.recorder.Command1_Click();

    QCOMPARE(rig.recorder.lengthText(), length(shown + u"秒"));
    QCOMPARE(rig.recorder.sliderMaximum(), sliderMaximum);
    rig.tickFor(300);
    QCOMPARE(rig.recorder.timerEnabled(), !endsAtFirstTick);
}

void TestMiniRecorder::toolbarStopDuringPlaybackRewritesLength()
{
    Rig rig;
    rig.recorder.Form_Load();
    rig.recorder.Command1_Click();
    rig.tickFor(5100);
    rig.device.positionReply = 5120;
    rig.recorder.Command1_Click();
    QCOMPARE(rig.recorder.sliderMaximum(), 5);
    rig.tickFor(1200);
    rig.device.take();
    rig.device.positionReply = 1230;
    rig.recorder.Toolbar1_ButtonClick(QStringLiteral("stop"));

    QCOMPARE(rig.recorder.lengthText(), length(u"1.20秒"_s));
    // Playing: the position is asked once and does not resize the slider.
    QCOMPARE(rig.device.take(), (QStringList{u"stop"_s, u"position"_s}));
    QCOMPARE(rig.recorder.sliderMaximum(), 5);
    QVERIFY(!rig.recorder.isPlaying());
    QVERIFY(!rig.recorder.timerEnabled());
    QCOMPARE(rig.toolbar(), (QList<bool>{false, false, true, true, true, true}));

    rig.recorder.Toolbar1_ButtonClick(QStringLiteral("play"));
    QCOMPARE(rig.recorder.sliderMaximum(), 1);
    QCOMPARE(rig.device.take(), QStringList{u"playFrom 1"_s});
}

void TestMiniRecorder::listenDuringRecordingRestartsTheClock()
{
    Rig rig;
    rig.recorder.Form_Load();
    rig.recorder.Command1_Click();
    rig.tickFor(3000);
    rig.device.take();
    rig.recorder.Command2_Click();
    QCOMPARE(rig.device.take(), QStringList{u"playFrom 3"_s});
    QVERIFY(rig.recorder.isPlaying());
    QCOMPARE(rig.recorder.sliderMaximum(), 3);
    rig.tickFor(300);
    QCOMPARE(rig.recorder.elapsedText(), QStringLiteral("0.30"));
    QCOMPARE(rig.recorder.command1Caption(), QStringLiteral("停  止"));
}

void TestMiniRecorder::toolbarExitHidesWhileTheTakeRunsOn()
{
    Rig rig;
    QSignalSpy hide(&rig.recorder, &MiniRecorder::hideRequested);
    rig.recorder.Form_Load();
    rig.recorder.Command1_Click();
    rig.tickFor(900);
    rig.device.take();
    rig.recorder.Toolbar1_ButtonClick(QStringLiteral("exit"));

    QVERIFY(!hide.isEmpty());
    QVERIFY(rig.recorder.timerEnabled());
    QVERIFY(rig.device.take().isEmpty());
    QVERIFY(rig.settings.values.isEmpty());
    rig.tickFor(30000);
    QCOMPARE(rig.device.take(), (QStringList{u"stop"_s, u"position"_s}));
    QCOMPARE(rig.recorder.lengthText(), length(u"30.00秒"_s));
}

void TestMiniRecorder::settingsRoundTrip_data()
{
    QTest::addColumn<QStringList>("stored"); // Rate, Channels, Resolution, name, automatic save
    QTest::addColumn<QString>("format");
    QTest::addColumn<QStringList>("written");

    const QStringList defaults{u"110025"_s, u"1"_s, u"16"_s, u"C:\\Radio.wav"_s, u"True"_s};
    QTest::newRow("nothing stored") << QStringList{} << kDefaultFormat << defaults;
    QTest::newRow("stored values carried through")
        << QStringList{u"44100"_s, u"2"_s, u"16"_s, u"D:\\录音\\x.wav"_s, u"False"_s}
        << "setFormat 4 16 44100 2 176400"
        << QStringList{u"44100"_s, u"2"_s, u"16"_s, u"D:\\录音\\x.wav"_s, u"False"_s};
    QTest::newRow("blanks around numbers, numeric boolean")
        << QStringList{u" 8000 "_s, u"1"_s, u" 8"_s, u""_s, u"0"_s}
        << u"setFormat 1 8 8000 1 8000"_s
        << QStringList{u"8000"_s, u"1"_s, u"8"_s, u""_s, u"False"_s};
    QTest::newRow("not numbers fall back")
        << QStringList{u"fast"_s, u"one"_s, u"16bit"_s, u"x"_s, u"maybe"_s} << kDefaultFormat
        << QStringList{u"110025"_s, u"1"_s, u"16"_s, u"x"_s, u"True"_s};
    QTest::newRow("decimal rate falls back")
        << QStringList{u"11025.5"_s, u"1"_s, u"16"_s, u"a"_s, u"True"_s} << kDefaultFormat
        << QStringList{u"110025"_s, u"1"_s, u"16"_s, u"a"_s, u"True"_s};
    QTest::newRow("rate beyond 32 bits")
        << QStringList{u"2147483648"_s, u"1"_s, u"8"_s, u"a"_s, u"True"_s}
        << u"setFormat 1 8 110025 1 110025"_s
        << QStringList{u"110025"_s, u"1"_s, u"8"_s, u"a"_s, u"True"_s};
    QTest::newRow("channels beyond 16 bits")
        << QStringList{u"8000"_s, u"32768"_s, u"16"_s, u"a"_s, u"True"_s}
        << u"setFormat 2 16 8000 1 16000"_s
        << QStringList{u"8000"_s, u"1"_s, u"16"_s, u"a"_s, u"True"_s};
    QTest::newRow("sample size product overflows")
        << QStringList{u"8000"_s, u"2"_s, u"16384"_s, u"a"_s, u"True"_s}
        << u"setFormat 2 16 8000 1 16000"_s
        << QStringList{u"8000"_s, u"1"_s, u"16"_s, u"a"_s, u"True"_s};
    QTest::newRow("bytes per second overflow")
        << QStringList{u"2000000000"_s, u"1"_s, u"16"_s, u"a"_s, u"TRUE"_s} << kDefaultFormat
        << QStringList{u"110025"_s, u"1"_s, u"16"_s, u"a"_s, u"True"_s};
}

void TestMiniRecorder::settingsRoundTrip()
{
    QFETCH(QStringList, stored);
    QFETCH(QString, format);
    QFETCH(QStringList, written);

    const char* keys[] = {"Rate", "Channels", "Resolution", "WaveFileName", "WaveAutomaticSave"};
    Rig rig;
    for (int i = 0; i < stored.size(); ++i)
        rig.settings.setValue(u"AudioRecorder"_s, u"StartUp"_s, QLatin1String(keys[i]),
                              stored.at(i));
    rig.recorder.Form_Load();
    QCOMPARE(rig.device.take(),
             (QStringList{u"closeAll"_s, u"openNew"_s, u"seekToStart"_s, format}));
    rig.recorder.Form_Unload();
    for (int i = 0; i < 5; ++i)
        QCOMPARE(storedValue(rig.settings, keys[i]), written.at(i));
}

void TestMiniRecorder::resetRereadsSettingsAndCompletesRename()
{
    QTemporaryDir dir;
    const QString standIn = dir.filePath(QStringLiteral("TAKE~1.WAV"));
    const QString target = dir.filePath(QStringLiteral("take 1.wav"));
    Rig rig;
    rig.recorder.Form_Load();
    rig.recorder.Command1_Click();
    rig.tickFor(4000);
    rig.device.positionReply = 4000;
    rig.recorder.Command1_Click();
    writeFile(standIn, "take");
    rig.capture.RenamePending = true;
    rig.capture.PendingShortPath = standIn;
    rig.capture.PendingLongPath = target;
    rig.settings.setValue(u"AudioRecorder"_s, u"StartUp"_s, u"Rate"_s, u"8000"_s);
    rig.device.take();

    rig.recorder.Toolbar1_ButtonClick(QStringLiteral("clear"));
    QCOMPARE(rig.device.take(), (QStringList{u"closeAll"_s, u"openNew"_s, u"seekToStart"_s,
                                             u"setFormat 2 16 8000 1 16000"_s}));
    QCOMPARE(rig.toolbar(), (QList<bool>{true, false, false, false, true, true}));
    QCOMPARE(rig.recorder.sliderMaximum(), 12);
    QCOMPARE(rig.recorder.sliderValue(), 0);
    QCOMPARE(rig.recorder.lengthText(), length(u"0.00秒"_s));
    QVERIFY(!rig.recorder.isPlaying());
    QVERIFY(!rig.capture.RenamePending);
    QVERIFY(QFile::exists(target));
    QVERIFY(!QFile::exists(standIn));
}

void TestMiniRecorder::unloadClosesDeviceWritesSettingsAndCompletesRename()
{
    QTemporaryDir dir;
    const QString standIn = dir.filePath(QStringLiteral("TAKE~1.WAV"));
    const QString target = dir.filePath(QStringLiteral("take 1.wav"));
    Rig rig;
    rig.recorder.Form_Load();
    rig.recorder.Command1_Click();
    writeFile(standIn, "take");
    rig.capture.RenamePending = true;
    rig.capture.PendingShortPath = standIn;
    rig.capture.PendingLongPath = target;
    rig.device.take();

    rig.recorder.Form_Unload();
    QCOMPARE(rig.device.take(), QStringList{u"close"_s});
    QCOMPARE(storedValue(rig.settings, "Rate"), QStringLiteral("110025"));
    QCOMPARE(storedValue(rig.settings, "WaveAutomaticSave"), QStringLiteral("True"));
    QVERIFY(QFile::exists(target));
    QVERIFY(!rig.recorder.timerEnabled());
}

void TestMiniRecorder::saveUsesPieceShownAtSaveTime()
{
    Rig rig;
    QSignalSpy unload(&rig.recorder, &MiniRecorder::unloadRequested);
    rig.recorder.Form_Load();
    rig.recorder.Toolbar1_ButtonClick(QStringLiteral("save"));
    rig.wavNo = 9;
    rig.session.UserNo = QStringLiteral("1");
    rig.session.player = yd::Player::numbered(1);
    rig.recorder.Toolbar1_ButtonClick(QStringLiteral("save"));
    QVERIFY(unload.isEmpty());
    rig.device.take();
    rig.wavNo = 12;
    rig.recorder.Command3_Click();

    QCOMPARE(rig.device.take(), QStringList{u"save /app/wav/1/1/3/12.wav"_s});
    QCOMPARE(unload.size(), 1);
}

// No piece shown: nothing can be saved, and the window says so instead of closing as if it had.
void TestMiniRecorder::saveWithUnusablePathSavesNothingAndSaysSo()
{
    Rig rig;
    QSignalSpy unload(&rig.recorder, &MiniRecorder::unloadRequested);
    QSignalSpy notices(&rig.recorder, &MiniRecorder::notice);
    rig.recorder.Form_Load();
    rig.device.take();
    rig.wavNo.reset();
    rig.recorder.Command3_Click();
    QVERIFY(rig.device.take().isEmpty());
    QVERIFY(unload.isEmpty());
    QCOMPARE(notices.size(), 1);
    QCOMPARE(notices.at(0).at(0).toString(), QStringLiteral("未能保存。"));
}

void TestMiniRecorder::failedSaveKeepsTheWindowOpenAndSaysWhy_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("notice");
    QTest::newRow("disk full") << int(WriteError::Kind::DiskFull)
                               << QStringLiteral("磁盘已满，未能保存。");
    QTest::newRow("read-only") << int(WriteError::Kind::Permission)
                               << QStringLiteral("没有写入权限，未能保存。");
    QTest::newRow("other") << int(WriteError::Kind::Other) << QStringLiteral("未能保存。");
}

// 保  存 that fails neither closes the window nor drops the take: the device is not touched
// beyond the save, the child is told why, and a later save once the cause is gone closes it.
void TestMiniRecorder::failedSaveKeepsTheWindowOpenAndSaysWhy()
{
    QFETCH(int, kind);
    QFETCH(QString, notice);
    Rig rig;
    QSignalSpy unload(&rig.recorder, &MiniRecorder::unloadRequested);
    QSignalSpy notices(&rig.recorder, &MiniRecorder::notice);
    rig.recorder.Form_Load();
    rig.recorder.Command1_Click();
    rig.tickFor(1200);
    rig.device.positionReply = 1200;
    rig.recorder.Command1_Click();
    rig.device.take();
    rig.device.saveFailure = WriteError{WriteError::Kind(kind), QStringLiteral("refused")};

    rig.recorder.Command3_Click();
    QCOMPARE(rig.device.take(), QStringList{u"save /app/wav/1/2/3/4.wav"_s});
    QVERIFY(unload.isEmpty());
    QCOMPARE(notices.size(), 1);
    QCOMPARE(notices.at(0).at(0).toString(), notice);
    rig.recorder.Toolbar1_ButtonClick(QStringLiteral("save"));
    QCOMPARE(notices.size(), 2);
    QVERIFY(rig.recorder.toolbarButtonEnabled(4));

    rig.device.saveFailure.reset();
    rig.recorder.Command3_Click();
    QCOMPARE(rig.device.take(),
             (QStringList{u"save /app/wav/1/2/3/4.wav"_s, u"save /app/wav/1/2/3/4.wav"_s}));
    QCOMPARE(unload.size(), 1);
    QCOMPARE(notices.size(), 2);
}

void TestMiniRecorder::aSavedTakeGoesIntoTheJournal_data()
{
    QTest::addColumn<bool>("byToolbar");
    QTest::addColumn<qint64>("recordMs");
    QTest::addColumn<QString>("piece");
    QTest::newRow("保  存, a short take") << false << qint64(8400) << u"4"_s;
    QTest::newRow("toolbar save, stopped at the limit") << true << qint64(30000) << u"45"_s;
}

// The growth page plays the child's takes from the journal: a saved take is one record line
// with its length and its file, for the piece shown at the moment of saving.
void TestMiniRecorder::aSavedTakeGoesIntoTheJournal()
{
    QFETCH(bool, byToolbar);
    QFETCH(qint64, recordMs);
    QFETCH(QString, piece);
    SandboxFolder folder;
    Rig rig{AppFolder(folder.path())};
    JournalHistory history(AppFolder(folder.path()));
    rig.recorder.setHistory(&history);
    rig.session.player = yd::Player::numbered(2);
    rig.clock.time = QTime(16, 7, 31);
    rig.recorder.Form_Load();
    rig.recorder.Command1_Click();
    rig.tickFor(recordMs);
    if (rig.recorder.timerEnabled())
        rig.recorder.Command1_Click(); // stops and plays back
    rig.wavNo = piece.toInt();
    if (byToolbar)
        rig.recorder.Toolbar1_ButtonClick(u"save"_s);
    else
        rig.recorder.Command3_Click();

    const Journal journal =
        readJournal(folder.file(u"\\txt\\journal\\2号选手.csv"_s), journalTime(rig.clock.now()));
    QCOMPARE(journal.skippedLines(), 0);
    const std::vector<JournalEntry> expected{
        takeEntry(journalTime(rig.clock.now()), JournalEvent::Record, Volume::Upper, 3,
                  piece.toInt(), u"wav\\1\\2\\3\\"_s + piece + u".wav"_s, int(recordMs))};
    QCOMPARE(journal.entries, expected);
}

void TestMiniRecorder::noTakeSavedLeavesTheJournalAlone_data()
{
    QTest::addColumn<bool>("recorded");
    QTest::addColumn<bool>("saveFails");
    QTest::newRow("saved before recording") << false << false;
    QTest::newRow("a take that could not be saved") << true << true;
    QTest::newRow("a take cleared, then saved") << true << false;
}

// Only a take of the child reading that is on disk is history: silence saved, a save that
// failed and a take thrown away add no line.
void TestMiniRecorder::noTakeSavedLeavesTheJournalAlone()
{
    QFETCH(bool, recorded);
    QFETCH(bool, saveFails);
    SandboxFolder folder;
    Rig rig{AppFolder(folder.path())};
    JournalHistory history(AppFolder(folder.path()));
    rig.recorder.setHistory(&history);
    rig.session.player = yd::Player::numbered(2);
    rig.recorder.Form_Load();
    if (recorded) {
        rig.recorder.Command1_Click();
        rig.tickFor(3000);
        rig.recorder.Command1_Click();
    }
    if (recorded && !saveFails)
        rig.recorder.Toolbar1_ButtonClick(u"clear"_s);
    if (saveFails)
        rig.device.saveFailure = WriteError{WriteError::Kind::DiskFull, u"full"_s};
    rig.recorder.Command3_Click();
    QVERIFY(!folder.exists(u"\\txt\\journal\\2号选手.csv"_s));
}

void TestMiniRecorder::lostDeviceIsTold()
{
    Rig rig;
    QSignalSpy notices(&rig.recorder, &MiniRecorder::notice);
    rig.recorder.Form_Load();
    rig.recorder.Command1_Click();
    rig.device.loseDevice();
    QCOMPARE(notices.size(), 1);
    QCOMPARE(notices.at(0).at(0).toString(), QStringLiteral("没有可用的声音设备"));
}

// No microphone and no speaker: the device refuses everything, the window still works and the
// length readout follows the clock as usual.
void TestMiniRecorder::withoutSoundHardwareEverythingWorksAndNothingIsSaved()
{
    SandboxFolder app;
    QtCaptureDevice device([] { return QAudioDevice(); }, [] { return QAudioDevice(); });
    Mdl_Sub capture(device);
    FakeClock clock;
    MemorySettingsStore settings;
    SessionState session;
    session.BookName = Volume::Upper;
    session.UserNo = QStringLiteral("2");
    session.player = yd::Player::numbered(2);
    session.flag = GroupCode::fromNumber(3);
    MiniRecorder recorder(capture, clock, settings, session, AppFolder(app.path()),
                          [] { return std::optional(4); });

    QSignalSpy notices(&recorder, &MiniRecorder::notice);
    recorder.Form_Load();
    recorder.Command1_Click();
    // The child is told why nothing will be heard.
    QVERIFY(!notices.isEmpty());
    QCOMPARE(notices.last().at(0).toString(), QStringLiteral("没有可用的声音设备"));
    for (int i = 0; i < 7; ++i) {
        clock.ms += 300;
        recorder.Timer1_Timer();
    }
    recorder.Command1_Click();
    QCOMPARE(recorder.lengthText(), length(u"2.10秒"_s));
    QCOMPARE(recorder.sliderMaximum(), 2);
    recorder.Command2_Click();
    for (const QString& key : MiniRecorder::toolbarKeys())
        recorder.Toolbar1_ButtonClick(key);
    recorder.Command3_Click();
    recorder.Form_Unload();

    QVERIFY(!app.exists(QStringLiteral("\\wav\\1\\2\\3\\4.wav")));
    QCOMPARE(QDir(app.file(QStringLiteral("\\wav\\1\\2\\3"))).entryList(QDir::Files),
             QStringList{});
}

QTEST_GUILESS_MAIN(TestMiniRecorder)
#include "tst_mini_recorder.moc"

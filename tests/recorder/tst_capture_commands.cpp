#include "core/recorder/capture_commands.h"
#include "support/fake_capture_device.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

using namespace yd;
using yd::test::FakeCaptureDevice;

namespace {

void writeFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

QByteArray readFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

class TestCaptureCommands : public QObject
{
    Q_OBJECT

private slots:
    void setFormat_data();
    void setFormat();
    void operations_data();
    void operations();
    void saveLeavesEarlierFileToTheDevice_data();
    void saveLeavesEarlierFileToTheDevice();
    void completePendingRename_data();
    void completePendingRename();
    void fileExists();
    void hasSpace_data();
    void hasSpace();
};

void TestCaptureCommands::setFormat_data()
{
    QTest::addColumn<qint32>("rate");
    QTest::addColumn<qint16>("channels");
    QTest::addColumn<qint16>("resolution");
    QTest::addColumn<QStringList>("sent");

    const QString seek = QStringLiteral("seekToStart");
    QTest::newRow("defaults") << 110025 << qint16(1) << qint16(16)
                              << QStringList{seek, u"setFormat 2 16 110025 1 220050"_s};
    QTest::newRow("8 bit mono: alignment 1")
        << 110025 << qint16(1) << qint16(8)
        << QStringList{seek, u"setFormat 1 8 110025 1 110025"_s};
    QTest::newRow("12 bit: 1.5 rounds to 2")
        << 110025 << qint16(1) << qint16(12)
        << QStringList{seek, u"setFormat 2 12 110025 1 220050"_s};
    QTest::newRow("20 bit: 2.5 rounds to 2")
        << 1000 << qint16(1) << qint16(20) << QStringList{seek, u"setFormat 2 20 1000 1 2000"_s};
    QTest::newRow("28 bit: 3.5 rounds to 4")
        << 1000 << qint16(1) << qint16(28) << QStringList{seek, u"setFormat 4 28 1000 1 4000"_s};
    QTest::newRow("12 bit x 3: 4.5 rounds to 4")
        << 8000 << qint16(3) << qint16(12) << QStringList{seek, u"setFormat 4 12 8000 3 32000"_s};
    QTest::newRow("13 bit: 1.625 rounds to 2")
        << 1000 << qint16(1) << qint16(13) << QStringList{seek, u"setFormat 2 13 1000 1 2000"_s};
    QTest::newRow("16 bit stereo") << 44100 << qint16(2) << qint16(16)
                                   << QStringList{seek, u"setFormat 4 16 44100 2 176400"_s};
    QTest::newRow("negative: -1.5 rounds to -2")
        << 100 << qint16(1) << qint16(-12) << QStringList{seek, u"setFormat -2 -12 100 1 -200"_s};
    QTest::newRow("product exactly -32768 fits")
        << 1000 << qint16(2) << qint16(-16384)
        << QStringList{seek, u"setFormat -4096 -16384 1000 2 -4096000"_s};
    QTest::newRow("product 32768 overflows")
        << 110025 << qint16(2) << qint16(16384) << QStringList{};
    QTest::newRow("product -32770 overflows")
        << 110025 << qint16(2) << qint16(-16385) << QStringList{};
    QTest::newRow("bytes per second at the 32-bit limit")
        << 1073741823 << qint16(1) << qint16(16)
        << QStringList{seek, u"setFormat 2 16 1073741823 1 2147483646"_s};
    QTest::newRow("bytes per second overflow")
        << 1073741824 << qint16(1) << qint16(16) << QStringList{};
}

void TestCaptureCommands::setFormat()
{
    QFETCH(qint32, rate);
    QFETCH(qint16, channels);
    QFETCH(qint16, resolution);
    QFETCH(QStringList, sent);

    FakeCaptureDevice device;
    Mdl_Sub capture(device);
    capture.CaptureRate = rate;
    capture.CaptureChannels = channels;
    capture.CaptureResolution = resolution;
    QCOMPARE(capture.SetCaptureFormat(), !sent.isEmpty());
    QCOMPARE(device.log, sent);
}

enum class Op
{
    Open,
    Record,
    Stop,
    Close,
    Position,
    Play,
    PlayNegative
};

void TestCaptureCommands::operations_data()
{
    QTest::addColumn<int>("op");
    QTest::addColumn<QStringList>("sent");
    QTest::addColumn<qint32>("result");

    QTest::newRow("OpenCapture") << int(Op::Open) << QStringList{u"closeAll"_s, u"openNew"_s} << 0;
    QTest::newRow("StartRecord") << int(Op::Record) << QStringList{u"record"_s} << 0;
    QTest::newRow("StopCapture") << int(Op::Stop) << QStringList{u"stop"_s} << 0;
    QTest::newRow("CloseCapture") << int(Op::Close) << QStringList{u"close"_s} << 0;
    QTest::newRow("GetCapturePosition") << int(Op::Position) << QStringList{u"position"_s} << 4321;
    QTest::newRow("PlayCaptureFrom") << int(Op::Play) << QStringList{u"playFrom 1234"_s} << 0;
    QTest::newRow("PlayCaptureFrom passes a negative position on")
        << int(Op::PlayNegative) << QStringList{u"playFrom -5"_s} << 0;
}

void TestCaptureCommands::operations()
{
    QFETCH(int, op);
    QFETCH(QStringList, sent);
    QFETCH(qint32, result);

    FakeCaptureDevice device;
    device.positionReply = 4321;
    Mdl_Sub capture(device);
    qint32 got = 0;
    switch (Op(op)) {
    case Op::Open:
        capture.OpenCapture();
        break;
    case Op::Record:
        capture.StartRecord();
        break;
    case Op::Stop:
        capture.StopCapture();
        break;
    case Op::Close:
        capture.CloseCapture();
        break;
    case Op::Position:
        got = capture.GetCapturePosition();
        break;
    case Op::Play:
        capture.PlayCaptureFrom(1234);
        break;
    case Op::PlayNegative:
        capture.PlayCaptureFrom(-5);
        break;
    }
    QCOMPARE(device.log, sent);
    QCOMPARE(got, result);
}

void TestCaptureCommands::saveLeavesEarlierFileToTheDevice_data()
{
    QTest::addColumn<QString>("relative");
    QTest::newRow("plain") << QStringLiteral("wav/1/2/3/4.wav");
    QTest::newRow("space in a folder") << QStringLiteral("my takes/1/2/3/4.wav");
    QTest::newRow("chinese folder") << QStringLiteral("韵对/录音 一/4.wav");
}

// The earlier take must survive until the device has the new one complete: the layer no longer
// deletes it first, and a path with a space needs no stand-in name.
void TestCaptureCommands::saveLeavesEarlierFileToTheDevice()
{
    QFETCH(QString, relative);
    QTemporaryDir dir;
    const QString path = dir.filePath(relative);
    writeFile(path, "earlier take");

    FakeCaptureDevice device;
    Mdl_Sub capture(device);
    capture.SaveCapture(path);
    capture.SaveCapture(path);

    QCOMPARE(device.log, (QStringList{u"save "_s + path, u"save "_s + path}));
    QCOMPARE(readFile(path), QByteArray("earlier take"));
    QVERIFY(!capture.RenamePending);
    QVERIFY(capture.PendingShortPath.isEmpty());
}

void TestCaptureCommands::completePendingRename_data()
{
    QTest::addColumn<bool>("pending");
    QTest::addColumn<bool>("targetExists");
    QTest::addColumn<bool>("sameName");
    QTest::addColumn<QByteArray>("expectedTarget");
    QTest::addColumn<bool>("standInRemains");

    QTest::newRow("moves the file") << true << false << false << QByteArray("new") << false;
    QTest::newRow("replaces an older target")
        << true << true << false << QByteArray("new") << false;
    QTest::newRow("same name stays in place") << true << false << true << QByteArray("new") << true;
    QTest::newRow("nothing pending") << false << true << false << QByteArray("old") << true;
}

void TestCaptureCommands::completePendingRename()
{
    QFETCH(bool, pending);
    QFETCH(bool, targetExists);
    QFETCH(bool, sameName);
    QFETCH(QByteArray, expectedTarget);
    QFETCH(bool, standInRemains);

    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("wav/1/2/3/我 的.wav"));
    const QString standIn =
        sameName ? target : dir.filePath(QStringLiteral("wav/1/2/3/WODE~1.WAV"));
    writeFile(standIn, "new");
    if (targetExists && !sameName)
        writeFile(target, "old");

    FakeCaptureDevice device;
    Mdl_Sub capture(device);
    capture.RenamePending = pending;
    capture.PendingShortPath = standIn;
    capture.PendingLongPath = target;
    capture.CompletePendingRename();

    QCOMPARE(readFile(target), expectedTarget);
    QCOMPARE(QFile::exists(standIn), standInRemains);
    QVERIFY(!capture.RenamePending);
    QCOMPARE(capture.PendingLongPath, target);
    if (pending)
        QVERIFY(capture.PendingShortPath.isEmpty());
    QVERIFY(device.log.isEmpty());
}

void TestCaptureCommands::fileExists()
{
    QTemporaryDir dir;
    writeFile(dir.filePath(QStringLiteral("a.wav")), "x");
    QVERIFY(Mdl_Sub::FileExists(dir.filePath(QStringLiteral("a.wav"))));
    QVERIFY(Mdl_Sub::FileExists(dir.path())); // a folder counts too
    QVERIFY(!Mdl_Sub::FileExists(dir.filePath(QStringLiteral("b.wav"))));
    QVERIFY(!Mdl_Sub::FileExists(QString()));
}

void TestCaptureCommands::hasSpace_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("expected");
    QTest::newRow("space") << QStringLiteral("C:/Program Files/a.wav") << true;
    QTest::newRow("none") << QStringLiteral("C:/wav/1/2/3/4.wav") << false;
    QTest::newRow("tab is not a space") << QStringLiteral("a\tb") << false;
    QTest::newRow("ideographic space is not a space") << QStringLiteral("录　音") << false;
}

void TestCaptureCommands::hasSpace()
{
    QFETCH(QString, path);
    QFETCH(bool, expected);
    QCOMPARE(Mdl_Sub::HasSpace(path), expected);
}

QTEST_GUILESS_MAIN(TestCaptureCommands)
#include "tst_capture_commands.moc"

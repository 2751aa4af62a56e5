#include "support/audio_probe.h"
#include "support/sandbox_folder.h"
#include "support/system_faults.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QTest>

using namespace yd::test;
using namespace Qt::StringLiterals;

namespace {

// A 16-bit mono wave file whose header claims 1 Hz: played as it says, each block of it would
// be stretched 48 000-fold on its way to the device.
QByteArray oneHertzWave(quint32 frames)
{
    QByteArray bytes;
    const auto u32 = [&bytes](quint32 v) {
        for (int i = 0; i < 4; ++i)
            bytes += char((v >> (8 * i)) & 0xff);
    };
    const auto u16 = [&bytes](quint16 v) {
        bytes += char(v & 0xff);
        bytes += char(v >> 8);
    };
    bytes += "RIFF";
    u32(36 + frames * 2);
    bytes += "WAVEfmt ";
    u32(16);
    u16(1);
    u16(1);
    u32(1);
    u32(2);
    u16(2);
    u16(16);
    bytes += "data";
    u32(frames * 2);
    for (quint32 i = 0; i < frames; ++i)
        bytes += QByteArray("\x00\x40", 2);
    return bytes;
}

} // namespace

// Hostile files in the narration library cost the reader neither its memory nor its answer to
// 下一首, and 退  出 still ends the program.
class TestHostileNarration : public QObject
{
    Q_OBJECT

private slots:
    void oneHertzFileAndPipeInTheLibrary()
    {
        YD_SKIP_WITHOUT_SYSTEM_FAULTS();
        SandboxFolder folder;
        folder.writeGbk(u"\\txt\\韵对晨读上卷.txt"_s, SandboxFolder::syntheticVolume());
        folder.writeBytes(u"\\txt\\d.txt"_s, "12-23-2024\r\n");
        folder.writeBytes(u"\\txt\\init.txt"_s, "\"1\",\"1\",3\r\n"); // 全部朗读
        folder.writeBytes(u"\\mp3\\1\\1\\1.mp3"_s, oneHertzWave(8192));
        QVERIFY(makeFifo(folder.file(u"\\mp3\\1\\1\\2.mp3"_s)));
        QVERIFY(writeTone(folder.file(u"\\mp3\\1\\1\\3.mp3"_s), 660, 1.0, 44100, 1,
                          SoundFileKind::Mp3));

        QProcess reader;
        reader.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        reader.start(QStringLiteral(YD_HOSTILE_NARRATION), {folder.path()});
        QVERIFY(reader.waitForStarted());
        const bool ended = reader.waitForFinished(30000);
        if (!ended) {
            reader.kill();
            reader.waitForFinished();
        }
        const QByteArray output = reader.readAllStandardOutput();
        QVERIFY2(ended, "退  出 did not end the program");
        QCOMPARE(reader.exitStatus(), QProcess::NormalExit);
        QCOMPARE(reader.exitCode(), 0);

        qint64 nextPieceMs = -1;
        qint64 growthMb = -1;
        for (const QByteArray& line : output.split('\n')) {
            const QList<QByteArray> parts = line.trimmed().split(' ');
            if (parts.value(0) == "next-piece-ms")
                nextPieceMs = parts.value(1).toLongLong();
            if (parts.value(0) == "growth-mb")
                growthMb = parts.value(1).toLongLong();
        }
        QVERIFY2(nextPieceMs >= 0 && nextPieceMs < 500, output.constData());
        QVERIFY2(growthMb >= 0 && growthMb < 50, output.constData());
    }
};

QTEST_GUILESS_MAIN(TestHostileNarration)
#include "tst_hostile_narration.moc"

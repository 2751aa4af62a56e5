#include "core/recorder/wave_file.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

#include <sndfile.h>

#include <cstring>

using namespace Qt::StringLiterals;

Q_DECLARE_METATYPE(yd::WaveFormat)

using namespace yd;

namespace {

const WaveFormat kMono16{2, 16, 110025, 1, 220050};

// Distinct, recognisable sample data: frame i of take `seed` holds (i * 7 + seed) per byte.
QByteArray pattern(qsizetype bytes, int seed)
{
    QByteArray out(bytes, Qt::Uninitialized);
    for (qsizetype i = 0; i < bytes; ++i)
        out[i] = char((i * 7 + seed) & 0xff);
    return out;
}

QByteArray readFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

struct Decoded
{
    bool ok = false;
    SF_INFO info{};
    QByteArray data; // the sample bytes as stored (little-endian)
};

Decoded decode(const QString& path)
{
    Decoded out;
    SNDFILE* sf = sf_open(QFile::encodeName(path).constData(), SFM_READ, &out.info);
    if (!sf)
        return out;
    QByteArray chunk(65536, Qt::Uninitialized);
    const int frameBytes =
        out.info.channels * ((out.info.format & SF_FORMAT_SUBMASK) == SF_FORMAT_PCM_U8   ? 1
                             : (out.info.format & SF_FORMAT_SUBMASK) == SF_FORMAT_PCM_16 ? 2
                                                                                         : 4);
    const sf_count_t step = chunk.size() / frameBytes * frameBytes;
    for (;;) {
        const sf_count_t n = sf_read_raw(sf, chunk.data(), step);
        if (n <= 0)
            break;
        out.data.append(chunk.constData(), n);
    }
    sf_close(sf);
    out.ok = true;
    return out;
}

// A child that saves two takes to one path, one after the other, until it is killed.
int resaveForever(const QString& path)
{
    const QByteArray first = pattern(4 * kMono16.bytesPerSec, 1);
    const QByteArray second = pattern(3 * kMono16.bytesPerSec, 2);
    for (;;) {
        writeWaveFile(path, kMono16, first);
        writeWaveFile(path, kMono16, second);
    }
}

} // namespace

class TestWaveFile : public QObject
{
    Q_OBJECT

private slots:
    void roundTrip_data();
    void roundTrip();
    void refusesFormatsItCannotStore_data();
    void refusesFormatsItCannotStore();
    void secondSaveReplacesTheFirstWhole();
    void failedSaveKeepsEarlierTake();
    void createsMissingFolders_data();
    void createsMissingFolders();
    void blockedFolderChainWritesNothing();
    void resaveKilledMidwayKeepsATake();
};

void TestWaveFile::roundTrip_data()
{
    QTest::addColumn<int>("bits");
    QTest::addColumn<int>("channels");
    QTest::addColumn<int>("rate");
    QTest::addColumn<int>("pcmBytes");
    QTest::addColumn<int>("subtype");
    QTest::addColumn<int>("frames");

    QTest::newRow("16 bit mono at the stored rate")
        << 16 << 1 << 110025 << 22006 << int(SF_FORMAT_PCM_16) << 11003;
    QTest::newRow("trailing half frame dropped")
        << 16 << 1 << 8000 << 7 << int(SF_FORMAT_PCM_16) << 3;
    QTest::newRow("8 bit unsigned") << 8 << 1 << 11025 << 1000 << int(SF_FORMAT_PCM_U8) << 1000;
    QTest::newRow("16 bit stereo") << 16 << 2 << 44100 << 4002 << int(SF_FORMAT_PCM_16) << 1000;
    QTest::newRow("32 bit mono") << 32 << 1 << 48000 << 400 << int(SF_FORMAT_PCM_32) << 100;
    QTest::newRow("empty take") << 16 << 1 << 110025 << 0 << int(SF_FORMAT_PCM_16) << 0;
}

void TestWaveFile::roundTrip()
{
    QFETCH(int, bits);
    QFETCH(int, channels);
    QFETCH(int, rate);
    QFETCH(int, pcmBytes);
    QFETCH(int, subtype);
    QFETCH(int, frames);

    const int alignment = bits / 8 * channels;
    const WaveFormat format{alignment, bits, rate, channels, alignment * rate};
    const QByteArray pcm = pattern(pcmBytes, 3);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("take.wav"));
    QVERIFY(writeWaveFile(path, format, pcm));

    const Decoded d = decode(path);
    QVERIFY(d.ok);
    QCOMPARE(d.info.format, SF_FORMAT_WAV | subtype);
    QCOMPARE(d.info.samplerate, rate);
    QCOMPARE(d.info.channels, channels);
    QCOMPARE(d.info.frames, sf_count_t(frames));
    // The host is little-endian like the file, so the stored bytes are the captured ones.
    QCOMPARE(d.data, pcm.left(qsizetype(frames) * alignment));
}

void TestWaveFile::refusesFormatsItCannotStore_data()
{
    QTest::addColumn<WaveFormat>("format");
    QTest::newRow("12 bit") << WaveFormat{2, 12, 110025, 1, 220050};
    QTest::newRow("24 bit") << WaveFormat{3, 24, 48000, 1, 144000};
    QTest::newRow("no channels") << WaveFormat{0, 16, 48000, 0, 0};
    QTest::newRow("negative resolution") << WaveFormat{-2, -16, 48000, 1, -96000};
    QTest::newRow("alignment disagrees") << WaveFormat{4, 16, 48000, 1, 192000};
    QTest::newRow("byte rate disagrees") << WaveFormat{2, 16, 48000, 1, 96001};
    QTest::newRow("no rate") << WaveFormat{2, 16, 0, 1, 0};
}

void TestWaveFile::refusesFormatsItCannotStore()
{
    QFETCH(WaveFormat, format);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("take.wav"));
    QVERIFY(!encodeWave(format, pattern(1000, 1)));
    QVERIFY(!writeWaveFile(path, format, pattern(1000, 1)));
    QVERIFY(!QFile::exists(path));
}

void TestWaveFile::secondSaveReplacesTheFirstWhole()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("4.wav"));
    const QByteArray longTake = pattern(3 * kMono16.bytesPerSec, 1);
    const QByteArray shortTake = pattern(kMono16.alignment * 50000, 2);
    QVERIFY(writeWaveFile(path, kMono16, longTake));
    QVERIFY(writeWaveFile(path, kMono16, shortTake));

    const Decoded d = decode(path);
    QVERIFY(d.ok);
    QCOMPARE(d.data, shortTake);
    QCOMPARE(readFile(path), *encodeWave(kMono16, shortTake));
}

void TestWaveFile::failedSaveKeepsEarlierTake()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("wav/1/2/3/4.wav"));
    const QByteArray earlier = pattern(kMono16.bytesPerSec, 1);
    QVERIFY(writeWaveFile(path, kMono16, earlier));
    const QByteArray before = readFile(path);

    // The device accepted no usable format, so there is nothing it could store.
    QVERIFY(!writeWaveFile(path, WaveFormat{}, pattern(1000, 2)));
    QCOMPARE(readFile(path), before);
    QCOMPARE(QDir(QFileInfo(path).absolutePath()).entryList(QDir::Files), QStringList{u"4.wav"_s});
}

void TestWaveFile::createsMissingFolders_data()
{
    QTest::addColumn<QString>("relative");
    QTest::newRow("missing player and group") << QStringLiteral("app/wav/2/9/6/45.wav");
    QTest::newRow("chinese and spaces") << QStringLiteral("韵对 晨读/wav/1/2/3/12.wav");
}

void TestWaveFile::createsMissingFolders()
{
    QFETCH(QString, relative);
    QTemporaryDir dir;
    const QString path = dir.filePath(relative);
    const QByteArray take = pattern(2000, 5);
    QVERIFY(writeWaveFile(path, kMono16, take));
    QCOMPARE(decode(path).data, take);
}

void TestWaveFile::blockedFolderChainWritesNothing()
{
    QTemporaryDir dir;
    QFile blocker(dir.filePath(QStringLiteral("wav")));
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    QVERIFY(
        !writeWaveFile(dir.filePath(QStringLiteral("wav/1/2/3/4.wav")), kMono16, pattern(2000, 1)));
    QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
             QStringList{u"wav"_s});
}

// A save killed at any moment leaves one of the two complete takes, never a torn file.
void TestWaveFile::resaveKilledMidwayKeepsATake()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("wav/1/2/3/4.wav"));
    const QByteArray first = *encodeWave(kMono16, pattern(4 * kMono16.bytesPerSec, 1));
    const QByteArray second = *encodeWave(kMono16, pattern(3 * kMono16.bytesPerSec, 2));
    QVERIFY(writeWaveFile(path, kMono16, pattern(4 * kMono16.bytesPerSec, 1)));

    QRandomGenerator random(20241223);
    for (int round = 0; round < 60; ++round) {
        QProcess child;
        child.start(QCoreApplication::applicationFilePath(),
                    {QStringLiteral("--resave-forever"), path});
        QVERIFY(child.waitForStarted());
        QTest::qSleep(int(random.bounded(20, 120)));
        child.kill();
        QVERIFY(child.waitForFinished());
        const QByteArray now = readFile(path);
        QVERIFY2(now == first || now == second,
                 qPrintable(QStringLiteral("round %1: %2 bytes").arg(round).arg(now.size())));
    }
}

int main(int argc, char* argv[])
{
    if (argc == 3 && std::strcmp(argv[1], "--resave-forever") == 0)
        return resaveForever(QFile::decodeName(argv[2]));
    QCoreApplication app(argc, argv);
    TestWaveFile test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_wave_file.moc"

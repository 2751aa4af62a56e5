#include "core/reader/sound_file_reader.h"
#include "support/audio_probe.h"
#include "support/system_faults.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace yd;
using namespace yd::test;
using namespace Qt::StringLiterals;

namespace {

// A 16-bit PCM wave file whose header says what the test wants, over `frames` frames of quiet
// sound; `claimedBytes` overrides the data chunk's stated size.
QByteArray waveFile(quint32 rate, quint16 channels, quint32 frames, qint64 claimedBytes = -1)
{
    const quint32 dataBytes = frames * channels * 2;
    const quint32 stated = claimedBytes < 0 ? dataBytes : quint32(claimedBytes);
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
    u32(36 + stated);
    bytes += "WAVEfmt ";
    u32(16);
    u16(1); // PCM
    u16(channels);
    u32(rate);
    u32(rate * channels * 2);
    u16(quint16(channels * 2));
    u16(16);
    bytes += "data";
    u32(stated);
    bytes += QByteArray(qsizetype(dataBytes), '\0');
    return bytes;
}

} // namespace

class TestSoundFileReader : public QObject
{
    Q_OBJECT

private slots:
    void decodesWhatTheFileHolds_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<SoundFileKind>("kind");
        QTest::addColumn<int>("rate");
        QTest::addColumn<int>("channels");
        QTest::addColumn<double>("frequency");
        QTest::newRow("wav 16-bit mono")
            << u"a.wav"_s << SoundFileKind::Wav16 << 44100 << 1 << 440.0;
        QTest::newRow("wav float stereo")
            << u"b.wav"_s << SoundFileKind::WavFloat << 48000 << 2 << 1000.0;
        QTest::newRow("mp3 mono") << u"c.mp3"_s << SoundFileKind::Mp3 << 44100 << 1 << 660.0;
        QTest::newRow("mp3 stereo 48k") << u"d.mp3"_s << SoundFileKind::Mp3 << 48000 << 2 << 880.0;
        QTest::newRow("chinese name")
            << u"韵对晨读 12.wav"_s << SoundFileKind::Wav16 << 22050 << 1 << 523.0;
        QTest::newRow("mp3 named .wav") << u"e.wav"_s << SoundFileKind::Mp3 << 44100 << 1 << 700.0;
    }
    void decodesWhatTheFileHolds()
    {
        QFETCH(QString, name);
        QFETCH(SoundFileKind, kind);
        QFETCH(int, rate);
        QFETCH(int, channels);
        QFETCH(double, frequency);
        QTemporaryDir dir;
        const QString path = dir.filePath(name);
        QVERIFY(writeTone(path, frequency, 0.5, rate, channels, kind, 0.5));

        SoundFileReader reader(path);
        QVERIFY(reader.isOpen());
        QCOMPARE(reader.sampleRate(), rate);
        QCOMPARE(reader.channels(), channels);
        const qint64 written = rate / 2;
        // An mp3 may carry up to one frame of encoder padding the decoder cannot drop.
        const qint64 slack = kind == SoundFileKind::Mp3 ? 1152 : 0;
        QVERIFY2(qAbs(reader.frames() - written) <= slack,
                 qPrintable(QString::number(reader.frames())));
        QVERIFY(qAbs(reader.durationMs() - 500) <= 1000 * slack / rate + 1);

        std::vector<float> all;
        std::vector<float> block;
        qint64 frames = 0;
        while (const qsizetype n = reader.read(block, 1000)) {
            QVERIFY(n <= 1000);
            QCOMPARE(block.size(), size_t(n * channels));
            frames += n;
            for (size_t i = 0; i < block.size(); i += size_t(channels))
                all.push_back(block[i + size_t(channels) - 1]);
        }
        QCOMPARE(frames, reader.frames());
        QCOMPARE(reader.read(block, 1000), 0);
        QVERIFY(block.empty());
        // The middle of the tone, clear of any codec start-up.
        const auto middle = std::span<const float>(all).subspan(all.size() / 4, all.size() / 2);
        QVERIFY(qAbs(toneAmplitude(middle, frequency, rate) - 0.5) < 0.03);
    }

    void unplayableFilesDoNotOpen_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("content"); // null: the file is not created
        QTest::newRow("missing") << u"missing.mp3"_s << QByteArray();
        QTest::newRow("empty file") << u"empty.wav"_s << QByteArray("");
        QTest::newRow("text named mp3") << u"text.mp3"_s << QByteArray("no sound in here\r\n");
        QTest::newRow("truncated wav header")
            << u"cut.wav"_s << QByteArray("RIFF\x24\x00\x00\x00WAVEfmt ", 16);
        QTest::newRow("a folder") << u"folder"_s << QByteArray();
        QTest::newRow("empty path") << QString() << QByteArray();
    }
    void unplayableFilesDoNotOpen()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, content);
        QTemporaryDir dir;
        QString path = name.isEmpty() ? QString() : dir.filePath(name);
        if (name == u"folder"_s)
            QVERIFY(QDir(dir.path()).mkdir(name));
        if (!content.isNull()) {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(content);
        }
        SoundFileReader reader(path);
        QVERIFY(!reader.isOpen());
        QCOMPARE(reader.durationMs(), 0);
        std::vector<float> block{1.0f};
        QCOMPARE(reader.read(block, 100), 0);
        QVERIFY(block.empty());
    }

    // What a header claims decides how the player treats a file: a rate or channel count no
    // recording has, or a length past a day, would make it stretch, mix or wait beyond reason.
    void impossibleHeadersAreUnplayable_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<bool>("playable");
        QTest::newRow("1 Hz") << waveFile(1, 1, 4000) << false;
        QTest::newRow("3999 Hz") << waveFile(3999, 1, 4000) << false;
        QTest::newRow("4 kHz") << waveFile(4000, 1, 4000) << true;
        QTest::newRow("384 kHz") << waveFile(384000, 2, 4000) << true;
        QTest::newRow("384001 Hz") << waveFile(384001, 2, 4000) << false;
        QTest::newRow("8 channels") << waveFile(48000, 8, 4000) << true;
        QTest::newRow("9 channels") << waveFile(48000, 9, 4000) << false;
        QTest::newRow("data size past the end") << waveFile(8000, 1, 4000, 0xFFFFFFF0) << true;
    }
    void impossibleHeadersAreUnplayable()
    {
        QFETCH(QByteArray, content);
        QFETCH(bool, playable);
        QTemporaryDir dir;
        const QString path = dir.filePath(u"1.mp3"_s);
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(content);
        file.close();
        SoundFileReader reader(path);
        QCOMPARE(reader.isOpen(), playable);
        if (playable)
            QVERIFY(reader.durationMs() <= SoundFileReader::kMaxSeconds * 1000);
    }

    // A pipe would hold the open until something writes to it.
    void pipeIsNotOpened()
    {
        YD_SKIP_WITHOUT_SYSTEM_FAULTS();
        QTemporaryDir dir;
        const QString path = dir.filePath(u"1.mp3"_s);
        QVERIFY(makeFifo(path));
        SoundFileReader reader(path);
        QVERIFY(!reader.isOpen());
    }
};

QTEST_GUILESS_MAIN(TestSoundFileReader)
#include "tst_sound_file_reader.moc"

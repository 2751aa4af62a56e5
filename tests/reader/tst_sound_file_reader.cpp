#include "reader/sound_file_reader.h"
#include "support/audio_probe.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace yd;
using namespace yd::test;
using namespace Qt::StringLiterals;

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
};

QTEST_GUILESS_MAIN(TestSoundFileReader)
#include "tst_sound_file_reader.moc"

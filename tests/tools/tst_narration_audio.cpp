#include "app_layout.h"
#include "narration.h"
#include "speech.h"
#include "verse_fixture.h"

#include "common/app_paths.h"
#include "common/codec.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <sndfile.h>

#include <cmath>
#include <vector>

using namespace yd;
using namespace yd::data;
using namespace yd::test;
using namespace Qt::StringLiterals;

namespace {

struct Outcome
{
    QByteArray mp3;
    QString error;
    int calls = 0;
};

Outcome synthesize(Synthesizer& synthesizer, const QString& text)
{
    Outcome outcome;
    synthesizer.start(text, [&outcome](const QByteArray& mp3, const QString& error) {
        outcome.mp3 = mp3;
        outcome.error = error;
        ++outcome.calls;
    });
    if (!QTest::qWaitFor([&outcome]() { return outcome.calls > 0; }, 60'000))
        outcome.error = u"no answer within a minute"_s;
    // Give a stray second report the chance to show itself.
    QTest::qWait(50);
    return outcome;
}

struct Decoded
{
    bool opened = false;
    double seconds = 0;
    float peak = 0;
};

Decoded decode(const QString& path)
{
    Decoded decoded;
    SF_INFO info{};
    SNDFILE* file = sf_open(QFile::encodeName(path).constData(), SFM_READ, &info);
    if (!file)
        return decoded;
    decoded.opened = info.samplerate > 0 && info.channels > 0;
    std::vector<float> buffer(4096 * std::size_t(std::max(info.channels, 1)));
    sf_count_t frames = 0;
    for (;;) {
        const sf_count_t read = sf_readf_float(file, buffer.data(), 4096);
        if (read <= 0)
            break;
        frames += read;
        for (sf_count_t i = 0; i < read * info.channels; ++i)
            decoded.peak = std::max(decoded.peak, std::fabs(buffer[std::size_t(i)]));
    }
    sf_close(file);
    if (decoded.opened)
        decoded.seconds = double(frames) / info.samplerate;
    return decoded;
}

// Hands out one real narration for every file, so a whole folder can be laid out quickly.
class CannedSynthesizer final : public Synthesizer
{
public:
    explicit CannedSynthesizer(QByteArray mp3) : m_mp3(std::move(mp3)) {}
    QString identity() const override { return u"canned"_s; }
    void start(const QString&, Done done) override
    {
        QTimer::singleShot(0, [this, done]() { done(m_mp3, {}); });
    }

private:
    QByteArray m_mp3;
};

void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

} // namespace

class TestNarrationAudio : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        EspeakSynthesizer speech;
        const Outcome made = synthesize(speech, narrationText(pieceLines(1, 9), 1));
        QVERIFY2(!made.mp3.isEmpty(), qPrintable(made.error));
        m_mp3 = made.mp3;
    }

    // Two lines of verse, spoken slowly: a few seconds of audible sound.
    void narrationDecodesToPlausibleAudio()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(u"9.mp3"_s);
        writeFile(path, m_mp3);
        const Decoded decoded = decode(path);
        QVERIFY(decoded.opened);
        QVERIFY2(decoded.seconds > 1.5 && decoded.seconds < 20,
                 qPrintable(QString::number(decoded.seconds)));
        QVERIFY2(decoded.peak > 0.05f, qPrintable(QString::number(decoded.peak)));
    }

    void missingProgramIsReported_data()
    {
        QTest::addColumn<QString>("espeak");
        QTest::addColumn<QString>("lame");
        QTest::addColumn<QString>("named");
        QTest::newRow("no speech program")
            << u"yd-no-such-speech"_s << u"lame"_s << u"yd-no-such-speech"_s;
        QTest::newRow("no encoder")
            << u"espeak-ng"_s << u"yd-no-such-encoder"_s << u"yd-no-such-encoder"_s;
    }
    void missingProgramIsReported()
    {
        QFETCH(QString, espeak);
        QFETCH(QString, lame);
        QFETCH(QString, named);
        EspeakSynthesizer speech(espeak, lame);
        const Outcome outcome = synthesize(speech, narrationText(pieceLines(2, 3), 2));
        QCOMPARE(outcome.calls, 1);
        QVERIFY(outcome.mp3.isEmpty());
        QVERIFY2(outcome.error.contains(named), qPrintable(outcome.error));
    }

    void installedFolderCheck_data()
    {
        QTest::addColumn<QString>("breakage");
        QTest::addColumn<QString>("named");
        QTest::newRow("intact") << QString() << QString();
        QTest::newRow("status file missing")
            << u"rm txt/2/2号选手7.txt"_s << u"txt\\2\\2号选手7.txt: missing"_s;
        QTest::newRow("status code out of range")
            << u"status txt/1/1号选手1.txt"_s
            << u"txt\\1\\1号选手1.txt, piece 2: no status code 0, 1 or 2"_s;
        QTest::newRow("narration not audio")
            << u"junk mp3/1/6/45.mp3"_s
            << u"narration files missing or not decodable, first mp3\\1\\6\\45.mp3"_s;
        QTest::newRow("narration missing")
            << u"rm mp3/2/1/1.mp3"_s
            << u"narration files missing or not decodable, first mp3\\2\\1\\1.mp3"_s;
        QTest::newRow("comma in the volume file")
            << u"comma txt/韵对晨读下卷.txt"_s
            << u"下卷, piece 1, line 1 (file line 3): ASCII comma"_s;
        QTest::newRow("avatar missing")
            << u"rm image/1号选手.jpg"_s << u"image\\1号选手.jpg: missing or not a picture"_s;
        QTest::newRow("roster without player 2")
            << u"roster 选手名单.txt"_s << u"选手名单.txt: does not name 2号选手"_s;
        QTest::newRow("recording folder missing")
            << u"rmdir wav/2/2/6"_s << u"wav/2/2/6: folder missing"_s;
    }
    void installedFolderCheck()
    {
        QFETCH(QString, breakage);
        QFETCH(QString, named);
        QTemporaryDir root;
        const QString source = root.filePath(u"data"_s);
        const QString app = root.filePath(u"app"_s);
        QDir().mkpath(source + u"/verse"_s);
        for (int volume = 1; volume <= 2; ++volume)
            writeFile(sourceVolumePath(source, volume), joinLines(volumeLines(volume)).toUtf8());
        QString out;
        QString err;
        QTextStream o(&out);
        QTextStream e(&err);
        CannedSynthesizer canned(m_mp3);
        QCOMPARE(layoutApp(app, source, canned, 2, {o, e}), int(kExitOk));

        const QString verb = breakage.section(u' ', 0, 0);
        const QString target = QDir(app).filePath(breakage.section(u' ', 1));
        if (verb == u"rm") {
            QVERIFY(QFile::remove(target));
        } else if (verb == u"rmdir") {
            QVERIFY(QDir(target).removeRecursively());
        } else if (verb == u"junk") {
            writeFile(target, "these bytes are not audio");
        } else if (verb == u"status") {
            writeFile(target, " 2 \r\n 7 \r\n 2 \r\n");
        } else if (verb == u"roster") {
            writeFile(target, encodeGbk(u"\"1号选手\"\r\n"_s).value());
        } else if (verb == u"comma") {
            QFile file(target);
            QVERIFY(file.open(QIODevice::ReadOnly));
            QString text = decodeGbk(file.readAll());
            file.close();
            text.replace(text.indexOf(u'春'), 1, u","_s);
            writeFile(target, encodeGbk(text).value());
        }

        out.clear();
        err.clear();
        const int code = validateApp(app, {o, e});
        if (named.isEmpty()) {
            QCOMPARE(err, QString());
            QCOMPARE(code, int(kExitOk));
        } else {
            QCOMPARE(code, int(kExitRefused));
            QVERIFY2(err.contains(named), qPrintable(err));
        }
    }

private:
    QByteArray m_mp3;
};

QTEST_GUILESS_MAIN(TestNarrationAudio)
#include "tst_narration_audio.moc"

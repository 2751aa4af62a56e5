#include "app_layout.h"
#include "companion.h"
#include "loudness.h"
#include "narration.h"
#include "narration_audio.h"
#include "own_voice.h"
#include "speech.h"
#include "verse_fixture.h"

#include "core/common/app_folder.h"
#include "core/common/codec.h"
#include "support/audio_probe.h"
#include "test_config.h"

#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <numbers>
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
    void trace(const QString&, TraceDone done) override
    {
        QTimer::singleShot(0, [done]() { done(u"s.'a55n_|"_s, {}); });
    }

private:
    QByteArray m_mp3;
};

// The fixture volumes come with their pinyin; the converter is never needed.
class NoConverter final : public PinyinConverter
{
public:
    std::optional<QString> convert(const QString&, QString* error) override
    {
        *error = u"no converter in this test"_s;
        return std::nullopt;
    }
};

void writeFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// An application folder laid out from the fixture volumes, every narration the same real mp3.
void layOut(const QString& root, const QByteArray& mp3)
{
    const QString source = QDir(root).filePath(u"data"_s);
    for (int volume = 1; volume <= 2; ++volume) {
        writeFile(sourceVolumePath(source, volume), joinLines(volumeLines(volume)).toUtf8());
        writeFile(companionPath(sourceVolumePath(source, volume)),
                  joinLines(companionLines(volumeLines(volume))).toUtf8());
    }
    QString out;
    QString err;
    QTextStream o(&out);
    QTextStream e(&err);
    CannedSynthesizer canned(mp3);
    NoConverter converter;
    QCOMPARE(
        layoutApp(AppFolder(QDir(root).filePath(u"app"_s)), source, canned, converter, 2, {o, e}),
        int(kExitOk));
}

// The shipped primer, as the narration speaks it.
QList<NarrationVolume> shippedPrimer()
{
    QList<NarrationVolume> volumes;
    const QString data = QStringLiteral(YD_SOURCE_ROOT "/data");
    for (int book = 1; book <= 2; ++book) {
        const QString path = sourceVolumePath(data, book);
        const VolumeCheck verse = loadVolumeFile(path, volumeName(book));
        const CompanionCheck pinyin = checkCompanion(
            verse.pieces, readSourceFile(companionPath(path), nullptr).value_or(QString()),
            u"companion"_s);
        volumes.append({book, verse.pieces, pinyin.pieces});
    }
    return volumes;
}

// The voice's pitch, frame by frame (40 ms frames every 10 ms), where it is clearly voiced:
// the lag of the highest normalized autocorrelation between 60 and 300 Hz.
std::vector<double> pitchTrack(const std::vector<float>& x, int rate)
{
    const int frame = rate / 25;
    const int hop = rate / 100;
    float loudest = 0;
    for (const float s : x)
        loudest = std::max(loudest, std::fabs(s));
    std::vector<double> track;
    for (size_t start = 0; start + size_t(frame) < x.size(); start += size_t(hop)) {
        const float* f = x.data() + start;
        double energy = 0;
        for (int i = 0; i < frame; ++i)
            energy += double(f[i]) * f[i];
        if (std::sqrt(energy / frame) < 0.03 * loudest)
            continue;
        double best = 0;
        int bestLag = 0;
        for (int lag = rate / 300; lag <= rate / 60; ++lag) {
            double r = 0, a = 0, b = 0;
            for (int i = 0; i + lag < frame; ++i) {
                r += double(f[i]) * f[i + lag];
                a += double(f[i]) * f[i];
                b += double(f[i + lag]) * f[i + lag];
            }
            r /= std::sqrt(a * b) + 1e-12;
            if (r > best) {
                best = r;
                bestLag = lag;
            }
        }
        if (best > 0.8)
            track.push_back(double(rate) / bestLag);
    }
    return track;
}

double median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

} // namespace

class TestNarrationAudio : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        EspeakSynthesizer speech;
        const Outcome made = synthesize(
            speech, narrationSpeech(pieceLines(1, 9), companionLines(pieceLines(1, 9)), 1));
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
        const DecodeResult form = decodeSoundBytes(m_mp3, 60);
        QVERIFY(form.sound);
        QCOMPARE(form.sound->channels, 1);
        QCOMPARE(form.sound->rate, kNarrationRate);
    }

    // The child hears the narration start when its first sound plays: the mp3 must not begin
    // with the encoder's own silence (about 50 ms) or more than a short lead-in of the sound's,
    // nor end longer than the sound it holds.
    void narrationBeginsWithItsSound_data()
    {
        QTest::addColumn<double>("leadSeconds");
        QTest::addColumn<double>("keptSeconds");
        QTest::newRow("sound from the first sample") << 0.0 << 0.0;
        QTest::newRow("after 3 ms of silence") << 0.003 << 0.003;
        QTest::newRow("after 400 ms of silence") << 0.4 << kLeadInMs / 1000.0;
    }

    void narrationBeginsWithItsSound()
    {
        QFETCH(double, leadSeconds);
        QFETCH(double, keptSeconds);
        const int lead = int(std::lround(leadSeconds * kNarrationRate));
        const int tone = kNarrationRate / 2;
        std::vector<float> mono(std::size_t(lead + tone), 0.0f);
        for (int i = 0; i < tone; ++i)
            mono[std::size_t(lead + i)] =
                float(0.3 * std::sin(2 * std::numbers::pi * 440.0 * i / kNarrationRate));
        QByteArray mp3;
        QString error;
        bool done = false;
        encodeNarration(u"lame"_s, mono, [&](const QByteArray& bytes, const QString& why) {
            mp3 = bytes;
            error = why;
            done = true;
        });
        QVERIFY(QTest::qWaitFor([&] { return done; }, 30000));
        QVERIFY2(!mp3.isEmpty(), qPrintable(error));
        const DecodeResult decoded = decodeSoundBytes(mp3, 60);
        QVERIFY(decoded.sound);
        const std::vector<float>& samples = decoded.sound->samples;
        const auto first = std::find_if(samples.begin(), samples.end(),
                                        [](float s) { return std::fabs(s) > 0.01f; });
        QVERIFY(first != samples.end());
        const double firstMs = double(first - samples.begin()) * 1000.0 / kNarrationRate;
        QVERIFY2(std::fabs(firstMs - keptSeconds * 1000.0) < 2.0,
                 qPrintable(QString::number(firstMs)));
        const double lengthMs = double(samples.size()) * 1000.0 / kNarrationRate;
        QVERIFY2(std::fabs(lengthMs - (keptSeconds + 0.5) * 1000.0) < 2.0,
                 qPrintable(QString::number(lengthMs)));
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
        const Outcome outcome = synthesize(speech, u"shan1 dui4 shui3."_s);
        QCOMPARE(outcome.calls, 1);
        QVERIFY(outcome.mp3.isEmpty());
        QVERIFY2(outcome.error.contains(named), qPrintable(outcome.error));
    }

    // The engine's WAV goes into a temporary folder of its own, which is gone once the
    // narration is made or has failed.
    void speechLeavesNoTemporaryFiles_data()
    {
        QTest::addColumn<QString>("espeak");
        QTest::addColumn<QString>("lame");
        QTest::addColumn<bool>("made");
        QTest::newRow("made") << u"espeak-ng"_s << u"lame"_s << true;
        QTest::newRow("no encoder") << u"espeak-ng"_s << u"yd-no-such-encoder"_s << false;
        QTest::newRow("the engine fails") << u"false"_s << u"lame"_s << false;
    }
    void speechLeavesNoTemporaryFiles()
    {
        QFETCH(QString, espeak);
        QFETCH(QString, lame);
        QFETCH(bool, made);
        QTemporaryDir temporary;
        QVERIFY(temporary.isValid());
        const QByteArray before = qgetenv("TMPDIR");
        qputenv("TMPDIR", QFile::encodeName(temporary.path()));
        const auto restore = qScopeGuard([&before] {
            if (before.isNull())
                qunsetenv("TMPDIR");
            else
                qputenv("TMPDIR", before);
        });
        {
            EspeakSynthesizer speech(espeak, lame);
            const Outcome outcome = synthesize(speech, u"<speak>shan1 dui4 shui3</speak>"_s);
            QCOMPARE(outcome.mp3.isEmpty(), !made);
        }
        QTest::qWait(50);
        QCOMPARE(QDir(temporary.path())
                     .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
                 QStringList());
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
        QTest::newRow("pinyin missing")
            << u"rm mp3/1/pinyin.txt"_s << u"mp3\\1\\pinyin.txt: missing"_s;
        QTest::newRow("pinyin does not fit")
            << u"tone mp3/2/pinyin.txt"_s
            << u"mp3\\2\\pinyin.txt, piece 1, line 1 (file line 3): 丙 (character 1): \"bing6\" "
               "has the tone 6"_s;
    }
    void installedFolderCheck()
    {
        QFETCH(QString, breakage);
        QFETCH(QString, named);
        QTemporaryDir root;
        layOut(root.path(), m_mp3);
        const QString app = root.filePath(u"app"_s);
        QString out;
        QString err;
        QTextStream o(&out);
        QTextStream e(&err);
        CannedSynthesizer canned(m_mp3);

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
        } else if (verb == u"tone") {
            QByteArray bytes = readFile(target);
            bytes.replace("bing3", "bing6");
            writeFile(target, bytes);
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
        const int code = validateApp(AppFolder(app), canned, 2, {o, e});
        if (named.isEmpty()) {
            QCOMPARE(err, QString());
            QCOMPARE(code, int(kExitOk));
        } else {
            QCOMPARE(code, int(kExitRefused));
            QVERIFY2(err.contains(named), qPrintable(err));
        }
    }

    // Every one of the 540 narration texts of the shipped primer stays in Mandarin in the speech
    // engine's own trace; a text with a word the pinyin voice cannot read is caught and named.
    void languageCheckOverTheShippedPrimer()
    {
        QList<NarrationVolume> primer = shippedPrimer();
        QCOMPARE(primer.size(), 2);
        for (const NarrationVolume& volume : primer)
            QCOMPARE(volume.pinyin.size(), 45);
        EspeakSynthesizer speech;
        QCOMPARE(checkNarrationLanguage(primer, speech, 2), QStringList());

        // The volume the word goes into is checked again, not both: each check starts the
        // engine once per pair, and a busy machine takes minutes over the whole primer.
        primer[1].pinyin[19][11] = u"dong1 gao1 yu3 zu2 book，"_s; // 下卷 20, line 10
        const QStringList problems = checkNarrationLanguage({primer.at(1)}, speech, 2);
        QCOMPARE(problems.size(), 1);
        QVERIFY2(
            problems.first().startsWith(u"下卷, piece 20, pair 5 (lines 9-10) (mp3\\2\\5\\20.mp3): "
                                        "the speech engine leaves Mandarin for (en)"),
            qPrintable(problems.first()));
    }

    // The engine is handed 一 and 不 as a teacher reads them: in its own phoneme trace of
    // 愚公一志，移山不惧 (上卷 2, line 12) both rise (tone contour 35), where the companion
    // writes yi1 and bu4.
    void toneChangesReachTheEngine()
    {
        const NarrationVolume primer = shippedPrimer().at(0);
        EspeakSynthesizer speech;
        QString phonemes;
        QString error;
        bool done = false;
        speech.trace(narrationSpeech(primer.pieces.at(1), primer.pinyin.at(1), 6),
                     [&](const QString& said, const QString& why) {
                         phonemes = said;
                         error = why;
                         done = true;
                     });
        QVERIFY(QTest::qWaitFor([&] { return done; }, 60'000));
        QVERIFY2(error.isEmpty(), qPrintable(error));
        // One word a syllable, each closed by the engine's word end (_ or _|).
        QStringList words;
        for (QString word : phonemes.split(QRegularExpression(u"\\s+"_s), Qt::SkipEmptyParts)) {
            if (!word.remove(u'|').remove(u'_').isEmpty())
                words.append(word);
        }
        // Line 11 has eleven syllables; 一 and 不 are the third and seventh of line 12.
        QCOMPARE(words.size(), 22);
        QVERIFY2(words.at(13).endsWith(u"i35"_s), qPrintable(phonemes));
        QVERIFY2(words.at(17).endsWith(u"u35"_s), qPrintable(phonemes));
    }

    // The companion decides what the child hears: the same syllable in the second tone rises,
    // in the third it dips and comes back up.
    void toneOfTheCompanionIsHeard()
    {
        EspeakSynthesizer speech;
        const Outcome rising = synthesize(speech, u"chang2"_s);
        const Outcome dipping = synthesize(speech, u"zhang3"_s);
        QVERIFY2(!rising.mp3.isEmpty(), qPrintable(rising.error));
        QVERIFY2(!dipping.mp3.isEmpty(), qPrintable(dipping.error));
        QVERIFY(rising.mp3 != dipping.mp3);

        // Where the pitch starts, how low it goes (over a running median of five frames, so
        // the burst of the consonant does not count) and where it ends.
        struct Contour
        {
            double start = 0, lowest = 0, end = 0;
            size_t frames = 0;
        };
        auto contour = [](const QByteArray& mp3) {
            const DecodeResult decoded = decodeSoundBytes(mp3, 60);
            Contour c;
            if (!decoded.sound)
                return c;
            const std::vector<double> track =
                pitchTrack(decoded.sound->samples, decoded.sound->rate);
            c.frames = track.size();
            if (track.size() < 10)
                return c;
            std::vector<double> smooth;
            for (size_t i = 2; i + 2 < track.size(); ++i)
                smooth.push_back(
                    median({track.begin() + long(i) - 2, track.begin() + long(i) + 3}));
            const size_t quarter = track.size() / 4;
            c.start = median({track.begin(), track.begin() + long(quarter)});
            c.end = median({track.end() - long(quarter), track.end()});
            c.lowest = *std::min_element(smooth.begin(), smooth.end());
            return c;
        };
        const Contour two = contour(rising.mp3);
        const Contour three = contour(dipping.mp3);
        const QString figures =
            u"chang2 %1/%2/%3 Hz, zhang3 %4/%5/%6 Hz (start/lowest/end)"_s.arg(two.start)
                .arg(two.lowest)
                .arg(two.end)
                .arg(three.start)
                .arg(three.lowest)
                .arg(three.end);
        QVERIFY2(two.frames >= 15 && three.frames >= 15, qPrintable(figures));
        // Rising: no dip worth the name, and it ends well above where it began.
        QVERIFY2(two.lowest >= two.start * 0.97 && two.end > two.start * 1.05, qPrintable(figures));
        // Dipping: down from the start, then back up past it.
        QVERIFY2(three.lowest < three.start * 0.97 && three.end > three.lowest * 1.06,
                 qPrintable(figures));
    }

    // Three narrations of the primer as the layout makes them: each within 1 LU of the target
    // loudness, as heard on two speakers, and not one sample clipped.
    void narrationsAtTheTargetLoudness_data()
    {
        QTest::addColumn<int>("volume");
        QTest::addColumn<int>("piece");
        QTest::addColumn<int>("subGroup");
        QTest::newRow("上卷 1, lines 1-2") << 1 << 1 << 1;
        QTest::newRow("上卷 33, lines 7-8") << 1 << 33 << 4;
        QTest::newRow("下卷 20, lines 11-12") << 2 << 20 << 6;
    }
    void narrationsAtTheTargetLoudness()
    {
        QFETCH(int, volume);
        QFETCH(int, piece);
        QFETCH(int, subGroup);
        const NarrationVolume primer = shippedPrimer().at(volume - 1);
        EspeakSynthesizer speech;
        const Outcome made =
            synthesize(speech, narrationSpeech(primer.pieces.at(piece - 1),
                                               primer.pinyin.at(piece - 1), subGroup));
        QVERIFY2(!made.mp3.isEmpty(), qPrintable(made.error));
        const DecodeResult decoded = decodeSoundBytes(made.mp3, 60);
        QVERIFY(decoded.sound);
        const Loudness level = measureLoudness(decoded.sound->samples, decoded.sound->rate);
        QVERIFY2(std::abs(level.lufs - kTargetLufs) <= 1.0,
                 qPrintable(QString::number(level.lufs)));
        QVERIFY2(level.samplePeak < 1.0, qPrintable(QString::number(level.samplePeak)));
        QVERIFY2(level.truePeakDbtp <= kTruePeakCeilingDbtp + 0.5,
                 qPrintable(QString::number(level.truePeakDbtp)));
    }

    // A teacher's folder with one good recording and several that cannot be used: the good one
    // becomes the narration, in the library's form and loudness, marked as the teacher's; each
    // other is named with its reason and its narration stays; a later layout keeps the teacher's.
    void teacherRecordingsImport()
    {
        QTemporaryDir root;
        layOut(root.path(), m_mp3);
        const QString app = root.filePath(u"app"_s);
        const QString folder = root.filePath(u"recordings"_s);
        for (int pair = 1; pair <= 6; ++pair)
            QDir().mkpath(folder + u"/%1"_s.arg(pair));
        QVERIFY(writeTone(folder + u"/1/12.wav"_s, 220, 2.0, 44100, 2, SoundFileKind::Wav16, 0.03));
        QVERIFY(writeTone(folder + u"/2/12.wav"_s, 220, 2.0, 48000, 2, SoundFileKind::Wav16, 0.0));
        writeFile(folder + u"/3/12.mp3"_s, QByteArray("ID3") + QByteArray(3000, '\x55'));
        QVERIFY(
            writeTone(folder + u"/4/12.flac"_s, 220, 31.0, 16000, 1, SoundFileKind::Wav16, 0.2));
        writeFile(folder + u"/5/12.aac"_s, "not a sound a libsndfile build can read");
        writeFile(folder + u"/6/twelve.wav"_s, readFile(folder + u"/1/12.wav"_s));

        auto library = [&app](int pair) {
            return QDir(app).filePath(u"mp3/1/%1/12.mp3"_s.arg(pair));
        };
        QMap<int, QByteArray> before;
        for (int pair = 1; pair <= 6; ++pair)
            before.insert(pair, readFile(library(pair)));

        QString out;
        QString err;
        QTextStream o(&out);
        QTextStream e(&err);
        QCOMPARE(importRecordings(AppFolder(app), 1, folder, {o, e}), int(kExitFailed));
        for (const QString& named :
             {u"2/12.wav: skipped, silent"_s, u"3/12.mp3: skipped, unreadable"_s,
              u"4/12.flac: skipped, longer than 30 s"_s,
              u"5/12.aac: skipped, unsupported format: .aac is not a format"_s,
              u"6/twelve.wav: skipped, name recordings <pair>/<piece>.<ext>"_s})
            QVERIFY2(err.contains(named), qPrintable(named + u"\n"_s + err));
        QVERIFY2(out.contains(u"mp3\\1\\1\\12.mp3: the teacher's recording 1/12.wav"),
                 qPrintable(out));

        const QByteArray teacher = readFile(library(1));
        QVERIFY(teacher != before.value(1));
        const DecodeResult decoded = decodeSoundBytes(teacher, 60);
        QVERIFY(decoded.sound);
        QCOMPARE(decoded.sound->channels, 1);
        QCOMPARE(decoded.sound->rate, kNarrationRate);
        QVERIFY(std::abs(decoded.sound->seconds() - 2.0) < 0.2);
        const Loudness level = measureLoudness(decoded.sound->samples, decoded.sound->rate);
        QVERIFY2(std::abs(level.lufs - kTargetLufs) <= 1.0,
                 qPrintable(QString::number(level.lufs)));
        QVERIFY(level.samplePeak < 1.0);
        QCOMPARE(readManifest(AppFolder(app)).value(u"1\\1\\12.mp3"_s), ownRecordingKey(teacher));
        for (int pair = 2; pair <= 6; ++pair)
            QCOMPARE(readFile(library(pair)), before.value(pair));

        // A layout with a new voice remakes every machine narration, not the teacher's.
        QMap<QString, QByteArray> manifest = readManifest(AppFolder(app));
        for (auto it = manifest.begin(); it != manifest.end(); ++it) {
            if (!isOwnRecording(it.value()))
                it.value() = "0";
        }
        QVERIFY(writeManifest(AppFolder(app), manifest));
        layOut(root.path(), m_mp3);
        QCOMPARE(readFile(library(1)), teacher);
        QCOMPARE(readManifest(AppFolder(app)).value(u"1\\1\\12.mp3"_s), ownRecordingKey(teacher));
    }

    // The tool killed at any moment of an import leaves every narration file whole, and the
    // manifest never marks a file as the teacher's that is not the teacher's recording.
    void killedImportLeavesWholeFiles()
    {
        QTemporaryDir root;
        layOut(root.path(), m_mp3);
        const QString app = root.filePath(u"app"_s);
        const QString folder = root.filePath(u"recordings"_s);
        for (int pair = 1; pair <= 6; ++pair) {
            QDir().mkpath(folder + u"/%1"_s.arg(pair));
            for (int piece = 1; piece <= 2; ++piece)
                QVERIFY(writeTone(folder + u"/%1/%2.wav"_s.arg(pair).arg(piece), 200 + 20 * pair,
                                  1.5, 22050, 1, SoundFileKind::Wav16, 0.1));
        }
        const QStringList arguments = {u"narration"_s, u"import"_s, u"--app"_s, app,
                                       u"--volume"_s,  u"2"_s,      folder};
        QElapsedTimer clock;
        clock.start();
        QProcess whole;
        whole.start(QStringLiteral(YD_DATA_TOOL), arguments);
        QVERIFY(whole.waitForFinished(120'000));
        QCOMPARE(whole.exitCode(), int(kExitOk));
        const qint64 span = clock.elapsed();

        for (int run = 0; run < 12; ++run) {
            QProcess tool;
            tool.start(QStringLiteral(YD_DATA_TOOL), arguments);
            QVERIFY(tool.waitForStarted());
            QTest::qWait(int(QRandomGenerator::global()->bounded(qint64(1), span + 1)));
            tool.kill();
            tool.waitForFinished();

            const QMap<QString, QByteArray> manifest = readManifest(AppFolder(app));
            for (int pair = 1; pair <= 6; ++pair) {
                for (int piece = 1; piece <= 2; ++piece) {
                    const QString name = u"2\\%1\\%2.mp3"_s.arg(pair).arg(piece);
                    const QByteArray bytes =
                        readFile(yd::AppFolder(app).file(QString(u"\\mp3\\"_s + name)));
                    QVERIFY2(decodeSoundBytes(bytes, 60).sound, qPrintable(name));
                    const QByteArray key = manifest.value(name);
                    if (isOwnRecording(key))
                        QCOMPARE(key, ownRecordingKey(bytes));
                }
            }
        }
    }

private:
    QByteArray m_mp3;
};

QTEST_GUILESS_MAIN(TestNarrationAudio)
#include "tst_narration_audio.moc"

// Which lines of a recitation the check hears, on a three-line piece spoken at test time: the
// model in the narration's voice, the child's takes in another voice, faster and higher.
#include "core/listening/recitation_check.h"

#include <QProcess>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <cmath>

using namespace yd;
using namespace yd::listening;

namespace {

// Three lines of the first piece, as the narration's SSML speaks them.
const char* const kLines[] = {
    "<speak>shan1 dui4 shui3 <break time=\"220ms\"/> yu3 dui4 <prosody "
    "rate=\"60%\">feng1</prosody></speak>",
    "<speak>luo4 ri4 dui4 chang2 <prosody rate=\"60%\">hong2</prosody></speak>",
    "<speak>qing2 chuan1 dui4 yuan3 <prosody rate=\"60%\">xiu4</prosody></speak>",
};

const QStringList kModelVoice = {QStringLiteral("-v"), QStringLiteral("cmn-latn-pinyin"),
                                 QStringLiteral("-s"), QStringLiteral("135"),
                                 QStringLiteral("-p"), QStringLiteral("55")};
// Another variant, higher and a fifth faster, with gaps of its own between words.
const QStringList kChildVoice = {QStringLiteral("-v"), QStringLiteral("cmn-latn-pinyin+f2"),
                                 QStringLiteral("-s"), QStringLiteral("165"),
                                 QStringLiteral("-p"), QStringLiteral("80"),
                                 QStringLiteral("-g"), QStringLiteral("8")};

std::optional<MonoSound> speak(const char* ssml, const QStringList& voice, const QString& wav)
{
    QProcess espeak;
    espeak.start(QStringLiteral("espeak-ng"),
                 voice + QStringList{QStringLiteral("-m"), QStringLiteral("-w"), wav,
                                     QString::fromUtf8(ssml)});
    if (!espeak.waitForFinished(30'000) || espeak.exitCode() != 0)
        return std::nullopt;
    return readMonoSound(wav);
}

enum class Noise
{
    None,
    Loud, // white noise as loud as the voice where it speaks
};

} // namespace

Q_DECLARE_METATYPE(Noise)
Q_DECLARE_METATYPE(Abstention)
Q_DECLARE_METATYPE(std::vector<int>)

class TestRecitationCheck : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        if (QStandardPaths::findExecutable(QStringLiteral("espeak-ng")).isEmpty())
            QSKIP("espeak-ng is not installed: the fixtures are spoken by it");
        QVERIFY(m_scratch.isValid());
        std::vector<MonoSound> model;
        for (int i = 0; i < 3; ++i) {
            const auto line =
                speak(kLines[i], kModelVoice, m_scratch.filePath(QStringLiteral("m%1.wav").arg(i)));
            const auto child =
                speak(kLines[i], kChildVoice, m_scratch.filePath(QStringLiteral("c%1.wav").arg(i)));
            QVERIFY(line && child);
            model.push_back(*line);
            m_child.push_back(*child);
        }
        m_model = ModelReading::fromLines(model);
        QCOMPARE(int(m_model.lines().size()), 3);
    }

    void judgesTakes_data()
    {
        QTest::addColumn<std::vector<int>>("said"); // lines in the order said; 0 is half of line 1
        QTest::addColumn<Noise>("noise");
        QTest::addColumn<Abstention>("abstention");
        QTest::addColumn<QList<int>>("notHeard");
        QTest::addColumn<QList<int>>("order"); // earlier, later

        QTest::newRow("every line") << std::vector<int>{1, 2, 3} << Noise::None << Abstention::None
                                    << QList<int>{} << QList<int>{};
        QTest::newRow("the middle line left out")
            << std::vector<int>{1, 3} << Noise::None << Abstention::None << QList<int>{2}
            << QList<int>{};
        QTest::newRow("the last line left out")
            << std::vector<int>{1, 2} << Noise::None << Abstention::None << QList<int>{3}
            << QList<int>{};
        QTest::newRow("a line said twice is no fault")
            << std::vector<int>{1, 2, 2, 3} << Noise::None << Abstention::None << QList<int>{}
            << QList<int>{};
        QTest::newRow("broken off and started again is no fault")
            << std::vector<int>{0, 1, 2, 3} << Noise::None << Abstention::None << QList<int>{}
            << QList<int>{};
        QTest::newRow("two lines the other way round")
            << std::vector<int>{1, 3, 2} << Noise::None << Abstention::None << QList<int>{}
            << QList<int>{2, 3};
        QTest::newRow("in noise as loud as the voice")
            << std::vector<int>{1, 2, 3} << Noise::Loud << Abstention::TooNoisy << QList<int>{}
            << QList<int>{};
        QTest::newRow("hardly a word") << std::vector<int>{0} << Noise::None << Abstention::TooShort
                                       << QList<int>{} << QList<int>{};
    }

    void judgesTakes()
    {
        QFETCH(std::vector<int>, said);
        QFETCH(Noise, noise);
        QFETCH(Abstention, abstention);
        QFETCH(QList<int>, notHeard);
        QFETCH(QList<int>, order);

        const int rate = m_child.front().rate;
        std::vector<float> take(size_t(rate / 2), 0.0f);
        for (const int line : said) {
            const std::vector<float>& sound = m_child[size_t(std::max(line, 1) - 1)].samples;
            take.insert(take.end(), sound.begin(),
                        line == 0 ? sound.begin() + ptrdiff_t(sound.size() / 2) : sound.end());
            take.insert(take.end(), size_t(rate * 7 / 10), 0.0f);
        }
        // The voice's power where it speaks (20 ms windows within 20 dB of the loudest), and a
        // hiss 60 dB under it or a noise of the same power.
        double loudest = 0;
        std::vector<double> windows;
        for (size_t at = 0; at + size_t(rate / 50) <= take.size(); at += size_t(rate / 50)) {
            double sum = 0;
            for (size_t i = at; i < at + size_t(rate / 50); ++i)
                sum += double(take[i]) * take[i];
            windows.push_back(sum / (rate / 50));
            loudest = std::max(loudest, windows.back());
        }
        double voicePower = 0;
        int voiced = 0;
        for (const double w : windows)
            if (w > loudest / 100) {
                voicePower += w;
                ++voiced;
            }
        voicePower /= voiced;
        const double noiseDb = noise == Noise::Loud ? 0 : -60;
        // Uniform noise in ±a has the power a²/3.
        const double amplitude = std::sqrt(3 * voicePower * std::pow(10.0, noiseDb / 10));
        QRandomGenerator random(7);
        for (float& s : take)
            s += float(amplitude * (random.generateDouble() * 2 - 1));

        // Played a third faster than it was made, the voice is a child's: every formant a third
        // higher than the model's, and the pitch with them.
        const RecitationCheck check = checkRecitation(take, rate * 4 / 3, m_model);
        QVERIFY2(check.abstention == abstention,
                 qPrintable(
                     QStringLiteral(
                         "abstained as \"%1\": SNR %2 dB, voice share %3, filler share %4, fit %5")
                         .arg(abstentionText(check.abstention))
                         .arg(check.snrDb)
                         .arg(check.voiceShare)
                         .arg(check.fillerShare)
                         .arg(check.takeFit)));
        QCOMPARE(check.notHeard(), notHeard);
        QList<int> found;
        for (const OrderFinding& o : check.order)
            found << o.earlier << o.later;
        QCOMPARE(found, order);
        if (check.judged() && notHeard.isEmpty()) {
            for (const LineFinding& line : check.lines)
                QVERIFY2(line.heard == LineHeard::Heard,
                         qPrintable(QStringLiteral("line %1").arg(line.line)));
        }
    }

    // The reader's model readings come as pair files; a pair is cut in the pause between its
    // lines, not at the shorter pause inside the first.
    void pairsAreCutBetweenTheirLines()
    {
        const MonoSound& first = m_child[0];
        const MonoSound& second = m_child[1];
        PairReading pair;
        pair.pair = 1;
        pair.sound.rate = first.rate;
        pair.sound.samples = first.samples;
        const size_t pauseStart = pair.sound.samples.size();
        pair.sound.samples.insert(pair.sound.samples.end(), size_t(first.rate * 6 / 10), 0.0f);
        const size_t pauseEnd = pair.sound.samples.size();
        pair.sound.samples.insert(pair.sound.samples.end(), second.samples.begin(),
                                  second.samples.end());
        pair.firstSyllables = 5;
        pair.secondSyllables = 5;

        // The pause as heard: espeak-ng's own silence after the first line and before the
        // second belongs to it.
        const auto loud = [](float s) {
            return std::abs(s) > 0.01f;
        };
        const size_t voiceEnds =
            size_t(std::find_if(first.samples.rbegin(), first.samples.rend(), loud).base() -
                   first.samples.begin());
        const size_t voiceStarts =
            pauseEnd + size_t(std::find_if(second.samples.begin(), second.samples.end(), loud) -
                              second.samples.begin());
        QVERIFY(voiceEnds < pauseStart);

        const std::optional<qsizetype> cut = splitPair(pair);
        QVERIFY(cut);
        QVERIFY2(size_t(*cut) > voiceEnds && size_t(*cut) < voiceStarts,
                 qPrintable(QStringLiteral("cut at %1, pause %2..%3")
                                .arg(*cut)
                                .arg(voiceEnds)
                                .arg(voiceStarts)));

        const ModelReading model = ModelReading::fromPairs(std::span(&pair, 1));
        QCOMPARE(int(model.lines().size()), 2);
        QCOMPARE(model.lines()[0].number, 1);
        QCOMPARE(model.lines()[1].number, 2);
    }

private:
    QTemporaryDir m_scratch;
    ModelReading m_model;
    std::vector<MonoSound> m_child;
};

QTEST_GUILESS_MAIN(TestRecitationCheck)
#include "tst_recitation_check.moc"

// What the studio tells a teacher about a take before it becomes a pair's model reading.
#include "core/voice/take_checks.h"
#include "support/voice_takes.h"

#include <QRandomGenerator>
#include <QTest>

#include <cmath>
#include <numbers>

using namespace yd;
using namespace yd::test;
using namespace yd::voice;

Q_DECLARE_METATYPE(std::vector<float>)

namespace {

constexpr int kRate = 48000;

std::vector<float> whiteNoise(double seconds, double rms)
{
    QRandomGenerator random(3);
    std::vector<float> x(size_t(seconds * kRate));
    for (float& s : x)
        s = static_cast<float>(rms * std::numbers::sqrt3 * (random.generateDouble() * 2 - 1));
    return x;
}

std::vector<float> hum(double seconds)
{
    std::vector<float> x(size_t(seconds * kRate));
    for (size_t i = 0; i < x.size(); ++i)
        x[i] = static_cast<float>(0.1 * std::sin(2 * std::numbers::pi * 50 * double(i) / kRate));
    return x;
}

std::vector<float> overdriven()
{
    std::vector<float> x = spokenTake({.peak = 1.0});
    for (float& s : x)
        s = std::clamp(s * 2.0f, -1.0f, 1.0f);
    return x;
}

} // namespace

class TestTakeChecks : public QObject
{
    Q_OBJECT

private slots:
    void checks_data()
    {
        QTest::addColumn<std::vector<float>>("take");
        QTest::addColumn<int>("characters");
        QTest::addColumn<QList<TakeProblem>>("problems");
        // Two lines of four: 1.2 to 9.6 s of voice.
        QTest::newRow("good") << spokenTake({}) << 8 << QList<TakeProblem>{};
        QTest::newRow("quiet: peaks at -34 dBFS")
            << spokenTake({.peak = 0.02}) << 8 << QList<TakeProblem>{TakeProblem::TooQuiet};
        QTest::newRow("loud enough: peaks at -28 dBFS")
            << spokenTake({.peak = 0.04}) << 8 << QList<TakeProblem>{};
        QTest::newRow("clipped") << overdriven() << 8 << QList<TakeProblem>{TakeProblem::Clipped};
        QTest::newRow("short: 2 s for twenty characters")
            << spokenTake({}) << 20 << QList<TakeProblem>{TakeProblem::TooShort};
        QTest::newRow("long: 2 s for one character")
            << spokenTake({}) << 1 << QList<TakeProblem>{TakeProblem::TooLong};
        QTest::newRow("noise: hiss at -20 dBFS throughout")
            << whiteNoise(4, 0.1) << 8 << QList<TakeProblem>{TakeProblem::Noise};
        QTest::newRow("noise: a mains hum")
            << hum(4) << 8 << QList<TakeProblem>{TakeProblem::Noise};
        QTest::newRow("silence: a quiet room")
            << spokenTake({.peak = 0}) << 8 << QList<TakeProblem>{TakeProblem::NoSpeech};
        QTest::newRow("silence: nothing at all")
            << std::vector<float>(kRate * 3) << 8 << QList<TakeProblem>{TakeProblem::NoSpeech};
    }
    void checks()
    {
        QFETCH(std::vector<float>, take);
        QFETCH(int, characters);
        QFETCH(QList<TakeProblem>, problems);
        const TakeCheck check = checkTake(take, kRate, characters);
        QCOMPARE(check.problems, problems);
        // Every reason is the teacher's to read: Chinese, with something to do about it.
        for (const TakeProblem problem : check.problems) {
            const QString text = problemText(problem, check);
            QVERIFY(!text.isEmpty());
            QVERIFY2(text.contains(QStringLiteral("。")), qPrintable(text));
        }
    }

    // The length of the voice is what is read, from its first sound to its last.
    void shortAndLongNameTheSeconds()
    {
        const TakeCheck check = checkTake(spokenTake({.voiceSeconds = 2.0}), kRate, 20);
        QVERIFY2(std::fabs(check.voiceSeconds - 2.0) < 0.1,
                 qPrintable(QString::number(check.voiceSeconds)));
        QCOMPARE(problemText(TakeProblem::TooShort, check),
                 QStringLiteral("读得太快了：这两句有 20 个字，只读了 2.0 秒，至少要 3.0 秒。"));
    }

    void spokenCharactersLeavePunctuationOut()
    {
        QCOMPARE(spokenCharacters(QStringLiteral("山对水，雨对风，")), 6);
        QCOMPARE(spokenCharacters(QStringLiteral(" 陌上农夫，荷锄早出迎朝日；")), 11);
    }
};

QTEST_GUILESS_MAIN(TestTakeChecks)
#include "tst_take_checks.moc"

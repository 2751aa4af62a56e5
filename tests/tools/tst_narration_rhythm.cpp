// The recitation's rhythm as a child hears it in narration files the layout made: the pauses at
// the marks and at the line ends, the rhyme drawn out and a steady pace, all found in the
// decoded sound. A handful of pieces is laid out here; the build lays out the rest.
#include "app_layout.h"
#include "companion.h"
#include "narration.h"
#include "speech.h"

#include "core/common/app_folder.h"
#include "core/reader/pinyin_companion.h"
#include "support/audio_probe.h"
#include "test_config.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <cmath>

using namespace yd;
using namespace yd::data;
using namespace yd::test;
using namespace Qt::StringLiterals;

namespace {

constexpr int kFrameMs = 10;
// Quieter than the loudest 10 ms of the file by 40 dB counts as silence.
constexpr double kSilenceRatio = 0.01;
// A stretch of silence this long parts two syllables; from kPauseMs on it is a pause.
constexpr int kSyllableGapMs = 40;
constexpr int kPauseMs = 150;

struct Span
{
    int startMs = 0;
    int endMs = 0;
    int length() const { return endMs - startMs; }
};

// The sound of a file as stretches of sound and of silence.
struct Rhythm
{
    QList<Span> sounds; // parted by silences of kSyllableGapMs or more
    QList<Span> pauses; // silences of kPauseMs or more, the one at the end of the file included
};

Rhythm rhythmOf(const QString& path)
{
    int rate = 0;
    const std::vector<float> samples = firstChannelOf(path, &rate);
    Rhythm rhythm;
    if (samples.empty() || rate <= 0)
        return rhythm;
    const size_t frame = size_t(rate * kFrameMs / 1000);
    std::vector<double> level;
    for (size_t start = 0; start + frame <= samples.size(); start += frame) {
        double energy = 0;
        for (size_t i = start; i < start + frame; ++i)
            energy += double(samples[i]) * samples[i];
        level.push_back(std::sqrt(energy / double(frame)));
    }
    const double loudest = *std::max_element(level.begin(), level.end());
    // Runs of silent and of sounding frames, in order.
    struct Run
    {
        bool silent;
        Span span;
    };
    QList<Run> runs;
    for (size_t f = 0; f < level.size(); ++f) {
        const bool silent = level[f] < kSilenceRatio * loudest;
        const int ms = int(f) * kFrameMs;
        if (runs.isEmpty() || runs.last().silent != silent)
            runs.append(Run{silent, {ms, ms}});
        runs.last().span.endMs = ms + kFrameMs;
    }
    if (!runs.isEmpty() && runs.first().silent)
        runs.removeFirst(); // the lead-in
    for (const Run& run : std::as_const(runs)) {
        if (!run.silent) {
            if (!rhythm.sounds.isEmpty() && rhythm.sounds.last().endMs == run.span.startMs)
                rhythm.sounds.last().endMs = run.span.endMs; // across a short dip
            else
                rhythm.sounds.append(run.span);
            continue;
        }
        if (run.span.length() >= kPauseMs)
            rhythm.pauses.append(run.span);
        if (run.span.length() < kSyllableGapMs && !rhythm.sounds.isEmpty())
            rhythm.sounds.last().endMs = run.span.endMs;
    }
    return rhythm;
}

// One narration file with what its text says it should hold.
struct Pair
{
    QString name; // "上卷 2, pair 6"
    QString path;
    QList<int> lineSyllables; // per line
    QString pauses;           // per pause in order: c at a mark inside a line, e at a line's end
};

int median(QList<int> values)
{
    std::sort(values.begin(), values.end());
    return values.isEmpty() ? 0 : values.at(values.size() / 2);
}

QString lengths(const QList<Span>& spans)
{
    QStringList out;
    for (const Span& s : spans)
        out.append(QString::number(s.length()));
    return out.join(u' ');
}

} // namespace

class TestNarrationRhythm : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY(m_root.isValid());
        const QString app = m_root.path();
        QList<NarrationVolume> volumes;
        // Pieces with every shape of pair: lines of three and three, five, seven, and the long
        // last pair with a mark inside each line; 一 and 不 among them.
        const QList<std::pair<int, int>> pieces = {{1, 2}, {2, 4}};
        for (const auto& [book, piece] : pieces) {
            const QString path = sourceVolumePath(QStringLiteral(YD_SOURCE_ROOT "/data"), book);
            const VolumeCheck verse = loadVolumeFile(path, volumeName(book));
            QVERIFY(verse.ok());
            const CompanionCheck pinyin = checkCompanion(
                verse.pieces, readSourceFile(companionPath(path), nullptr).value_or(QString()),
                u"companion"_s);
            QVERIFY(pinyin.ok());
            // One piece of the volume, which the layout files as its piece 1.
            volumes.append({book, verse.pieces.mid(piece - 1, 1), pinyin.pieces.mid(piece - 1, 1)});
            for (int pair = 1; pair <= 6; ++pair) {
                QVERIFY(QDir().mkpath(app + u"/mp3/%1/%2"_s.arg(book).arg(pair)));
                Pair p;
                p.name = u"%1 %2, pair %3"_s.arg(volumeName(book)).arg(piece).arg(pair);
                p.path = AppFolder(app).narrationPath(narrationName(book, pair, 1));
                for (const int field : {2 * pair, 2 * pair + 1}) {
                    const QList<char32_t> line =
                        verseCharacters(verse.pieces.at(piece - 1).at(field));
                    int syllables = 0;
                    for (qsizetype i = 0; i < line.size(); ++i) {
                        if (isHanCharacter(line.at(i)))
                            ++syllables;
                        else if (i + 1 == line.size())
                            p.pauses += u'e';
                        else if (syllables > 0)
                            p.pauses += u'c';
                    }
                    p.lineSyllables.append(syllables);
                }
                m_pairs.append(p);
            }
        }
        QString progress;
        QTextStream out(&progress);
        EspeakSynthesizer speech;
        const NarrationReport report = buildNarration(AppFolder(app), volumes, speech, 2, out);
        QCOMPARE(report.failures, QStringList());
        QCOMPARE(report.made, int(m_pairs.size()));
    }

    // Every syllable is heard on its own, so that lengths and pauses can be told apart.
    void eachSyllableHeardOnItsOwn()
    {
        for (const Pair& pair : std::as_const(m_pairs)) {
            const Rhythm rhythm = rhythmOf(pair.path);
            QVERIFY2(rhythm.sounds.size() == pair.lineSyllables.at(0) + pair.lineSyllables.at(1),
                     qPrintable(pair.name + u": sounds of "_s + lengths(rhythm.sounds)));
        }
    }

    // A pause at each mark inside a line, 250 to 350 ms, and a longer one at the end of each
    // line, 500 to 700 ms, the end of the pair included; no other pause.
    void pausesAtMarksAndLineEnds()
    {
        for (const Pair& pair : std::as_const(m_pairs)) {
            const Rhythm rhythm = rhythmOf(pair.path);
            const QString found = pair.name + u": pauses of "_s + lengths(rhythm.pauses) +
                                  u" ms, expected "_s + pair.pauses;
            QVERIFY2(rhythm.pauses.size() == pair.pauses.size(), qPrintable(found));
            for (qsizetype i = 0; i < rhythm.pauses.size(); ++i) {
                const int ms = rhythm.pauses.at(i).length();
                if (pair.pauses.at(i) == u'c')
                    QVERIFY2(ms >= 250 && ms <= 350, qPrintable(found));
                else
                    QVERIFY2(ms >= 500 && ms <= 700, qPrintable(found));
            }
        }
    }

    // The last syllable of each line, its rhyme, is drawn out: longer than the line's middle
    // syllable in every line, and over all lines by far more than the engine alone lengthens
    // a line's end (its rhyme is then barely longer than the middle syllable).
    void rhymeDrawnOut()
    {
        QList<double> ratios;
        for (const Pair& pair : std::as_const(m_pairs)) {
            const Rhythm rhythm = rhythmOf(pair.path);
            if (rhythm.sounds.size() != pair.lineSyllables.at(0) + pair.lineSyllables.at(1))
                QSKIP("the syllables could not be told apart (see eachSyllableHeardOnItsOwn)");
            const QList<Span> lines[2] = {rhythm.sounds.mid(0, pair.lineSyllables.at(0)),
                                          rhythm.sounds.mid(pair.lineSyllables.at(0))};
            for (const QList<Span>& line : lines) {
                QList<int> all;
                for (const Span& s : line)
                    all.append(s.length());
                QVERIFY2(line.last().length() > median(all),
                         qPrintable(pair.name + u": syllables of "_s + lengths(line) + u" ms"_s));
                ratios.append(double(line.last().length()) / median(all));
            }
        }
        std::sort(ratios.begin(), ratios.end());
        const double middle = ratios.at(ratios.size() / 2);
        QVERIFY2(middle >= 1.4, qPrintable(QString::number(middle)));
    }

    // A steady pace for small children: inside a phrase no syllable is rushed or dragged (the
    // next starts 0.25 to 0.8 s after it), and over all pairs one starts every 0.38 to 0.55 s,
    // about two a second.
    void steadyPace()
    {
        QList<int> all;
        for (const Pair& pair : std::as_const(m_pairs)) {
            const Rhythm rhythm = rhythmOf(pair.path);
            QList<int> steps;
            for (qsizetype i = 1; i < rhythm.sounds.size(); ++i) {
                const int gap = rhythm.sounds.at(i).startMs - rhythm.sounds.at(i - 1).endMs;
                if (gap < kPauseMs)
                    steps.append(rhythm.sounds.at(i).startMs - rhythm.sounds.at(i - 1).startMs);
            }
            QStringList shown;
            for (const int step : steps)
                shown.append(QString::number(step));
            const QString found = pair.name + u": syllables start "_s + shown.join(u' ') +
                                  u" ms after the one before"_s;
            QVERIFY2(!steps.isEmpty(), qPrintable(found));
            for (const int step : steps)
                QVERIFY2(step >= 250 && step <= 800, qPrintable(found));
            all += steps;
        }
        QVERIFY2(median(all) >= 380 && median(all) <= 550,
                 qPrintable(QString::number(median(all))));
    }

private:
    QTemporaryDir m_root;
    QList<Pair> m_pairs;
};

QTEST_GUILESS_MAIN(TestNarrationRhythm)
#include "tst_narration_rhythm.moc"

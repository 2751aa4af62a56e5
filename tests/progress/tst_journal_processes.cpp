#include "core/progress/journal.h"
#include "support/sandbox_folder.h"

#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTest>

#include <thread>

using namespace yd;
using namespace yd::test;
using namespace Qt::StringLiterals;

namespace {

const QString kJournal = u"\\txt\\journal\\小明.csv"_s;
const QByteArray kHeader = "time,volume,group,piece,event,from,to";

// The journal as the lines of each writer's tag, with every complete line checked whole: it
// reads as a journal line and names exactly the take its writer gave it.
struct Lines
{
    QByteArrayList complete;         // without their ends
    QByteArray tail;                 // after the last line end
    QMap<QString, QList<int>> byTag; // indexes of each writer's lines, in file order
    QString fault;
};

Lines splitJournal(const QByteArray& bytes)
{
    static const QRegularExpression take(u"^wav\\\\1\\\\1\\\\练习\\\\(\\w+)-(\\d+)-(x+)\\.wav$"_s);
    Lines lines;
    QByteArrayList parts = bytes.split('\n');
    lines.tail = parts.takeLast();
    for (const QByteArray& part : parts) {
        if (!part.endsWith('\r')) {
            lines.fault = u"line without CR: "_s + QString::fromUtf8(part.left(80));
            return lines;
        }
        const QByteArray line = part.chopped(1);
        lines.complete.append(line);
        if (line == kHeader)
            continue;
        const std::optional<JournalEntry> e = parseJournalLine(line);
        if (!e) {
            lines.fault = u"not a journal line: "_s + QString::fromUtf8(line.left(120));
            return lines;
        }
        if (e->event == JournalEvent::Mark)
            continue; // the imported history
        const QRegularExpressionMatch m = take.match(e->takeFile);
        const int i = m.captured(2).toInt();
        if (!m.hasMatch() || m.captured(3).size() != 1 + (i * 131) % 900) {
            lines.fault = u"take name mixed up: "_s + e->takeFile.left(120);
            return lines;
        }
        lines.byTag[m.captured(1)].append(i);
    }
    return lines;
}

bool consecutive(const QList<int>& indexes)
{
    for (qsizetype i = 0; i < indexes.size(); ++i) {
        if (indexes.at(i) != i)
            return false;
    }
    return true;
}

QString statusText(const QList<int>& known)
{
    QString text;
    for (int i = 1; i <= 45; ++i)
        text += known.contains(i) ? u" 0 \r\n"_s : u" 2 \r\n"_s;
    return text;
}

} // namespace

class TestJournalProcesses : public QObject
{
    Q_OBJECT

private slots:
    // Kills a writer at random moments, over and over, each new writer going on with the same
    // journal: every complete line stays whole, no line of a writer goes missing between two
    // others, a lock left by a killed writer never stops the next one, and whatever a kill cut
    // short is gone once the next writer has appended.
    void killedAppendsLeaveWholeLines()
    {
        constexpr int kRuns = 150;
        SandboxFolder folder;
        QRandomGenerator random(20250314);
        int torn = 0;
        qsizetype lastCount = 0;
        for (int run = 0; run < kRuns; ++run) {
            const QString tag = u"k%1"_s.arg(run);
            QProcess writer;
            writer.start(QStringLiteral(YD_JOURNAL_WRITER),
                         {folder.path(), u"小明"_s, tag, u"0"_s});
            QVERIFY(writer.waitForReadyRead(10000));
            const QList<QByteArray> ready = writer.readLine().trimmed().split(' ');
            QCOMPARE(ready.value(0), QByteArray("ready"));
            const int appendUs = qMax(1, ready.value(1).toInt());
            std::this_thread::sleep_for(std::chrono::microseconds(random.bounded(20 * appendUs)));
            writer.kill();
            QVERIFY(writer.waitForFinished(10000));

            const Lines lines = splitJournal(folder.readBytes(kJournal));
            QVERIFY2(lines.fault.isEmpty(), qPrintable(lines.fault));
            QCOMPARE(lines.complete.value(0), kHeader);
            QVERIFY2(lines.byTag.value(tag).size() >= 2, qPrintable(tag));
            for (auto it = lines.byTag.cbegin(); it != lines.byTag.cend(); ++it)
                QVERIFY2(consecutive(it.value()), qPrintable(it.key()));
            QVERIFY(lines.complete.size() > lastCount);
            lastCount = lines.complete.size();
            if (!lines.tail.isEmpty())
                ++torn;
        }
        const Journal journal = readJournal(folder.file(kJournal), journalTime(QDate(2030, 1, 1)));
        QCOMPARE(journal.invalidLines, 0);
        QCOMPARE(journal.duplicateLines, 0);
        qInfo("%d runs, %lld lines, %d kills left a torn line", kRuns, qlonglong(lastCount), torn);
    }

    // The program and the data tool append at once: each line goes in whole, in its writer's
    // order, and a new journal gets its header and history once.
    void twoWritersNeverInterleave()
    {
        SandboxFolder folder;
        folder.writeGbk(u"\\txt\\1\\小明1.txt"_s, statusText({1, 2, 3}));
        constexpr int kLines = 400;
        QProcess a, b;
        for (QProcess* writer : {&a, &b}) {
            writer->start(QStringLiteral(YD_JOURNAL_WRITER),
                          {folder.path(), u"小明"_s, writer == &a ? u"A"_s : u"B"_s,
                           QString::number(kLines)});
            QVERIFY(writer->waitForStarted(10000));
        }
        a.write("go\n");
        b.write("go\n");
        for (QProcess* writer : {&a, &b}) {
            QVERIFY(writer->waitForFinished(60000));
            QCOMPARE(writer->exitCode(), 0);
        }
        const Lines lines = splitJournal(folder.readBytes(kJournal));
        QVERIFY2(lines.fault.isEmpty(), qPrintable(lines.fault));
        QVERIFY(lines.tail.isEmpty());
        QCOMPARE(lines.complete.count(kHeader), 1);
        QCOMPARE(lines.complete.value(0), kHeader);
        QCOMPARE(lines.complete.size(), 1 + 3 + 2 * kLines);
        QCOMPARE(lines.byTag.value(u"A"_s).size(), kLines);
        QCOMPARE(lines.byTag.value(u"B"_s).size(), kLines);
        QVERIFY(consecutive(lines.byTag.value(u"A"_s)));
        QVERIFY(consecutive(lines.byTag.value(u"B"_s)));
    }
};

QTEST_GUILESS_MAIN(TestJournalProcesses)
#include "tst_journal_processes.moc"

#include "core/progress/progress_painter.h"
#include "core/progress/progress_report.h"
#include "support/sandbox_folder.h"

#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QRegularExpression>
#include <QTest>

using namespace yd;
using namespace yd::test;
using namespace Qt::StringLiterals;

namespace {

QString statusText(const QList<int>& known)
{
    QString text;
    for (int i = 1; i <= 45; ++i)
        text += known.contains(i) ? u" 0 \r\n"_s : u" 2 \r\n"_s;
    return text;
}

QList<int> range(int from, int to)
{
    QList<int> r;
    for (int i = from; i <= to; ++i)
        r.append(i);
    return r;
}

// A week of use ending yesterday, and a day a month ago: pieces 1..12 known in 一/二字对,
// 1, 2, 3, 5, 8 in 三/二字对, 1 and 2 in 全文, piece 4 of 下卷 in 二字对; piece 1 of 上卷
// recited in 全文 (piece 2 to practise again) and piece 7 of 下卷 in 十一字对.
void writeWeekOfUse(const SandboxFolder& folder)
{
    for (int volume = 1; volume <= 2; ++volume) {
        for (int group = 1; group <= 10; ++group) {
            QList<int> known;
            if (volume == 1 && group == 1)
                known = range(1, 12);
            else if (volume == 1 && group == 3)
                known = {1, 2, 3, 5, 8};
            else if (volume == 1 && group == 10)
                known = {1, 2};
            else if (volume == 2 && group == 2)
                known = {4};
            folder.writeGbk(u"\\txt\\%1\\小明%2.txt"_s.arg(volume).arg(group), statusText(known));
        }
    }
    const QDate today = QDate::currentDate();
    QByteArray journal = "time,volume,group,piece,event,from,to\r\n";
    auto line = [&](int day, const char* time, const QByteArray& rest) {
        journal += today.addDays(day).toString(u"yyyy-MM-dd"_s).toLatin1() + 'T' + time + ',' +
                   rest + "\r\n";
    };
    line(-30, "17:00:00", "1,1,1,practice,9,wav\\1\\1\\练习\\1-a.wav");
    for (int d = -7; d <= -1; ++d) {
        line(d, "17:00:00", "1,1," + QByteArray::number(d + 13) + ",mark,2,0");
        line(d, "17:02:00",
             "1,1," + QByteArray::number(d + 13) + ",record,8.5,wav\\1\\1\\1\\" +
                 QByteArray::number(d + 13) + ".wav");
    }
    line(-3, "18:00:00", "1,3,5,mark,1,0");
    line(-2, "18:00:00", "this line was typed by hand");
    line(-2, "18:10:00", "1,10,1,recite,,ok");
    line(-2, "18:12:00", "1,10,2,recite,,again");
    line(-1, "18:10:00", "2,6,7,recite,,ok");
    folder.writeBytes(u"\\txt\\journal\\小明.csv"_s, journal);
    QImage avatar(120, 160, QImage::Format_RGB32);
    avatar.fill(QColor(90, 160, 220));
    avatar.save(folder.file(u"\\image\\小明.jpg"_s));
}

struct Run
{
    int exitCode = -1;
    QString err;
};

Run runTool(const QStringList& args)
{
    QProcess tool;
    tool.start(QStringLiteral(YD_DATA_TOOL), args);
    if (!tool.waitForFinished(120000))
        return {};
    return {tool.exitCode(), QString::fromUtf8(tool.readAllStandardError())};
}

QString pdfText(const QString& pdf)
{
    QProcess pdftotext;
    pdftotext.start(u"pdftotext"_s, {u"-layout"_s, pdf, u"-"_s});
    if (!pdftotext.waitForFinished(60000) || pdftotext.exitCode() != 0)
        return {};
    return QString::fromUtf8(pdftotext.readAllStandardOutput());
}

bool near(QColor a, QColor b, int tolerance = 40)
{
    return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) +
               std::abs(a.blue() - b.blue()) <=
           tolerance;
}

} // namespace

class TestProgressReport : public QObject
{
    Q_OBJECT

private slots:
    // The parent's report, made by the data tool: the child's name on both pages and the counts
    // the status files and the journal hold.
    void reportFromDataTool()
    {
        SandboxFolder folder;
        writeWeekOfUse(folder);
        const QString pdf = folder.sandboxPath() + u"/报告.pdf"_s;
        const Run run = runTool(
            {u"report"_s, u"--app"_s, folder.path(), u"--player"_s, u"小明"_s, u"--out"_s, pdf});
        QVERIFY2(run.exitCode == 0, qPrintable(run.err));

        const QString text = pdfText(pdf);
        QVERIFY2(!text.isEmpty(), "pdftotext (poppler-utils) must read the report");
        const QStringList pages = text.split(u'\f', Qt::SkipEmptyParts);
        QCOMPARE(pages.size(), 2);
        const QString summary = pages.at(0);
        const QString award = pages.at(1);

        QVERIFY(summary.contains(u"小明 的成长记录"_s));
        // Mastered: 1..12 of 上卷 and 4 of 下卷; eight practice days, seven in a row.
        QVERIFY2(summary.contains(u"已会朗读 13 首"_s), qPrintable(summary));
        QVERIFY(summary.contains(u"练习 8 天"_s));
        QVERIFY2(summary.contains(u"背会 2 首"_s), qPrintable(summary));
        QVERIFY(summary.contains(u"连续练习 7 天"_s));
        QVERIFY(summary.contains(u"练习天数：共 8 天，近 12 周 8 天"_s));
        // Per group, then pieces known in any group.
        QVERIFY2(QRegularExpression(
                     u"上卷\\s+12\\s+0\\s+5\\s+0\\s+0\\s+0\\s+0\\s+0\\s+0\\s+2\\s+12\\s"_s)
                     .match(summary)
                     .hasMatch(),
                 qPrintable(summary));
        QVERIFY(
            QRegularExpression(u"下卷\\s+0\\s+1(\\s+0){8}\\s+1\\s"_s).match(summary).hasMatch());
        // The hand-typed line is noted, quietly.
        QVERIFY(summary.contains(u"1 行记录无法识别"_s));

        // Lines of the award may wrap anywhere.
        const QString words = QString(award).remove(QRegularExpression(u"\\s"_s));
        QVERIFY(words.contains(u"奖状"_s));
        QVERIFY(words.contains(u"小明小朋友"_s));
        QVERIFY2(words.contains(u"已经学会了13首"_s), qPrintable(award));
        QVERIFY(words.contains(u"上卷：第1–12首"_s));
        QVERIFY(words.contains(u"下卷：第4首"_s));
        QVERIFY2(words.contains(u"还能不看课文背出2首"_s), qPrintable(award));
        const QDate today = QDate::currentDate();
        QVERIFY(words.contains(
            u"%1年%2月%3日"_s.arg(today.year()).arg(today.month()).arg(today.day())));
    }

    void reportRefused_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("exitCode");
        QTest::newRow("no such player") << QStringList{u"--player"_s, u"小红"_s} << 1;
        QTest::newRow("name leaving its folder") << QStringList{u"--player"_s, u"../小明"_s} << 1;
        QTest::newRow("no player") << QStringList{} << 2;
        QTest::newRow("player twice")
            << QStringList{u"--player"_s, u"小明"_s, u"--player"_s, u"小明"_s} << 2;
        QTest::newRow("unknown option")
            << QStringList{u"--player"_s, u"小明"_s, u"--x"_s, u"1"_s} << 2;
    }
    void reportRefused()
    {
        QFETCH(QStringList, args);
        SandboxFolder folder;
        writeWeekOfUse(folder);
        const QString pdf = folder.sandboxPath() + u"/报告.pdf"_s;
        const Run run =
            runTool(QStringList{u"report"_s, u"--app"_s, folder.path(), u"--out"_s, pdf} + args);
        QTEST(run.exitCode, "exitCode");
        QVERIFY(!QFile::exists(pdf));
    }

    // A child with nothing known yet still gets an award, for the days practised.
    void awardWithoutPieces()
    {
        SandboxFolder folder;
        folder.writeGbk(u"\\txt\\1\\小红1.txt"_s, statusText({}));
        const QString pdf = folder.sandboxPath() + u"/r.pdf"_s;
        QVERIFY(writeProgressReport(AppFolder(folder.path()), u"小红"_s,
                                    QDateTime::currentDateTime(), pdf));
        const QStringList pages = pdfText(pdf).split(u'\f', Qt::SkipEmptyParts);
        QCOMPARE(pages.size(), 2);
        QVERIFY(QString(pages.at(1))
                    .remove(QRegularExpression(u"\\s"_s))
                    .contains(u"已经练习了0天，继续加油"_s));
        QVERIFY(pages.at(0).contains(u"还没有已会朗读的记录"_s));
    }

    void pieceRangesText_data()
    {
        QTest::addColumn<QList<int>>("pieces");
        QTest::addColumn<QString>("text");
        QTest::newRow("none") << QList<int>{} << QString();
        QTest::newRow("two in a row stay apart") << QList<int>{1, 2} << u"1、2"_s;
        QTest::newRow("runs") << QList<int>{1, 2, 3, 5, 7, 8, 9, 10, 45} << u"1–3、5、7–10、45"_s;
    }
    void pieceRangesText()
    {
        QFETCH(QList<int>, pieces);
        QTEST(pieceRanges(std::vector<int>(pieces.begin(), pieces.end())), "text");
    }

    // The calendar colours each day by its minutes, where the hit test says the day is.
    void calendarCells()
    {
        PracticeCalendar calendar;
        calendar.today = QDate(2025, 3, 19);
        calendar.firstDay = QDate(2024, 12, 30);
        calendar.minutes.assign(80, 0);
        calendar.minutes[79 - 1] = 35; // yesterday
        calendar.minutes[79 - 2] = 5;
        calendar.minutes[0] = 12;
        QImage image(900, 420, QImage::Format_RGB32);
        image.fill(Qt::white);
        const QRectF area(20, 10, 860, 400);
        const ProgressStyle style;
        {
            QPainter painter(&image);
            paintPracticeCalendar(painter, area, calendar, style);
        }
        auto colourOf = [&](QDate day) {
            const QRectF cell = calendarCellRect(area, calendar, day, style);
            return cell.isEmpty() ? QColor() : image.pixelColor(cell.center().toPoint());
        };
        QVERIFY(near(colourOf(QDate(2025, 3, 18)), calendarColour(35)));
        QVERIFY(near(colourOf(QDate(2025, 3, 17)), calendarColour(5)));
        QVERIFY(near(colourOf(QDate(2024, 12, 30)), calendarColour(12)));
        QVERIFY(near(colourOf(QDate(2025, 3, 1)), calendarColour(0)));
        // Today is in the last column, Wednesday's row, and the days after it are not drawn.
        const QRectF today = calendarCellRect(area, calendar, calendar.today, style);
        const QRectF monday = calendarCellRect(area, calendar, QDate(2025, 3, 17), style);
        QCOMPARE(today.left(), monday.left());
        QVERIFY(today.top() > monday.top());
        QVERIFY(calendarCellRect(area, calendar, QDate(2025, 3, 20), style).isEmpty());
        QVERIFY(calendarCellRect(area, calendar, QDate(2024, 12, 29), style).isEmpty());
        QVERIFY(area.contains(calendarCellRect(area, calendar, QDate(2024, 12, 30), style)));
        QVERIFY(area.contains(today));
    }

    // The chart draws each group's line where its points map, more pieces higher up.
    void chartLines()
    {
        KnownSeries series;
        series.groups[3] = {
            {QDate(2025, 3, 1), 2}, {QDate(2025, 3, 10), 9}, {QDate(2025, 3, 19), 9}};
        series.groups[10] = {{QDate(2025, 3, 19), 1}};
        series.firstDay = QDate(2025, 3, 1);
        series.lastDay = QDate(2025, 3, 19);
        QImage image(1000, 500, QImage::Format_RGB32);
        image.fill(Qt::white);
        const QRectF area(0, 0, 1000, 500);
        const ProgressStyle style;
        {
            QPainter painter(&image);
            paintKnownChart(painter, area, series, style);
        }
        const QPointF low = knownChartPoint(area, series, QDate(2025, 3, 1), 2, style);
        const QPointF high = knownChartPoint(area, series, QDate(2025, 3, 10), 9, style);
        QVERIFY(high.y() < low.y());
        QVERIFY(high.x() > low.x());
        // On the first step, halfway; and on the top step after it.
        const QPoint first((low.x() + high.x()) / 2, low.y());
        const QPoint top(high.x() + 40, high.y());
        QVERIFY(near(image.pixelColor(first), groupColour(3)));
        QVERIFY(near(image.pixelColor(top), groupColour(3)));
        QVERIFY(!near(image.pixelColor(QPoint(first.x(), high.y())), groupColour(3)));
        const QPointF fullText = knownChartPoint(area, series, QDate(2025, 3, 19), 1, style);
        QVERIFY(near(image.pixelColor(fullText.toPoint()), groupColour(10)));
        QVERIFY(area.contains(fullText));
    }
};

QTEST_MAIN(TestProgressReport)
#include "tst_progress_report.moc"

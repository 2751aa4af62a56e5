#include "core/progress/class_progress.h"
#include "support/sandbox_folder.h"

#include <QFile>
#include <QProcess>
#include <QTest>

using namespace yd;
using namespace yd::test;
using namespace Qt::StringLiterals;

namespace {

const QDate kToday(2026, 3, 16);

Player named(const QString& name)
{
    return *Player::fromText(name);
}

// Status lines for 45 pieces: the given codes first, the rest waiting.
QByteArray statusFile(std::initializer_list<int> codes)
{
    QByteArray out;
    int n = 0;
    for (int code : codes) {
        out += ' ' + QByteArray::number(code) + " \r\n";
        ++n;
    }
    for (; n < 45; ++n)
        out += " 2 \r\n";
    return out;
}

// A small class: 小明 knows pieces 1 and 2 of group 3 and recited piece 1 (once again, then
// ok); 小红 is learning piece 2 and practised on three days in a row up to yesterday; 2号选手
// has no files at all.
void layClass(const SandboxFolder& folder)
{
    folder.writeBytes(u"txt/1/小明3.txt"_s, statusFile({0, 0, 1}));
    folder.writeBytes(u"txt/1/小红3.txt"_s, statusFile({2, 1}));
    folder.writeBytes(u"txt/journal/小明.csv"_s, "time,volume,group,piece,event,from,to\r\n"
                                                 "2026-03-10T16:00:00,1,3,1,recite,,again\r\n"
                                                 "2026-03-11T16:00:00,1,10,1,recite,,ok\r\n"
                                                 "2026-03-11T16:00:00,2,10,2,recite,,ok\r\n");
    folder.writeBytes(u"txt/journal/小红.csv"_s,
                      "time,volume,group,piece,event,from,to\r\n"
                      "2026-03-13T16:00:00,1,3,2,practice,2,wav\\1\\x\\practice\\2\\1-a.wav\r\n"
                      "2026-03-14T16:00:00,1,3,2,practice,2,wav\\1\\x\\practice\\2\\1-b.wav\r\n"
                      "2026-03-15T16:00:00,1,3,2,record,2,wav\\1\\x\\3\\2.wav\r\n");
}

} // namespace

class tst_class_progress : public QObject
{
    Q_OBJECT

private slots:
    void gridFromAFixture();
    void sortsByPieceWithWhoHasNotReadItFirst();
    void csvNeutralisesFormulas();
    void theDataToolWritesTheSameAsPdfAndCsv();
};

void tst_class_progress::gridFromAFixture()
{
    SandboxFolder folder;
    layClass(folder);
    const ClassProgress p = loadClassProgress(
        AppFolder(folder.path()), {named(u"小明"_s), named(u"小红"_s), Player::numbered(2)},
        Volume::Upper, 3, kToday);
    QCOMPARE(p.children.size(), std::size_t(3));
    const ChildProgress& ming = p.children.at(0);
    QCOMPARE(ming.known, 2);
    QCOMPARE(cellText(ming, 1), u"已会★"_s);
    QCOMPARE(cellText(ming, 2), u"已会"_s);
    QCOMPARE(cellText(ming, 3), u"正在"_s);
    QCOMPARE(cellText(ming, 45), u"等待"_s);
    QVERIFY(!ming.lastPractice.isValid()); // recitations and marks are no takes

    const ChildProgress& hong = p.children.at(1);
    QCOMPARE(hong.known, 0);
    QCOMPARE(cellText(hong, 2), u"正在"_s);
    QCOMPARE(hong.streak, 3);
    QCOMPARE(hong.lastPractice, QDate(2026, 3, 15));

    const ChildProgress& second = p.children.at(2);
    QCOMPARE(second.known, 0);
    QCOMPARE(cellText(second, 1), u"等待"_s);
    QCOMPARE(second.streak, 0);
}

void tst_class_progress::sortsByPieceWithWhoHasNotReadItFirst()
{
    SandboxFolder folder;
    layClass(folder);
    ClassProgress p = loadClassProgress(AppFolder(folder.path()),
                                        {named(u"小明"_s), named(u"小红"_s), Player::numbered(2)},
                                        Volume::Upper, 3, kToday);
    sortByPiece(p.children, 2);
    QStringList order;
    for (const ChildProgress& c : p.children)
        order << c.player.name();
    QCOMPARE(order, (QStringList{u"2号选手"_s, u"小红"_s, u"小明"_s}));
}

void tst_class_progress::csvNeutralisesFormulas()
{
    ClassProgress p;
    for (const QString& name :
         {u"=HYPERLINK(\"http://x\",\"点我\")"_s, u"+1"_s, u"@SUM"_s, u"-2"_s, u"小明"_s}) {
        ChildProgress c;
        c.player = named(name);
        c.status.fill(kStatusWaiting);
        p.children.push_back(c);
    }
    const QByteArray csv = classReportCsv(p);
    QVERIFY(csv.startsWith("\xEF\xBB\xBF"));
    const QList<QByteArray> lines = csv.mid(3).split('\n');
    QCOMPARE(lines.size(), 7); // header, five children, the empty tail
    QVERIFY(lines.at(1).startsWith("\"'=HYPERLINK(\"\"http://x\"\",\"\""));
    QVERIFY(lines.at(2).startsWith("'+1,0,0,,"));
    QVERIFY(lines.at(3).startsWith("'@SUM,"));
    QVERIFY(lines.at(4).startsWith("'-2,"));
    QVERIFY(lines.at(5).startsWith(u"小明,0,0,,等待,"_s.toUtf8()));
    // One row per child: 4 summary fields and 45 pieces.
    QCOMPARE(lines.at(5).count(','), 48);
}

void tst_class_progress::theDataToolWritesTheSameAsPdfAndCsv()
{
    SandboxFolder folder;
    layClass(folder);
    folder.writeGbk(u"选手名单.txt"_s, u"\"=1+1\"\r\n\"小明\"\r\n\"2号选手\"\r\n\"1号选手\"\r\n"_s);
    folder.writeBytes(u"txt/1/小明10.txt"_s, statusFile({0, 0, 0}));
    const auto run = [&](const QString& out) {
        QProcess tool;
        tool.start(QStringLiteral(YD_DATA_TOOL), {u"class-report"_s, u"--app"_s, folder.path(),
                                                  u"--volume"_s, u"1"_s, u"--out"_s, out});
        return tool.waitForFinished(60000) && tool.exitStatus() == QProcess::NormalExit
                   ? tool.exitCode()
                   : -1;
    };
    const QString csv = folder.sandboxPath() + u"/班级.csv"_s;
    QCOMPARE(run(csv), 0);
    QFile csvFile(csv);
    QVERIFY(csvFile.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = csvFile.readAll().mid(3).split('\n');
    QCOMPARE(lines.size(), 6);
    QVERIFY(lines.at(1).startsWith(u"1号选手,0,"_s.toUtf8()));
    QVERIFY(lines.at(3).startsWith(u"小明,3,0,,已会★,已会,已会,等待"_s.toUtf8()));
    QVERIFY(lines.at(4).startsWith("'=1+1,0,"));

    const QString pdf = folder.sandboxPath() + u"/班级.pdf"_s;
    QCOMPARE(run(pdf), 0);
    QProcess pdftotext;
    pdftotext.start(u"pdftotext"_s, {u"-layout"_s, pdf, u"-"_s});
    QVERIFY(pdftotext.waitForFinished(60000));
    const QString text = QString::fromUtf8(pdftotext.readAllStandardOutput());
    QVERIFY2(text.contains(u"班级进度"_s), qPrintable(text));
    QVERIFY(text.contains(u"小明"_s));
    QVERIFY(text.contains(u"=1+1"_s));

    QCOMPARE(run(folder.sandboxPath() + u"/班级.txt"_s), 2);
    QCOMPARE(run(folder.sandboxPath() + u"/missing/班级.pdf"_s), 3);
}

QTEST_MAIN(tst_class_progress)
#include "tst_class_progress.moc"

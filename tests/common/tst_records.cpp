#include "core/common/app_folder.h"
#include "core/common/list_input.h"
#include "core/common/records.h"
#include "core/common/safe_name.h"

#include <QTest>

using namespace yd;
using namespace Qt::StringLiterals;

class TestRecords : public QObject
{
    Q_OBJECT

private slots:
    void quotedRecordForms()
    {
        QCOMPARE(quotedRecord({QStringLiteral("2"), QStringLiteral("1"), qint64{3}}),
                 QStringLiteral("\"2\",\"1\",3\r\n"));
        QCOMPARE(quotedRecord({qint64{1}, QStringLiteral("1"), qint64{0}}),
                 QStringLiteral("1,\"1\",0\r\n"));
    }

    void quotedRecordReadsBack()
    {
        const QString name = QStringLiteral("小明, 大名");
        ListInput input(quotedRecord({name, qint64{-5}}));
        QCOMPARE(input.nextField()->text, name);
        QCOMPARE(input.nextNumber().value(), -5);
    }

    void printNumbers_data()
    {
        QTest::addColumn<qint64>("value");
        QTest::addColumn<QString>("line");
        QTest::newRow("two") << qint64{2} << u" 2 \r\n"_s;
        QTest::newRow("zero") << qint64{0} << u" 0 \r\n"_s;
        QTest::newRow("negative") << qint64{-2} << u"-2 \r\n"_s;
        QTest::newRow("two digits") << qint64{45} << u" 45 \r\n"_s;
    }
    void printNumbers()
    {
        QFETCH(qint64, value);
        QFETCH(QString, line);
        QCOMPARE(printNumberLine(value), line);
    }

    void trimOnlyBlanks()
    {
        QCOMPARE(trimBlanks(u"  1号选手     "), QStringLiteral("1号选手"));
        QCOMPARE(trimBlanks(u"\t1 "), QStringLiteral("\t1"));
        QCOMPARE(trimBlanks(u"   "), QString());
    }

    void safeNames_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("safe");
        QTest::newRow("player 1") << u"1号选手"_s << true;
        QTest::newRow("inner blank") << u"小 明"_s << true;
        QTest::newRow("dot dot") << u".."_s << false;
        QTest::newRow("climbs out") << u"..\\..\\evil"_s << false;
        QTest::newRow("slash") << u"a/b"_s << false;
        QTest::newRow("backslash") << u"a\\b"_s << false;
        QTest::newRow("drive") << u"C:x"_s << false;
        QTest::newRow("control char") << u"a\u0001b"_s << false;
        QTest::newRow("newline") << u"a\nb"_s << false;
        QTest::newRow("device") << u"con"_s << false;
        QTest::newRow("device with extension") << u"NUL.txt"_s << false;
        QTest::newRow("com port") << u"COM3"_s << false;
        QTest::newRow("trailing dot") << u"abc."_s << false;
        QTest::newRow("empty") << u""_s << false;
        QTest::newRow("wildcard") << u"a*"_s << false;
        QTest::newRow("console-like but fine") << u"CONSOLE"_s << true;
    }
    void safeNames()
    {
        QFETCH(QString, name);
        QFETCH(bool, safe);
        QCOMPARE(isSafeFileNamePart(name), safe);
    }
};

QTEST_GUILESS_MAIN(TestRecords)
#include "tst_records.moc"

#include "core/common/codec.h"
#include "core/common/list_input.h"
#include "core/common/numbers.h"

#include <QTest>

using namespace yd;
using namespace Qt::StringLiterals;

class TestListInput : public QObject
{
    Q_OBJECT

private slots:
    void fields_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("expected");
        QTest::addColumn<QList<bool>>("quoted");

        QTest::newRow("quoted record CR LF")
            << QStringLiteral("\"2\",\"1\",3\r\n") << QStringList{u"2"_s, u"1"_s, u"3"_s}
            << QList<bool>{true, true, false};
        QTest::newRow("bare LF lines")
            << QStringLiteral("a\nb\n") << QStringList{u"a"_s, u"b"_s} << QList<bool>{false, false};
        QTest::newRow("lone CR ends a line")
            << QStringLiteral("a\rb") << QStringList{u"a"_s, u"b"_s} << QList<bool>{false, false};
        QTest::newRow("comma inside quotes stays")
            << QStringLiteral("\"a,b\",c\r\n") << QStringList{u"a,b"_s, u"c"_s}
            << QList<bool>{true, false};
        QTest::newRow("comma in a bare line splits it")
            << QStringLiteral("天对地,雨对风\r\n") << QStringList{u"天对地"_s, u"雨对风"_s}
            << QList<bool>{false, false};
        QTest::newRow("blanks and tabs before a field skipped, after a bare one trimmed")
            << QStringLiteral("  \t x  ,\t\"y\"  \r\n") << QStringList{u"x"_s, u"y"_s}
            << QList<bool>{false, true};
        QTest::newRow("print-style numbers")
            << QStringLiteral(" 2 \r\n 0 \r\n") << QStringList{u"2"_s, u"0"_s}
            << QList<bool>{false, false};
        QTest::newRow("empty fields between commas")
            << QStringLiteral("a,,b\r\n") << QStringList{u"a"_s, u""_s, u"b"_s}
            << QList<bool>{false, false, false};
        QTest::newRow("empty line is an empty field")
            << QStringLiteral("a\r\n\r\nb\r\n") << QStringList{u"a"_s, u""_s, u"b"_s}
            << QList<bool>{false, false, false};
        QTest::newRow("quote runs across a line end")
            << QStringLiteral("\"a\r\nb\",c") << QStringList{u"a\r\nb"_s, u"c"_s}
            << QList<bool>{true, false};
        QTest::newRow("unterminated quote runs to the end")
            << QStringLiteral("\"abc") << QStringList{u"abc"_s} << QList<bool>{true};
        QTest::newRow("text after a closing quote is dropped")
            << QStringLiteral("\"a\"xyz,b") << QStringList{u"a"_s, u"b"_s}
            << QList<bool>{true, false};
        QTest::newRow("no final line end")
            << QStringLiteral("x") << QStringList{u"x"_s} << QList<bool>{false};
        QTest::newRow("empty text") << QString() << QStringList{} << QList<bool>{};
        QTest::newRow("only blank lines")
            << QStringLiteral("  \r\n\r\n") << QStringList{} << QList<bool>{};
        QTest::newRow("full-width punctuation is not a separator")
            << QStringLiteral("山花对海树，\r\n") << QStringList{u"山花对海树，"_s}
            << QList<bool>{false};
    }
    void fields()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, expected);
        QFETCH(QList<bool>, quoted);
        ListInput input(text);
        QStringList got;
        QList<bool> gotQuoted;
        while (const std::optional<ListField> f = input.nextField()) {
            got.append(f->text);
            gotQuoted.append(f->quoted);
        }
        QCOMPARE(got, expected);
        QCOMPARE(gotQuoted, quoted);
        QVERIFY(input.atEnd());
    }

    void gbkBytesThroughDecoder()
    {
        // "1号选手","2" in GBK bytes.
        ListInput input(decodeGbk(QByteArray("\"1\xBA\xC5\xD1\xA1\xCA\xD6\",\"2\"\r\n")));
        QCOMPARE(input.nextField()->text, QStringLiteral("1号选手"));
        QCOMPARE(input.nextField()->text, QStringLiteral("2"));
        QVERIFY(!input.nextField());
    }

    void numbers_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<bool>("isNumber");
        QTest::addColumn<qint64>("value");
        QTest::newRow("plain") << u"7"_s << true << qint64{7};
        QTest::newRow("print style") << u" 2 "_s << true << qint64{2};
        QTest::newRow("negative") << u"-3"_s << true << qint64{-3};
        QTest::newRow("word") << u"abc"_s << false << qint64{0};
        QTest::newRow("empty") << u""_s << false << qint64{0};
        QTest::newRow("too long") << u"123456789012345678901"_s << false << qint64{0};
        QTest::newRow("fraction") << u"1.5"_s << false << qint64{0};
    }
    void numbers()
    {
        QFETCH(QString, field);
        QFETCH(bool, isNumber);
        QFETCH(qint64, value);
        const std::optional<qint64> n = parseWholeNumber(field);
        QCOMPARE(n.has_value(), isNumber);
        if (isNumber)
            QCOMPARE(*n, value);
    }

    void nonNumberIsConsumed()
    {
        ListInput input(QStringLiteral("x\r\n 2 \r\n"));
        QVERIFY(!input.nextNumber());
        QCOMPARE(input.nextNumber().value(), 2);
    }
};

QTEST_GUILESS_MAIN(TestListInput)
#include "tst_list_input.moc"

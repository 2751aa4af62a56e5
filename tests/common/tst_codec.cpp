#include "core/common/codec.h"
#include "core/common/text_file.h"
#include "test_config.h"

#include <QFile>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QTest>

using namespace yd;
using namespace Qt::StringLiterals;

Q_DECLARE_METATYPE(yd::GbkConverter)

// Every test runs twice: with Qt's own converters, and as on a Qt built without ICU, where
// Qt5Compat's codecs stand in. The data files must read and write the same either way.
class TestCodec : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase_data()
    {
        QTest::addColumn<bool>("qtConverterMissing");
        QTest::addColumn<GbkConverter>("expected");
        QTest::newRow("Qt's converter") << false << GbkConverter::Qt;
        QTest::newRow("stand-in without ICU") << true << GbkConverter::Compat;
    }
    void init()
    {
        QFETCH_GLOBAL(bool, qtConverterMissing);
        QFETCH_GLOBAL(GbkConverter, expected);
        testing::pretendQtConverterMissing(qtConverterMissing);
        QCOMPARE(gbkConverter(), expected);
        QVERIFY(gbkMissingNotice().isEmpty());
    }
    void cleanupTestCase() { testing::pretendQtConverterMissing(false); }

    void roundTrip_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("ascii") << QStringLiteral("1,1,0\r\n");
        QTest::newRow("names") << QStringLiteral("\"2号选手\"\r\n\"1号选手\"\r\n");
        QTest::newRow("verse punctuation") << QStringLiteral("天对地，雨对风；大陆对长空。");
        QTest::newRow("empty") << QString();
    }
    void roundTrip()
    {
        QFETCH(QString, text);
        const std::optional<QByteArray> bytes = encodeGbk(text);
        QVERIFY(bytes);
        QCOMPARE(decodeGbk(*bytes), text);
    }

    void knownBytes()
    {
        // 号 is B A C5 in code page 936; a wrong codec would not give these bytes.
        QCOMPARE(encodeGbk(QStringLiteral("号")).value(), QByteArray("\xBA\xC5"));
        QCOMPARE(decodeGbk(QByteArray("\xC9\xCF\xBE\xED")), QStringLiteral("上卷"));
    }

    void fileRoundTrip()
    {
        // What the program does with a status file: write it, read it back.
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("2号选手3.txt"));
        const QString text = QStringLiteral("\"2号选手\",\"1\",3\r\n");
        QVERIFY(writeGbkFile(path, text));
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), QByteArray("\"2\xBA\xC5\xD1\xA1\xCA\xD6\",\"1\",3\r\n"));
        QCOMPARE(readGbkFile(path).value(), text);
    }

    void unencodableIsRefused_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("emoji") << QStringLiteral("读书😀");
        QTest::newRow("korean") << QStringLiteral("한글");
        QTest::newRow("euro sign") << QStringLiteral("€5");
    }
    void unencodableIsRefused()
    {
        QFETCH(QString, text);
        QVERIFY(!encodeGbk(text));
    }

    void gb18030FourByteDecodes()
    {
        // Four-byte sequences exist only in GB18030; a plain GBK decoder would lose them.
        QStringEncoder gb18030("GB18030");
        const QByteArray bytes = gb18030.encode(QStringLiteral("读😀"));
        QCOMPARE(bytes.size(), 6);
        QCOMPARE(decodeGbk(bytes), QStringLiteral("读😀"));
    }

    void refusedWriteLeavesFileAlone()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("s.txt"));
        QVERIFY(writeGbkFile(path, QStringLiteral("旧\r\n")));
        QVERIFY(!writeGbkFile(path, QStringLiteral("😀\r\n")));
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(decodeGbk(f.readAll()), QStringLiteral("旧\r\n"));
    }

    void utf8ByteOrderMarkIsHonoured()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("r.txt"));
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("\xEF\xBB\xBF" + QStringLiteral("\"1号选手\"").toUtf8());
        f.close();
        QCOMPARE(readGbkFile(path).value(), QStringLiteral("\"1号选手\""));
    }

    // What a teacher's editor may have saved, and the program's own GBK files, which must still
    // read as GBK although a few short GBK texts are valid UTF-8.
    void decodesAsSaved_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("text");
        const QString roster = u"\"1号选手\"\r\n\"小明\"\r\n"_s;
        QTest::newRow("GBK") << encodeGbk(roster).value() << roster;
        QTest::newRow("UTF-8 without byte-order mark") << roster.toUtf8() << roster;
        QTest::newRow("UTF-8 with byte-order mark") << "\xEF\xBB\xBF" + roster.toUtf8() << roster;
        QTest::newRow("ASCII") << QByteArray("\"1\",\"2\",3\r\n") << u"\"1\",\"2\",3\r\n"_s;
        // D0 A1 D1 A9 is also UTF-8 for two Cyrillic letters; Chinese text never decodes to
        // those blocks alone.
        QTest::newRow("GBK name that is valid UTF-8")
            << QByteArray("\xD0\xA1\xD1\xA9") << u"小雪"_s;
        // F2 A5 A5 A5 is UTF-8 for a code point of an unassigned plane.
        QTest::newRow("GBK that is valid UTF-8 beyond the first plane")
            << QByteArray("\"1\xF2\xA5\xA5\xA5\"") << u"\"1颔ゥ\""_s;
        QTest::newRow("byte-order mark inside a field, as in a state file edited twice")
            << QByteArray("\xEF\xBB\xBF,2\xEF\xBB\xBF,2\"\"") << u",2,2\"\""_s;
        QTest::newRow("Latin letters only: GBK") << QByteArray("Zo\xC3\xAB") << u"Zo毛"_s;
    }
    void decodesAsSaved()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, text);
        QCOMPARE(decodeText(bytes), text);
    }

    // The volume files the data tool writes are GBK; every line of them alone, as short as a
    // roster, must come back as written, and so must the whole file.
    void projectTextsStayGbk_data()
    {
        QTest::addColumn<QString>("source");
        QTest::newRow("上卷") << u"上卷.txt"_s;
        QTest::newRow("下卷") << u"下卷.txt"_s;
    }
    void projectTextsStayGbk()
    {
        QFETCH(QString, source);
        QFile file(QStringLiteral(YD_SOURCE_ROOT "/data/verse/") + source);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(file.readAll());
        QCOMPARE(decodeText(encodeGbk(text).value()), text);
        const QStringList lines = text.split(u"\n"_s);
        QVERIFY(lines.size() > 600);
        for (const QString& line : lines)
            QCOMPARE(decodeText(encodeGbk(line).value()), line);
    }

    void readIsCapped()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("big.txt"));
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(10 * 1024 * 1024, 'a'));
        f.close();
        QCOMPARE(readGbkFile(path).value().size(), kMaxDataFileBytes);
    }
};

QTEST_GUILESS_MAIN(TestCodec)
#include "tst_codec.moc"

#include "common/codec.h"
#include "common/text_file.h"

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

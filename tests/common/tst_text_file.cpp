#include "core/common/text_file.h"
#include "support/system_faults.h"

#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTest>

using namespace yd;
using namespace yd::test;
using namespace Qt::StringLiterals;

// Where a data file cannot be written, the writer changes nothing and names the reason, so the
// window can tell the child; where a data file is no file at all, reading does not wait on it.
class TestTextFile : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY(honourFilePermissions()); }

    void refusedWriteKeepsTheFileAndSaysWhy_data()
    {
        QTest::addColumn<QString>("obstacle");
        QTest::addColumn<int>("kind");
        QTest::newRow("read-only file") << u"read-only file"_s << int(WriteError::Kind::Permission);
        QTest::newRow("read-only folder")
            << u"read-only folder"_s << int(WriteError::Kind::Permission);
        QTest::newRow("folder in the file's place")
            << u"folder in place"_s << int(WriteError::Kind::Other);
        QTest::newRow("missing folder") << u"missing folder"_s << int(WriteError::Kind::Other);
    }
    void refusedWriteKeepsTheFileAndSaysWhy()
    {
        YD_SKIP_WITHOUT_SYSTEM_FAULTS();
        QFETCH(QString, obstacle);
        QFETCH(int, kind);
        QTemporaryDir dir;
        const QString folder = dir.filePath(u"txt"_s);
        QVERIFY(QDir().mkpath(folder));
        QString path = folder + u"/init.txt"_s;
        if (obstacle == u"folder in place"_s)
            QVERIFY(QDir().mkpath(path));
        else if (obstacle == u"missing folder"_s)
            path = dir.filePath(u"gone/init.txt"_s);
        else
            QVERIFY(writeGbkFile(path, u"\"1\",\"1\",0\r\n"_s));
        if (obstacle == u"read-only file"_s)
            QVERIFY(setReadOnly(path, true));
        if (obstacle == u"read-only folder"_s)
            QVERIFY(setReadOnly(folder, true));
        const QStringList before = QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);

        const WriteResult written = writeGbkFile(path, u"\"2\",\"2\",3\r\n"_s);
        setReadOnly(folder, false);

        QVERIFY(!written);
        QCOMPARE(int(written.error().kind), kind);
        QVERIFY(!written.error().message.isEmpty());
        QCOMPARE(QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), before);
        if (obstacle.startsWith(u"read-only"_s))
            QCOMPARE(readGbkFile(path).value(), u"\"1\",\"1\",0\r\n"_s);
    }

    // A pipe in a data file's place would hold an open() until something writes to it.
    void pipeIsNotRead()
    {
        YD_SKIP_WITHOUT_SYSTEM_FAULTS();
        QTemporaryDir dir;
        const QString path = dir.filePath(u"d.txt"_s);
        QVERIFY(makeFifo(path));
        QElapsedTimer timer;
        timer.start();
        QVERIFY(!readGbkFile(path));
        QVERIFY(!isRegularFile(path));
        QVERIFY(timer.elapsed() < 5000);
    }

    void linkToAFileIsRead()
    {
        QTemporaryDir dir;
        const QString target = dir.filePath(u"real.txt"_s);
        QVERIFY(writeGbkFile(target, u"选手\r\n"_s));
        const QString link = dir.filePath(u"link.txt"_s);
        QVERIFY(QFile::link(target, link));
        QCOMPARE(readGbkFile(link).value(), u"选手\r\n"_s);
        QVERIFY(writeGbkFile(link, u"新\r\n"_s));
        QCOMPARE(readGbkFile(target).value(), u"新\r\n"_s);
    }
};

QTEST_GUILESS_MAIN(TestTextFile)
#include "tst_text_file.moc"

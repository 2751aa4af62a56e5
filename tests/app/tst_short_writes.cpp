#include "core/common/app_folder.h"
#include "support/sandbox_folder.h"
#include "support/system_faults.h"

#include <QDir>
#include <QProcess>
#include <QTest>

using namespace yd::test;
using namespace Qt::StringLiterals;

// A disk that fills up in the middle of a write cuts it short. Under a file-size limit the
// system does the same on purpose: each writer must then leave the old file exactly as it was,
// leave no stray temporary file, and say that the disk is full.
class TestShortWrites : public QObject
{
    Q_OBJECT

private slots:
    void shortWriteKeepsTheOldFile_data()
    {
        QTest::addColumn<QString>("what");
        QTest::addColumn<QString>("file");
        QTest::addColumn<int>("limit");
        const QString state = u"\\txt\\init.txt"_s;
        const QString status = u"\\txt\\1\\2号选手3.txt"_s;
        const QString take = u"\\wav\\1\\2\\3\\4.wav"_s;
        // A limit of 0 fails the first write; 100 lets part of the file through. The state
        // record is shorter than 100 bytes, so it is cut at 8.
        QTest::newRow("state file, limit 0") << u"state"_s << state << 0;
        QTest::newRow("state file, limit 8") << u"state"_s << state << 8;
        QTest::newRow("status file, limit 0") << u"status"_s << status << 0;
        QTest::newRow("status file, limit 100") << u"status"_s << status << 100;
        QTest::newRow("re-saved take, limit 0") << u"take"_s << take << 0;
        QTest::newRow("re-saved take, limit 100") << u"take"_s << take << 100;
    }
    void shortWriteKeepsTheOldFile()
    {
        YD_SKIP_WITHOUT_SYSTEM_FAULTS();
        QFETCH(QString, what);
        QFETCH(QString, file);
        QFETCH(int, limit);
        SandboxFolder folder;
        QByteArray old;
        for (int piece = 1; piece <= 45; ++piece)
            old += " " + QByteArray::number(piece % 3) + " \r\n";
        if (what == u"state"_s)
            old = "\"1\",\"1\",0\r\n";
        else if (what == u"take"_s)
            old = "RIFF an earlier take, whatever its bytes: they must all stay";
        folder.writeBytes(file, old);
        const QDir dir(QFileInfo(folder.file(file)).absolutePath());
        const QStringList before = dir.entryList(QDir::Files | QDir::Hidden);

        QProcess writer;
        writer.start(QStringLiteral(YD_SHORT_WRITER),
                     {QString::number(limit), what, folder.path()});
        QVERIFY(writer.waitForFinished(30000));
        QCOMPARE(writer.exitStatus(), QProcess::NormalExit);
        QCOMPARE(writer.exitCode(), 0);
        QCOMPARE(writer.readAllStandardOutput().trimmed(), QByteArray("failed disk-full"));
        QCOMPARE(folder.readBytes(file), old);
        QCOMPARE(dir.entryList(QDir::Files | QDir::Hidden), before);
    }

    // Without a limit the same writers replace the file, so the rows above show the limit.
    void withoutLimitTheWriteLands_data()
    {
        QTest::addColumn<QString>("what");
        QTest::newRow("state") << u"state"_s;
        QTest::newRow("status") << u"status"_s;
        QTest::newRow("take") << u"take"_s;
    }
    void withoutLimitTheWriteLands()
    {
        YD_SKIP_WITHOUT_SYSTEM_FAULTS();
        QFETCH(QString, what);
        SandboxFolder folder;
        QProcess writer;
        writer.start(QStringLiteral(YD_SHORT_WRITER), {u"-1"_s, what, folder.path()});
        QVERIFY(writer.waitForFinished(30000));
        QCOMPARE(writer.readAllStandardOutput().trimmed(), QByteArray("saved"));
    }
};

QTEST_GUILESS_MAIN(TestShortWrites)
#include "tst_short_writes.moc"

#include "core/common/app_folder.h"
#include "support/sandbox_folder.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QRandomGenerator>
#include <QTest>

#include <thread>

using namespace yd::test;
using namespace Qt::StringLiterals;

// Kills a process that keeps rewriting data files at random moments: whatever the moment, each
// file must hold one complete version, never a torn mix or nothing.
class TestCrashSafety : public QObject
{
    Q_OBJECT

private slots:
    void killedWritersLeaveWholeFiles()
    {
        SandboxFolder folder;
        const QString stateFile = u"\\txt\\init.txt"_s;
        const QString statusFile = u"\\txt\\1\\2号选手3.txt"_s;
        const QList<QByteArray> states = {"\"1\",\"1\",0\r\n", "\"2\",\"2\",3\r\n"};
        QByteArray firstStatus, secondStatus;
        for (int piece = 1; piece <= 45; ++piece) {
            firstStatus += " " + QByteArray::number(piece % 3) + " \r\n";
            secondStatus += " " + QByteArray::number((piece + 1) % 3) + " \r\n";
        }
        const QList<QByteArray> statuses = {firstStatus, secondStatus};

        QRandomGenerator random(20241223);
        int kills = 0;
        QSet<QByteArray> seen;
        while (kills < 1000) {
            QProcess writer;
            writer.start(QStringLiteral(YD_CRASH_WRITER), {folder.path()});
            QVERIFY(writer.waitForReadyRead(10000));
            const QList<QByteArray> ready = writer.readLine().trimmed().split(' ');
            QCOMPARE(ready.value(0), QByteArray("ready"));
            const int roundUs = qMax(1, ready.value(1).toInt());
            // Anywhere within the next few rounds: before, inside or between writes.
            std::this_thread::sleep_for(std::chrono::microseconds(random.bounded(4 * roundUs)));
            writer.kill();
            QVERIFY(writer.waitForFinished(10000));
            ++kills;
            if (folder.exists(stateFile)) {
                const QByteArray state = folder.readBytes(stateFile);
                QVERIFY2(states.contains(state), state.constData());
                seen.insert(state);
            }
            if (folder.exists(statusFile)) {
                const QByteArray status = folder.readBytes(statusFile);
                QVERIFY2(statuses.contains(status), status.left(80).constData());
                seen.insert(status);
            }
        }
        // Both versions of both files were caught, so the kills did land between writes.
        QCOMPARE(seen.size(), 4);
    }
};

QTEST_GUILESS_MAIN(TestCrashSafety)
#include "tst_crash_safety.moc"

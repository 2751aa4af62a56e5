#include "core/app/single_instance.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTest>
#include <QUuid>

using namespace yd;
using namespace Qt::StringLiterals;

class TestSingleInstance : public QObject
{
    Q_OBJECT

private slots:
    void secondCopyIsRefusedAndRaisesTheFirst()
    {
        const QString key = u"yd-test-"_s + QUuid::createUuid().toString(QUuid::Id128);
        SingleInstance first(key);
        QVERIFY(first.tryBecomePrimary());
        QSignalSpy raised(&first, &SingleInstance::raiseRequested);

        // The second copy runs in another process in real life; a second lock object in this
        // process sees the same lock file and socket.
        SingleInstance second(key);
        QVERIFY(!second.tryBecomePrimary());
        QVERIFY(raised.wait(2000));
    }

    void staleLockOfACrashedCopyIsTakenOver()
    {
        const QString key = u"yd-test-"_s + QUuid::createUuid().toString(QUuid::Id128);
        QString dir = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
        if (dir.isEmpty())
            dir = QDir::tempPath();
        // A lock file as QLockFile writes it, naming a process that no longer exists.
        QFile lock(dir + u'/' + key + u".lock");
        QVERIFY(lock.open(QIODevice::WriteOnly));
        lock.write("999999\n" + QCoreApplication::applicationName().toUtf8() + "\n" +
                   QSysInfo::machineHostName().toUtf8() + "\n");
        lock.close();

        SingleInstance copy(key);
        QVERIFY(copy.tryBecomePrimary());
    }
};

QTEST_GUILESS_MAIN(TestSingleInstance)
#include "tst_single_instance.moc"

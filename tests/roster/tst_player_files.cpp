#include "core/common/app_folder.h"
#include "core/roster/player_files.h"
#include "support/sandbox_folder.h"
#include "support/system_faults.h"

#include <QMap>
#include <QTest>

using namespace yd;
using namespace yd::test;
using namespace Qt::StringLiterals;

namespace {

// 小明's and 小红's folders, worked out apart from the program (readable part, '-', the first
// 12 hex digits of SHA-256 over the UTF-8 name).
const QString kMingKey = u"小明-df3ea25a4369"_s;
const QString kHongKey = u"小红-73b784d6bf99"_s;

Player named(const QString& name)
{
    return *Player::fromText(name);
}

// A child with something of everything: status files in both volumes, a saved take and a
// practice take, a journal that names both takes, an avatar.
QMap<QString, QByteArray> childFiles(const QString& name, const QString& key)
{
    const QByteArray journal = "time,volume,group,piece,event,from,to\r\n"
                               "2025-03-14T16:05:09,1,3,12,mark,2,0\r\n"
                               "2025-03-14T16:07:31,1,3,12,record,8.4,wav\\1\\" +
                               key.toUtf8() +
                               "\\3\\12.wav\r\n"
                               "2025-03-15T09:00:00,2,1,4,practice,2,wav\\2\\" +
                               key.toUtf8() + "\\practice\\4\\1-20250315-090000.wav\r\n";
    return {
        {u"txt/1/"_s + name + u"3.txt"_s, " 2 \r\n 0 \r\n"},
        {u"txt/2/"_s + name + u"10.txt"_s, " 1 \r\n"},
        {u"wav/1/%1/3/12.wav"_s.arg(key), "RIFF-take-1"},
        {u"wav/2/%1/practice/4/1-20250315-090000.wav"_s.arg(key), "RIFF-practice"},
        {u"txt/journal/%1.csv"_s.arg(name), journal},
        {u"image/%1.jpg"_s.arg(name), "JPEG"},
    };
}

void lay(const SandboxFolder& folder, const QMap<QString, QByteArray>& files)
{
    for (auto it = files.begin(); it != files.end(); ++it)
        folder.writeBytes(it.key(), it.value());
}

void expectFiles(const SandboxFolder& folder, const QMap<QString, QByteArray>& files)
{
    for (auto it = files.begin(); it != files.end(); ++it) {
        QVERIFY2(folder.exists(it.key()), qPrintable(it.key()));
        QCOMPARE(folder.readBytes(it.key()), it.value());
    }
}

void expectNone(const SandboxFolder& folder, const QMap<QString, QByteArray>& files)
{
    for (auto it = files.begin(); it != files.end(); ++it)
        QVERIFY2(!folder.exists(it.key()), qPrintable(it.key()));
}

} // namespace

class TestPlayerFiles : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY(honourFilePermissions()); }

    // Renaming keeps status, recordings, practice takes and the journal, whose takes now name
    // the new folder; another child's files stay as they were.
    void renameKeepsEveryFile()
    {
        SandboxFolder folder;
        lay(folder, childFiles(u"小明"_s, kMingKey));
        const QMap<QString, QByteArray> other = childFiles(u"1号选手"_s, u"1"_s);
        lay(folder, other);
        const AppFolder app(folder.path());
        QCOMPARE(playerFileNames(app, named(u"小明"_s)).size(), 6);

        QVERIFY(renamePlayerFiles(app, named(u"小明"_s), named(u"小红"_s)));

        expectNone(folder, childFiles(u"小明"_s, kMingKey));
        expectFiles(folder, childFiles(u"小红"_s, kHongKey));
        expectFiles(folder, other);
        QVERIFY(playerFileNames(app, named(u"小明"_s)).isEmpty());
    }

    // 1号选手 renamed leaves number 1 behind: the files follow the child, not the number.
    void numberedPlayerRenamed()
    {
        SandboxFolder folder;
        lay(folder, childFiles(u"1号选手"_s, u"1"_s));
        QVERIFY(renamePlayerFiles(AppFolder(folder.path()), Player::numbered(1), named(u"小明"_s)));
        expectFiles(folder, childFiles(u"小明"_s, kMingKey));
        expectNone(folder, childFiles(u"1号选手"_s, u"1"_s));
    }

    void refusedWithoutTouchingAnything_data()
    {
        QTest::addColumn<QString>("to");
        QTest::addColumn<QString>("inTheWay");
        QTest::newRow("the new name has a status file") << u"小红"_s << u"txt/2/小红10.txt"_s;
        QTest::newRow("the new name has recordings")
            << u"小红"_s << u"wav/1/%1/3/1.wav"_s.arg(kHongKey);
        QTest::newRow("the new name has a journal") << u"小红"_s << u"txt/journal/小红.csv"_s;
        QTest::newRow("a name that cannot be a file name") << u"a/b"_s << QString();
        QTest::newRow("a Windows device") << u"CON"_s << QString();
    }
    void refusedWithoutTouchingAnything()
    {
        QFETCH(QString, to);
        QFETCH(QString, inTheWay);
        SandboxFolder folder;
        const QMap<QString, QByteArray> files = childFiles(u"小明"_s, kMingKey);
        lay(folder, files);
        if (!inTheWay.isEmpty())
            folder.writeBytes(inTheWay, "theirs");
        const WriteResult result =
            renamePlayerFiles(AppFolder(folder.path()), named(u"小明"_s), named(to));
        QVERIFY(!result);
        QVERIFY(!result.error().message.isEmpty());
        expectFiles(folder, files);
        if (!inTheWay.isEmpty())
            QCOMPARE(folder.readBytes(inTheWay), QByteArray("theirs"));
    }

    // A move that fails half way puts back everything moved before it, journal included.
    void failureHalfWayPutsEverythingBack()
    {
        YD_SKIP_WITHOUT_SYSTEM_FAULTS();
        SandboxFolder folder;
        const QMap<QString, QByteArray> files = childFiles(u"小明"_s, kMingKey);
        lay(folder, files);
        // The second volume's recordings cannot leave their folder.
        QVERIFY(setReadOnly(folder.file(u"wav/2"_s), true));
        const WriteResult result =
            renamePlayerFiles(AppFolder(folder.path()), named(u"小明"_s), named(u"小红"_s));
        QVERIFY(setReadOnly(folder.file(u"wav/2"_s), false));
        QVERIFY(!result);
        expectFiles(folder, files);
        expectNone(folder, childFiles(u"小红"_s, kHongKey));
    }
};

QTEST_APPLESS_MAIN(TestPlayerFiles)
#include "tst_player_files.moc"

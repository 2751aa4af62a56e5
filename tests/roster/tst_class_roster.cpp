#include "core/backup/backup.h"
#include "core/common/app_folder.h"
#include "core/roster/class_roster.h"
#include "support/sandbox_folder.h"
#include "support/system_faults.h"

#include <QMap>
#include <QTest>

using namespace yd;
using namespace yd::test;
using namespace Qt::StringLiterals;

namespace {

const QDateTime kNow(QDate(2026, 3, 14), QTime(16, 5, 9));

QStringList names(const ClassRoster& roster)
{
    QStringList out;
    for (const Player& p : roster.children())
        out << p.name();
    return out;
}

// 小明's files: status, a take, a journal, an avatar.
QMap<QString, QByteArray> mingFiles()
{
    const QString key = Player::fromText(u"小明")->storageKey();
    return {
        {u"txt/1/小明3.txt"_s, " 2 \r\n 0 \r\n"},
        {u"wav/1/%1/3/12.wav"_s.arg(key), "RIFF-take"},
        {u"txt/journal/小明.csv"_s, "time,volume,group,piece,event,from,to\r\n"},
        {u"image/小明.jpg"_s, "JPEG"},
    };
}

} // namespace

class tst_class_roster : public QObject
{
    Q_OBJECT

private slots:
    void refusesHostileNames_data();
    void refusesHostileNames();
    void writesTheRosterInItsOwnFormat();
    void renameAndRemoveKeepEveryFile();
    void aHandEditIsReadNotWrittenOver();
    void skipsBadNamesOfAHandEditedFile();
    void removeIsAllOrNothingOnAFullDisk();
    void aRestoredChildJoinsTheRoster();
};

void tst_class_roster::refusesHostileNames_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("reason");
    QTest::newRow("empty") << u"   "_s << u"空"_s;
    QTest::newRow("duplicate") << u" 小明 "_s << u"已经有"_s;
    QTest::newRow("101 characters") << QString(101, u'字') << u"太长"_s;
    QTest::newRow("newline") << u"小\n明"_s << u"换行"_s;
    QTest::newRow("double quote") << u"小\"明"_s << u"双引号"_s;
    QTest::newRow("emoji") << u"小明😀"_s << u"存不下"_s;
    QTest::newRow("dot dot") << u".."_s << u"文件名"_s;
    QTest::newRow("slash") << u"a/b"_s << u"文件名"_s;
}

void tst_class_roster::refusesHostileNames()
{
    QFETCH(QString, typed);
    QFETCH(QString, reason);
    SandboxFolder folder;
    folder.writeGbk(u"选手名单.txt"_s, u"\"小明\"\r\n\"2号选手\"\r\n\"1号选手\"\r\n"_s);
    const QByteArray before = folder.readBytes(u"选手名单.txt"_s);
    ClassRoster roster{AppFolder(folder.path())};
    const std::optional<QString> refused = roster.add(typed);
    QVERIFY(refused);
    QVERIFY2(refused->contains(reason), qPrintable(*refused));
    QCOMPARE(folder.readBytes(u"选手名单.txt"_s), before);
    // A name of exactly 100 characters is fine.
    QVERIFY(!roster.add(QString(100, u'字')));
}

void tst_class_roster::writesTheRosterInItsOwnFormat()
{
    SandboxFolder folder;
    folder.writeGbk(u"选手名单.txt"_s, u"\"2号选手\"\r\n\"1号选手\"\r\n"_s);
    ClassRoster roster{AppFolder(folder.path())};
    QCOMPARE(names(roster), (QStringList{u"1号选手"_s, u"2号选手"_s}));
    QVERIFY(!roster.add(u"小明"_s));
    QVERIFY(!roster.add(u"Anna Lee"_s));
    QVERIFY(!roster.move(3, 2));
    QCOMPARE(names(roster), (QStringList{u"1号选手"_s, u"2号选手"_s, u"Anna Lee"_s, u"小明"_s}));
    // The home list shows the file's last name first.
    QCOMPARE(folder.readGbk(u"选手名单.txt"_s),
             u"\"小明\"\r\n\"Anna Lee\"\r\n\"2号选手\"\r\n\"1号选手\"\r\n"_s);

    // A 102nd name is refused.
    for (int i = roster.children().size(); i < kRosterCapacity; ++i)
        QVERIFY(!roster.add(u"孩子%1"_s.arg(i)));
    const std::optional<QString> full = roster.add(u"再一个"_s);
    QVERIFY(full && full->contains(u"已满"_s));
    QCOMPARE(ClassRoster(AppFolder(folder.path())).children().size(), kRosterCapacity);
}

void tst_class_roster::renameAndRemoveKeepEveryFile()
{
    SandboxFolder folder;
    folder.writeGbk(u"选手名单.txt"_s, u"\"小明\"\r\n\"2号选手\"\r\n\"1号选手\"\r\n"_s);
    const QMap<QString, QByteArray> files = mingFiles();
    for (auto it = files.begin(); it != files.end(); ++it)
        folder.writeBytes(it.key(), it.value());
    ClassRoster roster{AppFolder(folder.path())};

    QVERIFY(!roster.rename(2, u"小明明"_s));
    QCOMPARE(names(roster).at(2), u"小明明"_s);
    QCOMPARE(folder.readBytes(u"txt/1/小明明3.txt"_s), files.value(u"txt/1/小明3.txt"_s));
    QVERIFY(!folder.exists(u"txt/1/小明3.txt"_s));
    QVERIFY(!roster.rename(2, u"小明"_s));

    // The numbered players keep their names and place.
    QVERIFY(roster.rename(0, u"小红"_s));
    QVERIFY(roster.remove(1, kNow));

    QVERIFY(!roster.remove(2, kNow));
    QCOMPARE(names(roster), (QStringList{u"1号选手"_s, u"2号选手"_s}));
    for (auto it = files.begin(); it != files.end(); ++it)
        QVERIFY2(!folder.exists(it.key()), qPrintable(it.key()));
    const QList<ArchivedChild> archived = roster.archived();
    QCOMPARE(archived.size(), 1);
    QCOMPARE(archived.first().player.name(), u"小明"_s);
    QCOMPARE(archived.first().removedAt, kNow);

    QVERIFY(!roster.bringBack(archived.first()));
    QCOMPARE(names(roster).last(), u"小明"_s);
    for (auto it = files.begin(); it != files.end(); ++it)
        QCOMPARE(folder.readBytes(it.key()), it.value());
    QVERIFY(roster.archived().isEmpty());
    QVERIFY(!folder.exists(u"archive/"_s + Player::fromText(u"小明")->storageKey() +
                           u"-20260314-160509"_s));
}

void tst_class_roster::aHandEditIsReadNotWrittenOver()
{
    SandboxFolder folder;
    folder.writeGbk(u"选手名单.txt"_s, u"\"2号选手\"\r\n\"1号选手\"\r\n"_s);
    ClassRoster roster{AppFolder(folder.path())};
    const QByteArray edited =
        "\"\xd0\xa1\xba\xec\"\r\n\"2\xba\xc5\xd1\xa1\xca\xd6\"\r\n"; // 小红, 2号选手
    folder.writeBytes(u"选手名单.txt"_s, edited);
    QVERIFY(roster.changedOnDisk());
    const std::optional<QString> refused = roster.add(u"小明"_s);
    QVERIFY(refused && refused->contains(u"重新读入"_s));
    QCOMPARE(folder.readBytes(u"选手名单.txt"_s), edited);
    QCOMPARE(names(roster), (QStringList{u"2号选手"_s, u"小红"_s}));
    QVERIFY(!roster.add(u"小明"_s));
    QCOMPARE(folder.readGbk(u"选手名单.txt"_s), u"\"小明\"\r\n\"小红\"\r\n\"2号选手\"\r\n"_s);
}

void tst_class_roster::skipsBadNamesOfAHandEditedFile()
{
    SandboxFolder folder;
    folder.writeGbk(
        u"选手名单.txt"_s,
        u"\"小明\"\r\n\"\"\r\n\"小明\"\r\n\"%1\"\r\n\"1号选手\"\r\n"_s.arg(QString(120, u'长')));
    ClassRoster roster{AppFolder(folder.path())};
    QCOMPARE(names(roster), (QStringList{u"1号选手"_s, u"小明"_s}));
    QCOMPARE(roster.skipped().size(), 3);
}

void tst_class_roster::removeIsAllOrNothingOnAFullDisk()
{
    YD_SKIP_WITHOUT_SYSTEM_FAULTS();
    SandboxFolder folder;
    folder.writeGbk(u"选手名单.txt"_s, u"\"小明\"\r\n\"2号选手\"\r\n\"1号选手\"\r\n"_s);
    const QMap<QString, QByteArray> files = mingFiles();
    for (auto it = files.begin(); it != files.end(); ++it)
        folder.writeBytes(it.key(), it.value());
    const QByteArray rosterBefore = folder.readBytes(u"选手名单.txt"_s);
    ClassRoster roster{AppFolder(folder.path())};
    {
        const FileSizeLimit full(0);
        QVERIFY(full.active());
        QVERIFY(roster.remove(2, kNow));
        QVERIFY(roster.rename(2, u"小明明"_s));
    }
    QCOMPARE(folder.readBytes(u"选手名单.txt"_s), rosterBefore);
    for (auto it = files.begin(); it != files.end(); ++it)
        QCOMPARE(folder.readBytes(it.key()), it.value());
    QVERIFY(roster.archived().isEmpty());
    QCOMPARE(names(roster).last(), u"小明"_s);
}

void tst_class_roster::aRestoredChildJoinsTheRoster()
{
    // A child named so that the status files' names end in digits, beside 小明.
    SandboxFolder from;
    from.writeGbk(u"选手名单.txt"_s, u"\"孩子1\"\r\n\"小明\"\r\n\"1号选手\"\r\n"_s);
    const QMap<QString, QByteArray> files = mingFiles();
    for (auto it = files.begin(); it != files.end(); ++it)
        from.writeBytes(it.key(), it.value());
    from.writeBytes(u"txt/2/孩子110.txt"_s, " 0 \r\n");
    const QString zip = from.sandboxPath() + u"/class.zip"_s;
    QVERIFY(backup::writeBackup(AppFolder(from.path()),
                                backup::playerFiles(AppFolder(from.path()), u"小明"_s) +
                                    backup::playerFiles(AppFolder(from.path()), u"孩子1"_s),
                                zip)
                .written);

    SandboxFolder to;
    to.writeGbk(u"选手名单.txt"_s, u"\"2号选手\"\r\n\"1号选手\"\r\n"_s);
    const backup::RestoreResult restored = backup::restoreBackup(zip, AppFolder(to.path()));
    QVERIFY2(restored.ok(), qPrintable(restored.reason));
    QCOMPARE(restored.namesAdded, (QStringList{u"小明"_s, u"孩子1"_s}));
    QCOMPARE(to.readGbk(u"选手名单.txt"_s),
             u"\"孩子1\"\r\n\"小明\"\r\n\"2号选手\"\r\n\"1号选手\"\r\n"_s);
    // Avatars are not part of a backup.
    for (auto it = files.begin(); it != files.end(); ++it) {
        if (!it.key().startsWith(u"image/"_s))
            QCOMPARE(to.readBytes(it.key()), it.value());
    }

    // Restored again: nothing more to add.
    QVERIFY(backup::restoreBackup(zip, AppFolder(to.path())).namesAdded.isEmpty());
}

QTEST_GUILESS_MAIN(tst_class_roster)
#include "tst_class_roster.moc"

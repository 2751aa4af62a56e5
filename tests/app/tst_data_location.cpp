// Where the children's files live: an application folder used in place, or a per-user data folder
// made from the template installed with the program, which it never overwrites.
#include "core/app/data_location.h"
#include "support/system_faults.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

using namespace yd;
using namespace yd::test;
using namespace Qt::StringLiterals;

namespace {

const QString kVolume1 = u"txt/韵对晨读上卷.txt"_s;
const QString kVolume2 = u"txt/韵对晨读下卷.txt"_s;
const QString kDaily = u"txt/d.txt"_s;
const QString kStatus = u"txt/1/1号选手3.txt"_s;
const QString kRoster = u"选手名单.txt"_s;
const QString kAvatar = u"image/2号选手.jpg"_s;
const QString kGuide = u"pages/guide.html"_s;

void writeFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
        qFatal("cannot write fixture %s", qPrintable(path));
}

QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Every file under a folder, relative, hidden ones too.
QStringList filesUnder(const QString& folder)
{
    QStringList files;
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        files.append(QDir(folder).relativeFilePath(it.next()));
    files.sort();
    return files;
}

// A program installed under a prefix, with its template, and the user's data folder.
struct Installation
{
    QTemporaryDir dir;
    QString programDir = dir.filePath(u"prefix/bin"_s);
    QString templateFolder = installedTemplate(programDir);
    QString dataFolder = dir.filePath(u"home/数据"_s);

    Installation()
    {
        QDir().mkpath(programDir);
        const QStringList files = {kVolume1,
                                   kVolume2,
                                   kDaily,
                                   kStatus,
                                   u"txt/2/2号选手10.txt"_s,
                                   kRoster,
                                   u"image/1号选手.jpg"_s,
                                   kAvatar,
                                   kGuide,
                                   u"pages/about.html"_s};
        for (const QString& name : files)
            put(name, "template's " + name.toUtf8() + "\r\n");
        // The data tool's bookkeeping and the narration stay in the template.
        put(u"txt/.imported"_s, "1 abc\n");
        put(u"mp3/1/3/7.mp3"_s, "ID3 narration");
        put(u"mp3/1/pinyin.txt"_s, "tian1 dui4 di4");
    }

    void put(const QString& name, const QByteArray& bytes) const
    {
        writeFile(QDir(templateFolder).filePath(name), bytes);
    }
    QString inTemplate(const QString& name) const { return QDir(templateFolder).filePath(name); }
    QString inData(const QString& name) const { return QDir(dataFolder).filePath(name); }
    DataLocation location() const { return locateData(programDir, dataFolder); }
};

} // namespace

class TestDataLocation : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY(honourFilePermissions()); }

    void templateLiesBesideTheProgramsFolder()
    {
        // As the install rules lay it out: bin/ and share/yunduichendu/ under one prefix.
        QCOMPARE(installedTemplate(u"/usr/bin"_s), u"/usr/share/yunduichendu"_s);
        QCOMPARE(installedTemplate(u"/opt/韵对/bin/"_s), u"/opt/韵对/share/yunduichendu"_s);
    }

    void choosesTheFolder_data()
    {
        QTest::addColumn<QString>("beside"); // what the program's folder holds
        QTest::addColumn<bool>("portable");
        QTest::addColumn<bool>("ownNarration"); // the data folder holds a narration library
        QTest::newRow("application folder beside the program") << u"txt"_s << true << false;
        QTest::newRow("installed program") << QString() << false << false;
        QTest::newRow("read-only application folder") << u"read-only txt"_s << false << false;
        QTest::newRow("data folder with its own narration") << QString() << false << true;
    }
    void choosesTheFolder()
    {
        QFETCH(QString, beside);
        QFETCH(bool, portable);
        QFETCH(bool, ownNarration);
        if (beside.startsWith(u"read-only"))
            YD_SKIP_WITHOUT_SYSTEM_FAULTS();
        Installation installed;
        if (!beside.isEmpty()) {
            writeFile(installed.programDir + u"/txt/init.txt"_s, "\"1\",\"1\",0\r\n");
            if (beside.startsWith(u"read-only"))
                QVERIFY(setReadOnly(installed.programDir + u"/txt"_s, true));
        }
        if (ownNarration)
            writeFile(installed.inData(u"mp3/1/3/7.mp3"_s), "ID3 own");

        const QStringList besideBefore = filesUnder(installed.programDir);
        const DataLocation location = installed.location();
        if (beside.startsWith(u"read-only"))
            QVERIFY(setReadOnly(installed.programDir + u"/txt"_s, false));
        // Finding out whether the folder can be written leaves nothing behind.
        QCOMPARE(filesUnder(installed.programDir), besideBefore);
        if (portable) {
            QCOMPARE(location.kind, DataLocation::Kind::Portable);
            QCOMPARE(location.folder.root(), installed.programDir);
            QCOMPARE(location.folder.narrationRoot(), installed.programDir);
            return;
        }
        QCOMPARE(location.kind, DataLocation::Kind::PerUser);
        QCOMPARE(location.folder.root(), installed.dataFolder);
        // A copy that cannot be written beside itself starts the user's folder from its own.
        const QString templateFolder =
            beside.isEmpty() ? installed.templateFolder : installed.programDir;
        QCOMPARE(location.templateFolder, templateFolder);
        const QString narration = ownNarration ? installed.dataFolder : templateFolder;
        QCOMPARE(location.folder.narrationFile(Volume::Upper, 3, 7),
                 narration + u"/mp3/1/3/7.mp3"_s);
    }

    void firstStartSeedsTheDataFolder()
    {
        Installation installed;
        const DataLocation location = installed.location();
        const SeedResult seeded = seedDataFolder(location);
        QVERIFY(seeded.ok());
        QVERIFY(seedProblemLines(seeded, location).isEmpty());
        QVERIFY(seedNotice(seeded).isEmpty());

        // The children's and the program's files, byte for byte; neither the narration nor the
        // data tool's bookkeeping.
        QStringList expected = filesUnder(installed.templateFolder);
        expected.removeIf([](const QString& name) {
            return name.startsWith(u"mp3/") || name == u"txt/.imported";
        });
        QCOMPARE(filesUnder(installed.dataFolder), expected);
        QCOMPARE(seeded.written.size(), expected.size());
        for (const QString& name : expected)
            QCOMPARE(readFile(installed.inData(name)), readFile(installed.inTemplate(name)));
        for (const QString& folder : AppFolder::dataFolderNames())
            QVERIFY2(QFileInfo(installed.inData(folder)).isDir(), qPrintable(folder));
        QVERIFY(!QFileInfo::exists(installed.inData(u"mp3"_s)));

        // A second start finds nothing to do.
        QCOMPARE(seedDataFolder(location).written, QStringList());
    }

    void seedNeverReplacesTheChildrensFiles_data()
    {
        QTest::addColumn<bool>("ownNarration");
        QTest::newRow("narration from the template") << false;
        QTest::newRow("narration of its own") << true;
    }
    void seedNeverReplacesTheChildrensFiles()
    {
        QFETCH(bool, ownNarration);
        Installation installed;
        QVERIFY(seedDataFolder(installed.location()).ok());
        const QStringList childrens = {kStatus, kRoster, kAvatar, kDaily};
        for (const QString& name : childrens)
            writeFile(installed.inData(name), "the child's own " + name.toUtf8());
        writeFile(installed.inData(u"txt/init.txt"_s), "\"2\",\"2\",1\r\n");
        if (ownNarration)
            writeFile(installed.inData(u"mp3/1/3/7.mp3"_s), "ID3 own");
        // The program is updated: every file of the template changes.
        const QStringList updated = filesUnder(installed.templateFolder);
        for (const QString& name : updated)
            installed.put(name, "updated " + name.toUtf8());

        const SeedResult seeded = seedDataFolder(installed.location());
        QVERIFY(seeded.ok());
        for (const QString& name : childrens)
            QCOMPARE(readFile(installed.inData(name)), "the child's own " + name.toUtf8());
        QCOMPARE(readFile(installed.inData(u"txt/init.txt"_s)), "\"2\",\"2\",1\r\n");
        // The text belongs with the narration it is played with.
        const QByteArray volume = readFile(installed.inData(kVolume1));
        if (ownNarration) {
            QCOMPARE(seeded.written, QStringList());
            QCOMPARE(volume, "template's " + kVolume1.toUtf8() + "\r\n");
        } else {
            QCOMPARE(seeded.written,
                     QStringList({u"pages/about.html"_s, kGuide, kVolume1, kVolume2}));
            QCOMPARE(volume, "updated " + kVolume1.toUtf8());
        }
    }

    // A link in the data folder, also one whose target is gone: a seed writing through it would
    // land wherever it points.
    void linkInTheDataFolderIsNotWrittenThrough_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("targetExists");
        QTest::newRow("status file to nowhere") << kStatus << false;
        QTest::newRow("volume text to another file") << kVolume1 << true;
        QTest::newRow("page to another file") << kGuide << true;
    }
    void linkInTheDataFolderIsNotWrittenThrough()
    {
        QFETCH(QString, name);
        QFETCH(bool, targetExists);
        Installation installed;
        const QString elsewhere = installed.dir.filePath(u"elsewhere.txt"_s);
        if (targetExists)
            writeFile(elsewhere, "someone else's file");
        QDir().mkpath(QFileInfo(installed.inData(name)).path());
        QVERIFY(QFile::link(elsewhere, installed.inData(name)));
        // An update of the program, which the volume texts and pages otherwise follow.
        installed.put(name, "updated");

        QVERIFY(seedDataFolder(installed.location()).ok());
        QCOMPARE(QFileInfo::exists(elsewhere), targetExists);
        if (targetExists)
            QCOMPARE(readFile(elsewhere), "someone else's file");
        QVERIFY(QFileInfo(installed.inData(name)).isSymLink());
    }

    void templateLackingFiles_data()
    {
        QTest::addColumn<QStringList>("removed");
        QTest::addColumn<QStringList>("reported");
        QTest::newRow("roster") << QStringList{kRoster} << QStringList{u"选手名单.txt"_s};
        QTest::newRow("volume and page")
            << QStringList{kVolume1, kGuide}
            << QStringList{u"txt\\韵对晨读上卷.txt"_s, u"pages\\guide.html"_s};
        QTest::newRow("whole template") << QStringList{QString()} << QStringList();
    }
    void templateLackingFiles()
    {
        QFETCH(QStringList, removed);
        QFETCH(QStringList, reported);
        Installation installed;
        for (const QString& name : removed) {
            if (name.isEmpty())
                QVERIFY(QDir(installed.templateFolder).removeRecursively());
            else
                QVERIFY(QFile::remove(installed.inTemplate(name)));
        }
        const DataLocation location = installed.location();
        const SeedResult seeded = seedDataFolder(location);
        QVERIFY(!seeded.ok());
        QVERIFY(seeded.lastWrite);
        QCOMPARE(seedNotice(seeded), u"安装不完整，缺少数据文件。"_s);
        const QStringList lines = seedProblemLines(seeded, location);
        const QString templateShown = QDir::toNativeSeparators(installed.templateFolder);
        if (reported.isEmpty()) {
            QVERIFY(seeded.templateMissing);
            QCOMPARE(lines.size(), 1);
            QVERIFY(lines.first().contains(templateShown + u" is not there"));
        } else {
            QCOMPARE(lines.size(), reported.size());
            for (qsizetype i = 0; i < reported.size(); ++i)
                QVERIFY2(lines.at(i).contains(templateShown + u" lacks " + reported.at(i)),
                         qPrintable(lines.at(i)));
            // Everything else still arrives.
            QCOMPARE(readFile(installed.inData(kStatus)), readFile(installed.inTemplate(kStatus)));
        }
        // The recordings can be saved whatever the template lacks.
        QVERIFY(QFileInfo(installed.inData(u"wav/2/2/6"_s)).isDir());
    }

    void readOnlyDataFolder()
    {
        YD_SKIP_WITHOUT_SYSTEM_FAULTS();
        Installation installed;
        writeFile(installed.inData(kStatus), "the child's progress");
        QVERIFY(setReadOnly(installed.dataFolder, true));
        const DataLocation location = installed.location();
        const SeedResult seeded = seedDataFolder(location);
        QVERIFY(setReadOnly(installed.dataFolder, false));

        QVERIFY(!seeded.lastWrite);
        QCOMPARE(seeded.lastWrite.error().kind, WriteError::Kind::Permission);
        QCOMPARE(seedNotice(seeded), u"没有写入权限，数据文件夹未能准备好。"_s);
        const QStringList lines = seedProblemLines(seeded, location);
        QCOMPARE(lines.size(), 1);
        QVERIFY2(lines.first().contains(QDir::toNativeSeparators(installed.dataFolder) +
                                        u" could not be completed"),
                 qPrintable(lines.first()));
        QCOMPARE(filesUnder(installed.dataFolder), QStringList{kStatus});
        QCOMPARE(readFile(installed.inData(kStatus)), "the child's progress");

        // Writable again, the next start completes it.
        QVERIFY(seedDataFolder(location).ok());
        QCOMPARE(readFile(installed.inData(kStatus)), "the child's progress");
        QCOMPARE(readFile(installed.inData(kRoster)), readFile(installed.inTemplate(kRoster)));
    }

    // A disk that fills up while the folder is seeded (a file-size limit in a child process
    // stands for it): whole files only, the child's file untouched, and the next start completes
    // the folder.
    void fullDiskDuringSeed_data()
    {
        QTest::addColumn<int>("limit");
        QTest::newRow("no room at all") << 0;
        QTest::newRow("room for a few files") << 60;
    }
    void fullDiskDuringSeed()
    {
        YD_SKIP_WITHOUT_SYSTEM_FAULTS();
        QFETCH(int, limit);
        Installation installed;
        // Larger than the limit: the seed runs out of room on its way through the files.
        installed.put(kAvatar, QByteArray(4096, 'j'));
        writeFile(installed.inData(kStatus), "the child's progress");

        QProcess seeder;
        seeder.start(QStringLiteral(YD_DATA_SEEDER),
                     {QString::number(limit), installed.programDir, installed.dataFolder});
        QVERIFY(seeder.waitForFinished(30000));
        QCOMPARE(seeder.exitCode(), 0);
        const QByteArray output = seeder.readAllStandardOutput().trimmed();
        QVERIFY2(output.startsWith("failed disk-full "), output.constData());
        QVERIFY2(seeder.readAllStandardError().contains("could not be completed"),
                 output.constData());

        QCOMPARE(readFile(installed.inData(kStatus)), "the child's progress");
        const QStringList present = filesUnder(installed.dataFolder);
        QVERIFY(!present.contains(kAvatar));
        for (const QString& name : present) {
            if (name == kStatus)
                continue;
            QVERIFY2(QFileInfo::exists(installed.inTemplate(name)), qPrintable(name));
            QCOMPARE(readFile(installed.inData(name)), readFile(installed.inTemplate(name)));
        }

        const SeedResult completed = seedDataFolder(installed.location());
        QVERIFY(completed.ok());
        QVERIFY(completed.written.contains(kAvatar));
        QCOMPARE(readFile(installed.inData(kAvatar)), QByteArray(4096, 'j'));
        QCOMPARE(readFile(installed.inData(kStatus)), "the child's progress");
    }

    // A program without a console (Windows) leaves its start-up problems in the data folder. The
    // log keeps growing with each start that had one, but only to a bound: its oldest lines go,
    // never a line cut in half.
    void startupLogKeepsItsLatestLines()
    {
        QTemporaryDir dir;
        const AppFolder folder(dir.path());
        const QDateTime first(QDate(2026, 9, 1), QTime(7, 55, 3));
        QVERIFY(appendStartupLog(folder, {}, first));
        QVERIFY(!QFileInfo::exists(folder.startupLogFile()));

        QVERIFY(appendStartupLog(folder, {u"yunduichendu: 第一次"_s}, first));
        for (int day = 2; day <= 1000; ++day)
            QVERIFY(appendStartupLog(folder,
                                     {u"yunduichendu: the data folder could not be completed"_s},
                                     first.addDays(day)));
        const QDateTime last = first.addDays(1001);
        QVERIFY(appendStartupLog(folder, {u"yunduichendu: 最后一次"_s, u"second line"_s}, last));

        QFile file(folder.startupLogFile());
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        QVERIFY(bytes.size() <= 64 * 1024);
        QVERIFY(bytes.startsWith("\xEF\xBB\xBF"
                                 "2"));
        QVERIFY(bytes.endsWith(u"2029-05-29 07:55:03 yunduichendu: 最后一次\r\n"
                               "2029-05-29 07:55:03 second line\r\n"_s.toUtf8()));
        QVERIFY(!bytes.contains(u"第一次"_s.toUtf8()));
        const QList<QByteArray> lines = bytes.mid(3).split('\n');
        QVERIFY(lines.size() > 100);
        for (const QByteArray& line : lines.first(lines.size() - 1))
            QVERIFY2(line.startsWith("20") && line.endsWith('\r'), line.constData());
    }

    void userNameFromTheEnvironment_data()
    {
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("logname");
        QTest::addColumn<QString>("username");
        QTest::addColumn<QString>("expected");
        QTest::newRow("USER") << u"alice"_s << u"bob"_s << QString() << u"alice"_s;
        QTest::newRow("Windows: USERNAME only") << QString() << QString() << u"小明"_s << u"小明"_s;
        QTest::newRow("none") << QString() << QString() << QString() << QString();
    }
    void userNameFromTheEnvironment()
    {
        QFETCH(QString, user);
        QFETCH(QString, logname);
        QFETCH(QString, username);
        QFETCH(QString, expected);
        const QByteArray saved[] = {qgetenv("USER"), qgetenv("LOGNAME"), qgetenv("USERNAME")};
        const char* names[] = {"USER", "LOGNAME", "USERNAME"};
        const QString values[] = {user, logname, username};
        for (int i = 0; i < 3; ++i)
            qputenv(names[i], values[i].toUtf8());
        const QString found = currentUserName();
        for (int i = 0; i < 3; ++i)
            qputenv(names[i], saved[i]);
        QCOMPARE(found, expected);
    }

    void oneKeyPerUser()
    {
        const QRegularExpression safe(u"^yunduichendu-[0-9a-f]{16}$"_s);
        const QString alice = singleInstanceKey(u"alice"_s, u"/home/alice/data"_s);
        QVERIFY(safe.match(alice).hasMatch());
        // The name decides, wherever the data are; another user never sees this copy.
        QCOMPARE(singleInstanceKey(u"alice"_s, u"/elsewhere"_s), alice);
        QVERIFY(singleInstanceKey(u"bob"_s, u"/home/alice/data"_s) != alice);
        // A Windows name with a blank and Chinese characters makes a key like any other.
        QVERIFY(safe.match(singleInstanceKey(u"王 老师"_s, QString())).hasMatch());
        // Without a name, the per-user folder tells users apart.
        const QString noName = singleInstanceKey(QString(), u"/home/alice/data"_s);
        QVERIFY(safe.match(noName).hasMatch());
        QVERIFY(noName != singleInstanceKey(QString(), u"/home/bob/data"_s));
        QVERIFY(noName != alice);
    }

    void rosterFallbackIsNeverTheRosterRead()
    {
        setProgramNames();
        QVERIFY(rosterFallbackFile() != AppFolder(perUserDataFolder()).rosterFile());
        QVERIFY(rosterFallbackFile().endsWith(AppFolder::rosterName()));
    }
};

QTEST_GUILESS_MAIN(TestDataLocation)
#include "tst_data_location.moc"

#include "core/backup/backup.h"
#include "support/sandbox_folder.h"
#include "support/zip_builder.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtEndian>
#include <QtTest>

#include <array>

using namespace yd;
using namespace yd::backup;
using yd::test::buildZip;
using yd::test::SandboxFolder;
using yd::test::ZipEntry;

Q_DECLARE_METATYPE(yd::backup::Refusal)

namespace {

QByteArray randomBytes(qsizetype size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    for (char& b : bytes)
        b = char(QRandomGenerator::global()->bounded(256));
    return bytes;
}

void writeFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    QVERIFY2(file.open(QIODevice::WriteOnly), qPrintable(path));
    QCOMPARE(file.write(bytes), bytes.size());
}

QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Every file and folder under a folder, hidden ones too, with a hash of each file's bytes.
QMap<QString, QByteArray> snapshot(const QString& folder)
{
    QMap<QString, QByteArray> entries;
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QFileInfo info = it.fileInfo();
        entries.insert(QDir(folder).relativeFilePath(path),
                       info.isFile() && !info.isSymLink()
                           ? QCryptographicHash::hash(readFile(path), QCryptographicHash::Sha1)
                           : QByteArray(info.isSymLink() ? "link" : "folder"));
    }
    return entries;
}

// Files only, relative, sorted.
QStringList filesUnder(const QString& folder)
{
    QStringList files;
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        files.append(QDir(folder).relativeFilePath(it.next()));
    files.sort();
    return files;
}

// Where an archive naming an absolute path would put its file.
QString escapeProbe()
{
    return QDir::tempPath() + QStringLiteral("/yd-restore-escape-probe.txt");
}

// 小明's takes, filed under the key of that name: the readable name and the first 12 hex digits
// of the SHA-256 of its UTF-8 bytes.
const QString kMingTake = QStringLiteral("wav/1/小明-df3ea25a4369/3/12.wav");
const QString kMingPractice =
    QStringLiteral("wav/2/小明-df3ea25a4369/practice/4/1-20261213-160509.wav");

// 小红, taken off the roster: her files wait in the archive, laid out as in the folder itself.
QString hongArchive()
{
    return AppFolder::archivedChildFolderName(*Player::fromText(u"小红"),
                                              QDateTime(QDate(2026, 12, 1), QTime(8, 0)));
}
QStringList hongArchivedFiles()
{
    const QString hong = Player::fromText(u"小红")->storageKey();
    return {hongArchive() + QStringLiteral("/name.txt"),
            hongArchive() + QStringLiteral("/txt/1/小红2.txt"),
            hongArchive() + QStringLiteral("/txt/journal/小红.csv"),
            hongArchive() + QStringLiteral("/wav/1/%1/2/7.wav").arg(hong)};
}

// The children's work in an application folder, beside files a backup must leave out.
struct ChildWork
{
    SandboxFolder app;
    QString outside; // a file beside the application folder

    ChildWork()
    {
        app.writeGbk(QStringLiteral("\\选手名单.txt"),
                     QStringLiteral("\"2号选手\"\r\n\"1号选手\"\r\n"));
        app.writeBytes(QStringLiteral("\\txt\\init.txt"), "\"2\",\"1\",3\r\n");
        for (const char* player : {"1号选手", "2号选手"}) {
            for (const char* file : {"1", "7", "10"}) {
                for (const char* volume : {"1", "2"}) {
                    app.writeBytes(QStringLiteral("\\txt\\%1\\%2%3.txt")
                                       .arg(QLatin1String(volume), QString::fromUtf8(player),
                                            QLatin1String(file)),
                                   randomBytes(90));
                }
            }
        }
        // Their histories, and what lies beside them but is no child's: a lock left by an
        // append and a stray note.
        app.writeBytes(QStringLiteral("\\txt\\journal\\1号选手.csv"), randomBytes(300));
        app.writeBytes(QStringLiteral("\\txt\\journal\\2号选手.csv"), randomBytes(200));
        app.writeBytes(QStringLiteral("\\txt\\journal\\2号选手.csv.lock"), "1234");
        app.writeBytes(QStringLiteral("\\txt\\journal\\notes.txt"), "notes");
        app.writeBytes(QStringLiteral("\\wav\\1\\1\\3\\4.wav"), randomBytes(5000));
        app.writeBytes(QStringLiteral("\\wav\\1\\2\\6\\1.wav"), randomBytes(700));
        // Guided practice keeps dated attempts beside the takes; a stray file there is not one.
        app.writeBytes(QStringLiteral("\\wav\\1\\2\\practice\\12\\3-20261213-160509.wav"),
                       randomBytes(900));
        app.writeBytes(QStringLiteral("\\wav\\1\\2\\practice\\12\\notes.wav"), "notes");
        // Several streaming pieces, and not a whole number of them.
        app.writeBytes(QStringLiteral("\\wav\\2\\2\\1\\45.wav"), randomBytes(1'000'003));
        // A third child: its status file by name, its takes under its own key.
        app.writeBytes(QStringLiteral("\\txt\\1\\小明3.txt"), randomBytes(90));
        app.writeBytes(kMingTake, randomBytes(800));
        app.writeBytes(kMingPractice, randomBytes(600));
        for (const QString& file : hongArchivedFiles())
            app.writeBytes(file, randomBytes(120));
        app.writeBytes(hongArchive() + QStringLiteral("/notes.txt"), "notes");
        app.writeBytes(QStringLiteral("archive/notes/txt/1/小红2.txt"), "not an archive folder");
        // Not the children's: the program's own files and strays.
        app.writeBytes(QStringLiteral("\\txt\\韵对晨读上卷.txt"), "volume");
        app.writeBytes(QStringLiteral("\\mp3\\1\\1\\1.mp3"), "narration");
        app.writeBytes(QStringLiteral("\\pages\\guide.html"), "<html></html>");
        app.writeBytes(QStringLiteral("\\wav\\1\\1\\3\\notes.txt"), "notes");
        app.writeBytes(QStringLiteral("\\yunduichendu"), "program");
        outside = app.sandboxPath() + QStringLiteral("/outside.wav");
        writeFile(outside, "not a child's recording");
        QFile::link(outside, app.file(QStringLiteral("\\wav\\2\\1\\1\\9.wav")));
    }
};

// The files kept under a player's name: its status files and its journal.
QStringList filesByName(const QString& player)
{
    QStringList files{QStringLiteral("txt/journal/") + player + QStringLiteral(".csv")};
    for (const char* volume : {"1", "2"}) {
        for (const char* group : {"1", "10", "7"})
            files.append(QStringLiteral("txt/%1/%2%3.txt")
                             .arg(QLatin1String(volume), player, QLatin1String(group)));
    }
    return files;
}

} // namespace

class TestBackup : public QObject
{
    Q_OBJECT

private slots:
    void backupThenRestoreGivesTheSameFiles_data();
    void backupThenRestoreGivesTheSameFiles();
    void hostileArchivesAreRefused_data();
    void hostileArchivesAreRefused();
    void differingFilesNeedForceAndAreKept();
    void aLinkInsideTheTargetIsNotFollowed();
    void dataToolCommands();
};

void TestBackup::backupThenRestoreGivesTheSameFiles_data()
{
    QTest::addColumn<QString>("player"); // null: every child
    QTest::addColumn<QStringList>("expected");

    QStringList all =
        filesByName(QStringLiteral("1号选手")) + filesByName(QStringLiteral("2号选手"));
    all << QStringLiteral("选手名单.txt") << QStringLiteral("txt/init.txt")
        << QStringLiteral("wav/1/1/3/4.wav") << QStringLiteral("wav/1/2/6/1.wav")
        << QStringLiteral("wav/1/2/practice/12/3-20261213-160509.wav")
        << QStringLiteral("wav/2/2/1/45.wav") << QStringLiteral("txt/1/小明3.txt") << kMingTake
        << kMingPractice << hongArchivedFiles();
    all.sort();
    QTest::newRow("every child") << QString() << all;

    QStringList second = filesByName(QStringLiteral("2号选手"));
    second << QStringLiteral("wav/1/2/6/1.wav")
           << QStringLiteral("wav/1/2/practice/12/3-20261213-160509.wav")
           << QStringLiteral("wav/2/2/1/45.wav");
    second.sort();
    QTest::newRow("2号选手") << QStringLiteral("2号选手") << second;

    QStringList first = filesByName(QStringLiteral("1号选手"));
    first << QStringLiteral("wav/1/1/3/4.wav");
    first.sort();
    QTest::newRow("1号选手, padded") << QStringLiteral("1号选手     ") << first;

    QStringList ming{QStringLiteral("txt/1/小明3.txt"), kMingTake, kMingPractice};
    ming.sort();
    QTest::newRow("a third child") << QStringLiteral("小明") << ming;
}

void TestBackup::backupThenRestoreGivesTheSameFiles()
{
    QFETCH(QString, player);
    QFETCH(QStringList, expected);
    ChildWork work;
    const QStringList files = player.isNull() ? allChildFiles(AppFolder(work.app.path()))
                                              : playerFiles(AppFolder(work.app.path()), player);
    QCOMPARE(files, expected);

    QTemporaryDir elsewhere;
    const QString zip = elsewhere.filePath(QStringLiteral("备份.zip"));
    const BackupResult packed = writeBackup(AppFolder(work.app.path()), files, zip);
    QVERIFY2(packed.written, qPrintable(failureReason(packed.written)));
    QCOMPARE(packed.files, expected.size());
    // Names carry the UTF-8 flag, so other zip tools show the Chinese names as they are.
    const QByteArray bytes = readFile(zip);
    const qsizetype name = bytes.indexOf("\x50\x4b\x01\x02") + 46;
    QVERIFY(name > 46);
    QVERIFY(qFromLittleEndian<quint16>(bytes.constData() + name - 38) & 0x0800);

    const QString target = elsewhere.filePath(QStringLiteral("新电脑/韵对晨读"));
    const RestoreResult restored = restoreBackup(zip, AppFolder(target));
    QVERIFY2(restored.ok(), qPrintable(restored.reason));
    QCOMPARE(filesUnder(target), expected);
    for (const QString& file : expected)
        QVERIFY2(readFile(target + u'/' + file) == readFile(work.app.path() + u'/' + file),
                 qPrintable(file));
    QCOMPARE(restored.restored.size(), expected.size());
}

void TestBackup::hostileArchivesAreRefused_data()
{
    QTest::addColumn<QByteArray>("archive");
    QTest::addColumn<Refusal>("refusal");

    // Every row changes one thing in this plain, acceptable archive.
    const ZipEntry plain{"txt/1/1号选手1.txt", "2\r\n0\r\n"};
    const QByteArray good = buildZip({plain});
    QTest::newRow("control: a plain status file") << good << Refusal::None;

    const auto named = [&plain](const QByteArray& name) {
        ZipEntry e = plain;
        e.name = name;
        return buildZip({e});
    };
    QTest::newRow("path traversal") << named("../escape.txt") << Refusal::UnsafeName;
    QTest::newRow("traversal inside a path")
        << named("txt/../../escape.txt") << Refusal::UnsafeName;
    QTest::newRow("absolute path") << named(escapeProbe().toUtf8()) << Refusal::UnsafeName;
    QTest::newRow("drive letter") << named("C:/escape.txt") << Refusal::UnsafeName;
    QTest::newRow("backslashes") << named("..\\escape.txt") << Refusal::UnsafeName;
    QTest::newRow("device name") << named("txt/1/CON.txt") << Refusal::UnsafeName;
    QTest::newRow("empty folder name") << named("txt//1号选手1.txt") << Refusal::UnsafeName;
    QTest::newRow("not a child's file") << named("yunduichendu") << Refusal::NotChildFile;
    QTest::newRow("a page the program shows") << named("pages/guide.html") << Refusal::NotChildFile;
    QTest::newRow("a journal's lock")
        << named("txt/journal/1号选手.csv.lock") << Refusal::NotChildFile;
    QTest::newRow("a journal below its folder")
        << named("txt/journal/old/1号选手.csv") << Refusal::NotChildFile;

    ZipEntry link = plain;
    link.name = "txt/init.txt";
    link.data = "../../../../../../etc/passwd";
    link.attributes = 0120777u << 16;
    QTest::newRow("symbolic link") << buildZip({link}) << Refusal::Link;
    ZipEntry reparse = plain;
    reparse.system = 0; // MS-DOS attributes only
    reparse.attributes = 0x400;
    QTest::newRow("Windows reparse point") << buildZip({reparse}) << Refusal::Link;
    ZipEntry fifo = plain;
    fifo.attributes = 0010644u << 16;
    QTest::newRow("named pipe") << buildZip({fifo}) << Refusal::NotAFile;

    // Says 2 GB; holds a few compressed bytes.
    ZipEntry huge{"wav/1/1/1/1.wav", QByteArray(4096, '\0')};
    huge.deflate = true;
    huge.declaredSize = 2LL * 1024 * 1024 * 1024;
    QTest::newRow("a 2 GB entry declared") << buildZip({huge}) << Refusal::TooLarge;

    QList<ZipEntry> many;
    for (int i = 0; i <= kMaxEntries; ++i)
        many.append({"txt/1/" + QByteArray::number(i) + ".txt", "0"});
    QTest::newRow("too many entries") << buildZip(many) << Refusal::TooMany;

    QTest::newRow("duplicate names") << buildZip({plain, plain}) << Refusal::Duplicate;
    QTest::newRow("names differing only in case, one file on Windows")
        << buildZip({{"txt/1/Tom1.txt", "0"}, {"txt/1/TOM1.txt", "1"}}) << Refusal::Duplicate;

    ZipEntry encrypted = plain;
    encrypted.flags |= 0x0001;
    QTest::newRow("encrypted") << buildZip({encrypted}) << Refusal::Unsupported;

    QTest::newRow("truncated zip") << good.left(good.size() * 3 / 5) << Refusal::Unreadable;
    QByteArray corrupt = good;
    corrupt[30 + plain.name.size()] = 'X'; // the first byte of the entry's data
    QTest::newRow("corrupt data") << corrupt << Refusal::Damaged;
    QTest::newRow("not a zip at all") << QByteArray("\"1\",\"1\",0\r\n") << Refusal::Unreadable;
}

void TestBackup::hostileArchivesAreRefused()
{
    QFETCH(QByteArray, archive);
    QFETCH(Refusal, refusal);
    SandboxFolder target;
    target.writeBytes(QStringLiteral("\\txt\\init.txt"), "\"1\",\"1\",0\r\n");
    QTemporaryDir elsewhere;
    const QString zip = elsewhere.filePath(QStringLiteral("来历不明.zip"));
    writeFile(zip, archive);
    const QMap<QString, QByteArray> before = snapshot(target.sandboxPath());

    const RestoreResult result = restoreBackup(zip, AppFolder(target.path()), {true, {}});

    QCOMPARE(result.refusal, refusal);
    QMap<QString, QByteArray> after = snapshot(target.sandboxPath());
    if (refusal == Refusal::None) {
        // The control row writes its one file and nothing else.
        QCOMPARE(target.readBytes(QStringLiteral("\\txt\\1\\1号选手1.txt")),
                 QByteArray("2\r\n0\r\n"));
        after.remove(QStringLiteral("韵对晨读/txt/1/1号选手1.txt"));
    } else {
        QVERIFY(!result.reason.isEmpty());
        QVERIFY(result.restored.isEmpty() && result.replaced.isEmpty());
    }
    QCOMPARE(after, before);
    QVERIFY(!QFileInfo::exists(escapeProbe()));
}

void TestBackup::differingFilesNeedForceAndAreKept()
{
    ChildWork work;
    QTemporaryDir elsewhere;
    const QString zip = elsewhere.filePath(QStringLiteral("all.zip"));
    QVERIFY(writeBackup(AppFolder(work.app.path()), allChildFiles(AppFolder(work.app.path())), zip)
                .written);

    SandboxFolder other;
    const QByteArray theirState = "\"1\",\"2\",1\r\n";
    other.writeBytes(QStringLiteral("\\txt\\init.txt"), theirState);
    other.writeBytes(QStringLiteral("\\txt\\1\\1号选手1.txt"),
                     work.app.readBytes(QStringLiteral("\\txt\\1\\1号选手1.txt")));
    const QMap<QString, QByteArray> before = snapshot(other.sandboxPath());

    const RestoreResult refused = restoreBackup(zip, AppFolder(other.path()));
    QCOMPARE(refused.refusal, Refusal::Exists);
    QVERIFY(refused.reason.contains(QStringLiteral("txt/init.txt")));
    QVERIFY(!refused.reason.contains(QStringLiteral("1号选手1.txt")));
    QCOMPARE(snapshot(other.sandboxPath()), before);

    const QDateTime when(QDate(2026, 5, 4), QTime(7, 8, 9));
    const RestoreResult forced = restoreBackup(zip, AppFolder(other.path()), {true, when});
    QVERIFY2(forced.ok(), qPrintable(forced.reason));
    QCOMPARE(forced.replaced, QStringList{QStringLiteral("txt/init.txt")});
    QVERIFY(forced.unchanged.contains(QStringLiteral("txt/1/1号选手1.txt")));
    const QString kept = other.path() + QStringLiteral("/replaced-by-restore/2026-05-04_070809");
    QCOMPARE(forced.keptFolder, kept);
    QCOMPARE(filesUnder(kept), QStringList{QStringLiteral("txt/init.txt")});
    QCOMPARE(readFile(kept + QStringLiteral("/txt/init.txt")), theirState);
    for (const QString& file : allChildFiles(AppFolder(work.app.path())))
        QVERIFY2(readFile(other.path() + u'/' + file) == readFile(work.app.path() + u'/' + file),
                 qPrintable(file));

    // A second restore finds everything in place and keeps nothing.
    const RestoreResult again =
        restoreBackup(zip, AppFolder(other.path()), {true, when.addSecs(60)});
    QVERIFY(again.ok());
    QVERIFY(again.keptFolder.isEmpty());
    QVERIFY(again.restored.isEmpty() && again.replaced.isEmpty());
    QCOMPARE(QDir(other.path() + QStringLiteral("/replaced-by-restore"))
                 .entryList(QDir::Dirs | QDir::NoDotAndDotDot)
                 .size(),
             1);
}

void TestBackup::aLinkInsideTheTargetIsNotFollowed()
{
    ChildWork work;
    QTemporaryDir elsewhere;
    const QString zip = elsewhere.filePath(QStringLiteral("all.zip"));
    QVERIFY(writeBackup(AppFolder(work.app.path()), allChildFiles(AppFolder(work.app.path())), zip)
                .written);

    SandboxFolder other;
    const QString away = other.sandboxPath() + QStringLiteral("/away");
    QVERIFY(QDir().mkpath(away));
    QVERIFY(QDir(other.file(QStringLiteral("\\wav"))).removeRecursively());
    if (!QFile::link(away, other.file(QStringLiteral("\\wav"))))
        QSKIP("this file system has no symbolic links");

    const RestoreResult result = restoreBackup(zip, AppFolder(other.path()), {true, {}});
    QCOMPARE(result.refusal, Refusal::UnsafeTarget);
    QVERIFY(QDir(away).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot));
    QVERIFY(!QFileInfo::exists(other.file(QStringLiteral("\\txt\\init.txt"))));
}

void TestBackup::dataToolCommands()
{
    ChildWork work;
    QTemporaryDir elsewhere;
    const QString zip = elsewhere.filePath(QStringLiteral("二号.zip"));
    const QString target = elsewhere.filePath(QStringLiteral("恢复"));
    const auto run = [](const QStringList& arguments, QString* errors = nullptr) {
        QProcess tool;
        tool.start(QStringLiteral(YD_DATA_TOOL), arguments);
        tool.waitForFinished(60000);
        if (errors)
            *errors = QString::fromUtf8(tool.readAllStandardError());
        return tool.exitStatus() == QProcess::NormalExit ? tool.exitCode() : -1;
    };

    QCOMPARE(run({QStringLiteral("backup"), QStringLiteral("--app"), work.app.path(),
                  QStringLiteral("--player"), QStringLiteral("2号选手"), zip}),
             0);
    const QByteArray packed = readFile(zip);
    // An existing archive is never written over.
    QCOMPARE(run({QStringLiteral("backup"), QStringLiteral("--app"), work.app.path(), zip}), 1);
    QCOMPARE(readFile(zip), packed);
    // --force belongs to restore, --player to backup.
    QCOMPARE(run({QStringLiteral("backup"), QStringLiteral("--app"), work.app.path(),
                  QStringLiteral("--force"), zip}),
             2);

    QCOMPARE(run({QStringLiteral("restore"), QStringLiteral("--app"), target, zip}), 0);
    QStringList expected = filesByName(QStringLiteral("2号选手"));
    expected << QStringLiteral("wav/1/2/6/1.wav")
             << QStringLiteral("wav/1/2/practice/12/3-20261213-160509.wav")
             << QStringLiteral("wav/2/2/1/45.wav");
    expected.sort();
    QCOMPARE(filesUnder(target), expected);

    writeFile(target + QStringLiteral("/wav/1/2/6/1.wav"), "a new take");
    QString errors;
    QCOMPARE(run({QStringLiteral("restore"), QStringLiteral("--app"), target, zip}, &errors), 1);
    QVERIFY2(errors.contains(QStringLiteral("--force")), qPrintable(errors));
    QCOMPARE(readFile(target + QStringLiteral("/wav/1/2/6/1.wav")), QByteArray("a new take"));
    QCOMPARE(run({QStringLiteral("restore"), QStringLiteral("--app"), target,
                  QStringLiteral("--force"), zip}),
             0);
    QCOMPARE(readFile(target + QStringLiteral("/wav/1/2/6/1.wav")),
             work.app.readBytes(QStringLiteral("\\wav\\1\\2\\6\\1.wav")));
}

QTEST_GUILESS_MAIN(TestBackup)
#include "tst_backup.moc"

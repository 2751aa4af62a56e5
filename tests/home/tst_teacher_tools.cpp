// 备份… and 恢复… as a teacher meets them on the home window: presses at the buttons' places, the
// file dialog's suggestion, the confirmation that says what a restore changes before it does,
// and the children's files afterwards, byte for byte.
#include "core/app/session.h"
#include "core/backup/backup.h"
#include "core/common/units.h"
#include "gui/app/app_controller.h"
#include "gui/common/notice.h"
#include "gui/home/home_window.h"
#include "support/fake_capture_device.h"
#include "support/fake_file_chooser.h"
#include "support/fakes.h"
#include "support/recording_media_player.h"
#include "support/sandbox_folder.h"

#include <QDirIterator>
#include <QFrame>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace yd;
using namespace yd::test;
using namespace Qt::StringLiterals;

namespace {

// A status file of 45 codes, every one `code`.
QByteArray statusCodes(char code)
{
    QByteArray bytes;
    for (int i = 0; i < 45; ++i)
        bytes += QByteArray(1, code) + "\r\n";
    return bytes;
}

// Every file under the folder with its bytes, by its path relative to the folder.
QMap<QString, QByteArray> snapshot(const QString& root)
{
    QMap<QString, QByteArray> files;
    const QDir dir(root);
    QDirIterator it(root, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile file(it.next());
        if (file.open(QIODevice::ReadOnly))
            files.insert(dir.relativeFilePath(it.filePath()), file.readAll());
    }
    return files;
}

// The children's work of two weeks: what a backup must carry.
const QStringList kChildFiles{
    u"选手名单.txt"_s,
    u"txt/init.txt"_s,
    u"txt/1/1号选手1.txt"_s,
    u"txt/1/1号选手10.txt"_s,
    u"txt/2/2号选手3.txt"_s,
    u"txt/journal/1号选手.csv"_s,
    u"wav/1/1/1/3.wav"_s,
    u"wav/2/2/6/45.wav"_s,
    u"wav/1/1/practice/3/1-20241220-081500.wav"_s,
};

struct Fixture
{
    Fixture()
    {
        folder.writeGbk(u"\\选手名单.txt"_s, u"\"2号选手\"\r\n\"1号选手\"\r\n"_s);
        folder.writeBytes(u"\\txt\\d.txt"_s, "12-23-2024\r\n");
        app.setReportFolder(documents.path());
    }

    void seedChildren() const
    {
        folder.writeBytes(u"\\txt\\init.txt"_s, "\"2\",\"2\",2\r\n");
        folder.writeBytes(u"\\txt\\1\\1号选手1.txt"_s, statusCodes('0'));
        folder.writeBytes(u"\\txt\\1\\1号选手10.txt"_s, statusCodes('1'));
        folder.writeBytes(u"\\txt\\2\\2号选手3.txt"_s, statusCodes('2'));
        folder.writeBytes(u"\\txt\\journal\\1号选手.csv"_s, "2024-12-20T08:15:00,mark,1,1,3,0\n");
        folder.writeBytes(u"\\wav\\1\\1\\1\\3.wav"_s,
                          QByteArray("RIFF take one ") + QByteArray(900, 'a'));
        folder.writeBytes(u"\\wav\\2\\2\\6\\45.wav"_s,
                          QByteArray("RIFF take two ") + QByteArray(700, 'b'));
        folder.writeBytes(u"\\wav\\1\\1\\practice\\3\\1-20241220-081500.wav"_s, "RIFF try");
    }

    form0* start()
    {
        app.start();
        form0* home = app.homeWindow();
        if (!QTest::qWaitForWindowExposed(home))
            qFatal("the home window never showed");
        return home;
    }
    template <typename T> T* control(const QString& name) const
    {
        T* w = app.homeWindow()->findChild<T*>(name);
        if (!w)
            qFatal("no control %s", qPrintable(name));
        return w;
    }
    void press(const QString& name) const
    {
        auto* b = control<QPushButton>(name);
        QVERIFY2(b->isVisible() && b->isEnabled(), qPrintable(name));
        // At the button's place in the window: whatever lies there takes the click.
        form0* home = app.homeWindow();
        const QPoint at = b->mapTo(home, b->rect().center());
        QWidget* hit = home->childAt(at);
        QVERIFY2(hit == b || b->isAncestorOf(hit), qPrintable(name + u" is covered"_s));
        QTest::mouseClick(hit, Qt::LeftButton, {}, hit->mapFrom(home, at));
    }
    QString notice() const { return Notice::of(app.homeWindow())->text(); }

    SandboxFolder folder;
    QTemporaryDir homeDir;
    QTemporaryDir documents;
    FakeClock clock;
    RecordingPageLauncher launcher;
    MemorySettingsStore settings;
    RecordingMediaPlayer player;
    FakeCaptureDevice capture;
    FakeFileChooser files;
    Session session{
        {yd::AppFolder(folder.path()), homeDir.filePath(u"选手名单.txt"_s)}, clock, launcher};
    AppController app{session,
                      {clock, launcher, settings, player, capture, nullptr, nullptr, &files}};
};

} // namespace

class TestTeacherTools : public QObject
{
    Q_OBJECT

private slots:
    // A backup made from the home window and restored, from the home window too, into a second
    // folder: every file of the children's work arrives as it was.
    void backupRestoresIntoASecondFolder()
    {
        QTemporaryDir documents;
        const QString archive = documents.filePath(u"韵对晨读备份 2024-12-23.zip"_s);
        QMap<QString, QByteArray> made;
        {
            Fixture source;
            source.seedChildren();
            source.app.setReportFolder(documents.path());
            source.start();
            source.files.answer = archive;
            source.press(u"cmdBackup"_s);
            // Dated, in the Documents folder.
            QCOMPARE(source.files.suggestions, QStringList{archive});
            QVERIFY2(QFileInfo::exists(archive), qPrintable(source.notice()));
            QVERIFY2(source.notice().contains(u"已备份 9 个文件"_s), qPrintable(source.notice()));
            made = snapshot(source.folder.path());
        }
        Fixture target;
        target.app.setReportFolder(documents.path());
        target.start();
        target.files.answer = archive;
        target.press(u"cmdRestore"_s);
        QCOMPARE(target.files.suggestions, QStringList{documents.path()});
        QVERIFY(target.control<QFrame>(u"frmRestore"_s)->isVisible());
        target.press(u"cmdRestoreNow"_s);
        QVERIFY(!target.control<QFrame>(u"frmRestore"_s)->isVisible());
        const QMap<QString, QByteArray> arrived = snapshot(target.folder.path());
        for (const QString& file : kChildFiles) {
            QVERIFY2(arrived.contains(file), qPrintable(file));
            QVERIFY2(arrived.value(file) == made.value(file), qPrintable(file));
        }
        // The window shows what came back: the state file chose 2号选手, 下卷, 等待朗读.
        const auto current = [&target](const char* list) {
            const QListWidgetItem* item =
                target.control<QListWidget>(QString::fromLatin1(list))->currentItem();
            return item ? item->text() : QString();
        };
        QCOMPARE(current("List1"), u"2号选手"_s);
        QCOMPARE(current("List3"), u"下卷"_s);
    }

    // A second backup on the same day is offered under a name of its own.
    void aSecondBackupOfTheDayGetsItsOwnName()
    {
        Fixture f;
        f.seedChildren();
        QFile taken(f.documents.filePath(u"韵对晨读备份 2024-12-23.zip"_s));
        QVERIFY(taken.open(QIODevice::WriteOnly));
        taken.close();
        f.start();
        f.press(u"cmdBackup"_s);
        QCOMPARE(f.files.suggestions,
                 QStringList{f.documents.filePath(u"韵对晨读备份 2024-12-23 (2).zip"_s)});
    }

    // The teacher answered yes when the dialog asked to replace an old backup: the new one
    // takes its place whole.
    void aBackupReplacesTheFileTheTeacherChose()
    {
        Fixture f;
        f.seedChildren();
        const QString archive = f.documents.filePath(u"旧备份.zip"_s);
        QFile old(archive);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("an old backup");
        old.close();
        f.start();
        f.files.answer = archive;
        f.press(u"cmdBackup"_s);
        QVERIFY2(f.notice().contains(u"已备份"_s), qPrintable(f.notice()));
        QTemporaryDir elsewhere;
        QCOMPARE(backup::restoreBackup(archive, AppFolder(elsewhere.path())).restored.size(),
                 kChildFiles.size());
        QVERIFY(!QFileInfo::exists(archive + u".new"_s));
    }

    // A place that cannot be written (a folder that is not there, a stick pulled out): the
    // window says the backup failed, never that it was made, and an old backup stays.
    void aBackupThatCannotBeWrittenSaysSo()
    {
        Fixture f;
        f.seedChildren();
        f.start();
        f.files.answer = f.documents.filePath(u"拔掉的U盘/备份.zip"_s);
        f.press(u"cmdBackup"_s);
        QVERIFY2(f.notice().contains(u"没能写出备份文件"_s), qPrintable(f.notice()));
        QVERIFY(!QFileInfo::exists(f.files.answer));
    }

    // Before anything changes the window says what will be added and what replaced; 取消
    // leaves every file as it was, 恢复 replaces and keeps the old copy.
    void restoreShowsWhatItChangesFirst()
    {
        QTemporaryDir documents;
        const QString archive = documents.filePath(u"备份.zip"_s);
        {
            Fixture source;
            source.seedChildren();
            QVERIFY(backup::writeBackup(AppFolder(source.folder.path()), kChildFiles, archive)
                        .written.ok());
        }
        Fixture f;
        f.folder.writeBytes(u"\\txt\\1\\1号选手1.txt"_s, statusCodes('2'));
        f.start();
        const QMap<QString, QByteArray> before = snapshot(f.folder.path());
        f.files.answer = archive;
        f.press(u"cmdRestore"_s);
        const QString told = f.control<QLabel>(u"lblRestore"_s)->text();
        // The state file the window made at its start, and the one status file that differs.
        QVERIFY2(told.contains(u"换掉 2 个文件："_s), qPrintable(told));
        QVERIFY2(told.contains(u"上次选的选手、卷和列表"_s), qPrintable(told));
        QVERIFY2(told.contains(u"1号选手的上卷朗读进度"_s), qPrintable(told));
        QVERIFY2(told.contains(u"新添 6 个文件"_s), qPrintable(told));
        QVERIFY2(told.contains(u"2号选手的下卷录音"_s), qPrintable(told));
        QVERIFY2(told.contains(u"另有 1 个文件和现在的一样"_s), qPrintable(told));
        QCOMPARE(snapshot(f.folder.path()), before);

        f.press(u"cmdRestoreCancel"_s);
        QVERIFY(!f.control<QFrame>(u"frmRestore"_s)->isVisible());
        QCOMPARE(snapshot(f.folder.path()), before);

        f.press(u"cmdRestore"_s);
        f.press(u"cmdRestoreNow"_s);
        QCOMPARE(f.folder.readBytes(u"\\txt\\1\\1号选手1.txt"_s), statusCodes('0'));
        const QDir kept(f.folder.file(u"\\replaced-by-restore"_s));
        const QStringList dated = kept.entryList(QDir::Dirs | QDir::NoDotAndDotDot);
        QCOMPARE(dated.size(), 1);
        QFile old(kept.filePath(dated.first() + u"/txt/1/1号选手1.txt"_s));
        QVERIFY(old.open(QIODevice::ReadOnly));
        QCOMPARE(old.readAll(), statusCodes('2'));
    }

    // A file that is no backup changes nothing and says so; a backup that holds only what is
    // there already needs no confirmation.
    void restoreRefusesWhatItCannotUse_data()
    {
        QTest::addColumn<QByteArray>("archive");
        QTest::addColumn<QString>("said");
        QTest::newRow("not a zip") << QByteArray("PK\3\4 but nothing after") << u"不是一个完好的"_s;
        QTest::newRow("the same files") << QByteArray() << u"一模一样"_s;
    }

    void restoreRefusesWhatItCannotUse()
    {
        QFETCH(QByteArray, archive);
        QFETCH(QString, said);
        Fixture f;
        f.seedChildren();
        f.start();
        const QString path = f.documents.filePath(u"备份.zip"_s);
        if (archive.isEmpty()) {
            QVERIFY(
                backup::writeBackup(AppFolder(f.folder.path()), kChildFiles, path).written.ok());
        } else {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(archive);
        }
        const QMap<QString, QByteArray> before = snapshot(f.folder.path());
        f.files.answer = path;
        f.press(u"cmdRestore"_s);
        QVERIFY(!f.control<QFrame>(u"frmRestore"_s)->isVisible());
        QVERIFY2(f.notice().contains(said), qPrintable(f.notice()));
        QCOMPARE(snapshot(f.folder.path()), before);
    }

    // The buttons stand on the window at a size a finger hits on a whiteboard, and no two of the
    // home window's controls lie over each other there.
    void buttonsStandInTheFreeColumn()
    {
        Fixture f;
        form0* home = f.start();
        const qreal scale = home->layoutScale();
        for (const QString& name : {u"cmdBackup"_s, u"cmdRestore"_s}) {
            const QPushButton* b = f.control<QPushButton>(name);
            QVERIFY2(b->height() >= int(1000 * scale / kTwipsPerPixel), qPrintable(name));
            QVERIFY2(home->rect().contains(b->geometry()), qPrintable(name));
            for (const QWidget* other : home->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
                if (other == b || !other->isVisible())
                    continue;
                if (qobject_cast<const QPushButton*>(other) ||
                    other->objectName().startsWith(u"List"))
                    QVERIFY2(!other->geometry().intersects(b->geometry()),
                             qPrintable(name + u" lies over "_s + other->objectName()));
            }
        }
        QCOMPARE(f.control<QPushButton>(u"cmdBackup"_s)->text(), u"备份…"_s);
        QCOMPARE(f.control<QPushButton>(u"cmdRestore"_s)->text(), u"恢复…"_s);
    }
};

QTEST_MAIN(TestTeacherTools)
#include "tst_teacher_tools.moc"

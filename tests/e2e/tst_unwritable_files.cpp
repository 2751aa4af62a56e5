// The application folder on a disk the program may not write (a read-only share, a locked-down
// classroom PC): every choice and marking the child makes either lands or is kept and told, and
// no child's file takes what was meant for the other child.
#include "core/app/session.h"
#include "gui/app/app_controller.h"
#include "gui/home/home_window.h"
#include "gui/reader/reader_window.h"
#include "support/fake_capture_device.h"
#include "support/fakes.h"
#include "support/recording_media_player.h"
#include "support/sandbox_folder.h"
#include "support/system_faults.h"

#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTest>

using namespace yd;
using namespace yd::test;
using namespace Qt::StringLiterals;

namespace {

const QString kState = u"\\txt\\init.txt"_s;
const QString kPlayer1Status = u"\\txt\\1\\1号选手1.txt"_s;
const QString kPlayer2Status = u"\\txt\\1\\2号选手1.txt"_s;

// Pieces 3, 7 and 9 waiting, the rest known.
QByteArray waitingThreeSevenNine()
{
    QByteArray bytes;
    for (int piece = 1; piece <= 45; ++piece)
        bytes += piece == 3 || piece == 7 || piece == 9 ? " 2 \r\n" : " 0 \r\n";
    return bytes;
}

struct Rig
{
    Rig()
    {
        folder.writeGbk(u"\\选手名单.txt"_s, u"\"2号选手\"\r\n\"1号选手\"\r\n"_s);
        folder.writeGbk(u"\\txt\\韵对晨读上卷.txt"_s, SandboxFolder::syntheticVolume());
        folder.writeBytes(u"\\txt\\d.txt"_s, "12-23-2024\r\n");
        folder.writeBytes(kState, "\"1\",\"1\",2\r\n"); // 1号选手, 上卷, 等待朗读
        folder.writeBytes(kPlayer1Status, waitingThreeSevenNine());
        folder.writeBytes(kPlayer2Status, waitingThreeSevenNine());
    }

    QWidget* home() const { return app.homeWindow(); }
    QWidget* reader() const { return app.readerWindow(); }

    void click(QWidget* window, const QString& name)
    {
        auto* button = window ? window->findChild<QPushButton*>(name) : nullptr;
        QVERIFY2(button && button->isEnabled(), qPrintable(name));
        QTest::mouseClick(button, Qt::LeftButton);
    }
    void choosePlayer(const QString& name)
    {
        auto* list = home()->findChild<QListWidget*>(u"List1"_s);
        const QList<QListWidgetItem*> found = list->findItems(name, Qt::MatchExactly);
        QVERIFY(!found.isEmpty());
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                          list->visualItemRect(found.first()).center());
    }
    static QLabel* notice(QWidget* window) { return window->findChild<QLabel*>(u"notice"_s); }
    QString shown(const QString& name) const { return reader()->findChild<QLabel*>(name)->text(); }

    SandboxFolder folder;
    FakeClock clock;
    RecordingPageLauncher launcher;
    MemorySettingsStore settings;
    RecordingMediaPlayer player;
    FakeCaptureDevice capture;
    Session session{{yd::AppFolder(folder.path()), QString()}, clock, launcher};
    AppController app{session, {clock, launcher, settings, player, capture}};
};

} // namespace

class TestUnwritableFiles : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY(honourFilePermissions()); }

    // The state file is read-only. 2号选手 is chosen (and cannot be saved, which the home window
    // says), reads, goes home and marks a piece: the marking is 2号选手's, and 1号选手's files
    // keep every byte.
    void readOnlyStateFileKeepsTheChosenPlayer()
    {
        YD_SKIP_WITHOUT_SYSTEM_FAULTS();
        Rig rig;
        QVERIFY(setReadOnly(rig.folder.file(kState), true));
        rig.app.start();
        // The opening makes the saved choices again, which the file already holds: nothing
        // needed saving, so nothing failed.
        QVERIFY(!rig.notice(rig.home())->isVisible());

        rig.choosePlayer(u"2号选手"_s);
        QVERIFY(rig.notice(rig.home())->isVisible());
        QCOMPARE(rig.notice(rig.home())->text(), u"没有写入权限，未能保存。"_s);
        rig.click(rig.home(), u"Commandtext1"_s);
        QVERIFY(rig.reader());
        QCOMPARE(rig.shown(u"Label9"_s).trimmed(), u"2号选手"_s);
        rig.click(rig.reader(), u"Command4"_s); // 返回首页
        QVERIFY(rig.home());
        auto* players = rig.home()->findChild<QListWidget*>(u"List1"_s);
        QVERIFY(players->currentItem());
        QCOMPARE(players->currentItem()->text(), u"2号选手"_s);

        rig.click(rig.home(), u"Commandtext1"_s);
        QCOMPARE(rig.shown(u"Label9"_s).trimmed(), u"2号选手"_s);
        QCOMPARE(rig.shown(u"Label6"_s), u"3"_s);
        rig.click(rig.reader(), u"Command9"_s); // 已会朗读
        QCOMPARE(rig.shown(u"Label6"_s), u"7"_s);

        QCOMPARE(rig.folder.readBytes(kPlayer1Status), waitingThreeSevenNine());
        QByteArray marked = waitingThreeSevenNine();
        marked.replace(10, 5, " 0 \r\n");
        QCOMPARE(rig.folder.readBytes(kPlayer2Status), marked);
        QCOMPARE(rig.folder.readBytes(kState), QByteArray("\"1\",\"1\",2\r\n"));
    }

    // The status file is read-only: marking changes neither the file nor what the window shows
    // (piece, board, counters), and the child is told.
    void readOnlyStatusFileKeepsTheBoard()
    {
        YD_SKIP_WITHOUT_SYSTEM_FAULTS();
        Rig rig;
        QVERIFY(setReadOnly(rig.folder.file(kPlayer1Status), true));
        rig.app.start();
        rig.click(rig.home(), u"Commandtext1"_s);
        rig.click(rig.reader(), u"Command2"_s); // 下一首: piece 7
        QCOMPARE(rig.shown(u"Label6"_s), u"7"_s);
        const QLabel* tile = rig.reader()->findChild<QLabel*>(u"Label13_6"_s);
        const QColor before = tile->palette().color(QPalette::Window);

        rig.click(rig.reader(), u"Command9"_s);
        QLabel* notice = rig.notice(rig.reader());
        QVERIFY(notice->isVisible());
        QCOMPARE(notice->text(), u"没有写入权限，未能保存。"_s);
        QCOMPARE(rig.shown(u"Label6"_s), u"7"_s);
        QCOMPARE(tile->palette().color(QPalette::Window), before);
        QCOMPARE(rig.shown(u"Label10"_s), u"42"_s);
        QCOMPARE(rig.shown(u"Label12"_s), u"3"_s);
        QCOMPARE(rig.folder.readBytes(kPlayer1Status), waitingThreeSevenNine());
        // The notice is no dialog: the window goes on working while it shows.
        rig.click(rig.reader(), u"Command2"_s);
        QCOMPARE(rig.shown(u"Label6"_s), u"9"_s);
    }
};

QTEST_MAIN(TestUnwritableFiles)
#include "tst_unwritable_files.moc"

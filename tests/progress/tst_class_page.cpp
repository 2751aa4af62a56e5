// 班级进度 as a teacher meets it: F11 or its button on the home window, a grid of the class,
// a click on a piece number that sorts, a click on a cell that opens the reader for that child
// on that piece, and 打印 that leaves a PDF in the documents folder and opens it.
#include "core/app/session.h"
#include "gui/app/app_controller.h"
#include "gui/home/home_window.h"
#include "gui/progress/class_page.h"
#include "gui/reader/reader_window.h"
#include "support/fake_capture_device.h"
#include "support/fakes.h"
#include "support/recording_media_player.h"
#include "support/sandbox_folder.h"

#include <QDir>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

using namespace yd;
using namespace yd::test;
using namespace Qt::StringLiterals;

namespace {

struct Fixture
{
    Fixture()
    {
        folder.writeGbk(u"txt/韵对晨读上卷.txt"_s, SandboxFolder::syntheticVolume());
        folder.writeGbk(u"txt/init.txt"_s, u"\"1\",\"1\",0\r\n"_s);
        folder.writeGbk(u"选手名单.txt"_s,
                        u"\"小红\"\r\n\"小明\"\r\n\"2号选手\"\r\n\"1号选手\"\r\n"_s);
        folder.writeGbk(u"txt/d.txt"_s, clock.date.toString(u"MM-dd-yyyy"_s) + u"\r\n");
        // 小明 knows piece 12 in 全文; 小红 does not.
        QByteArray status;
        for (int piece = 1; piece <= 45; ++piece)
            status += piece == 12 ? " 0 \r\n" : " 2 \r\n";
        folder.writeBytes(u"txt/1/小明10.txt"_s, status);
        app.setReportFolder(documents.filePath(u"文档"_s));
        app.start();
    }

    SandboxFolder folder;
    QTemporaryDir documents;
    FakeClock clock;
    RecordingPageLauncher launcher;
    MemorySettingsStore settings;
    RecordingMediaPlayer player;
    FakeCaptureDevice capture;
    Session session{{AppFolder(folder.path()), QString()}, clock, launcher, &settings};
    AppController app{session, {clock, launcher, settings, player, capture}};

    ClassPage* page() const
    {
        return app.homeWindow() ? app.homeWindow()->findChild<ClassPage*>() : nullptr;
    }
};

void clickIn(QWidget* widget, QPoint at)
{
    QTest::mouseClick(widget, Qt::LeftButton, {}, at);
    QCoreApplication::processEvents();
}

QStringList rows(const ClassGrid* grid)
{
    QStringList names;
    for (const ChildProgress& child : grid->progress().children)
        names << child.player.name();
    return names;
}

} // namespace

class tst_class_page : public QObject
{
    Q_OBJECT

private slots:
    void aCellOpensTheReaderForThatChildAndPiece();
    void printLeavesAPdfAndOpensIt();
};

void tst_class_page::aCellOpensTheReaderForThatChildAndPiece()
{
    Fixture f;
    form0* home = f.app.homeWindow();
    QVERIFY(QTest::qWaitForWindowExposed(home));
    auto* button = home->findChild<QPushButton*>(u"cmdClassPage"_s);
    clickIn(button, button->rect().center());
    ClassPage* page = f.page();
    QVERIFY(page);
    QVERIFY(QTest::qWaitForWindowExposed(page));
    ClassGrid* grid = page->grid();
    QCOMPARE(rows(grid), (QStringList{u"1号选手"_s, u"2号选手"_s, u"小明"_s, u"小红"_s}));

    // "Who has not read piece 12": everyone but 小明 first.
    clickIn(grid, grid->pieceHeaderRect(12).center());
    QCOMPARE(rows(grid).last(), u"小明"_s);
    clickIn(grid, grid->nameHeaderRect().center());
    QCOMPARE(rows(grid).first(), u"1号选手"_s);

    const int row = int(rows(grid).indexOf(u"小红"_s));
    clickIn(grid, grid->cellRect(row, 7).center());
    QTRY_VERIFY(f.app.readerWindow());
    QCOMPARE(f.session.state().player.name(), u"小红"_s);
    QCOMPARE(f.session.state().flag, GroupCode::fromNumber(10));
    QCOMPARE(f.app.readerModel().state().WavNo, std::optional(7));
    // Back home, the status list chosen there is as it was.
    f.app.ReturnHome();
    QCOMPARE(f.session.state().TextGroupFlag, qint16(0));
}

void tst_class_page::printLeavesAPdfAndOpensIt()
{
    Fixture f;
    QVERIFY(QTest::qWaitForWindowActive(f.app.homeWindow()));
    QTest::keyClick(f.app.homeWindow(), Qt::Key_F11);
    ClassPage* page = f.page();
    QVERIFY(page);
    QVERIFY(QTest::qWaitForWindowExposed(page));
    auto* print = page->findChild<QPushButton*>(u"cmdPrint"_s);
    clickIn(print, print->rect().center());
    const QStringList made =
        QDir(f.documents.filePath(u"文档"_s)).entryList({u"*.pdf"_s}, QDir::Files);
    QCOMPARE(made.size(), 1);
    QCOMPARE(f.launcher.opened.size(), 1);
    QCOMPARE(f.launcher.opened.last().toLocalFile(),
             QDir(f.documents.filePath(u"文档"_s)).filePath(made.first()));
}

QTEST_MAIN(tst_class_page)
#include "tst_class_page.moc"

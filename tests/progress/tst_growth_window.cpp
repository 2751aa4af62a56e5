// 成长记录 as a parent meets it: opened from the home window by its button or F9, after three
// weeks of evenings; the review list opens the reader on a piece, each take plays with one press,
// the report lands in the report folder with a notice of where. Every press is a click at a
// window position or a key, handed on by the window system.
#include "core/app/session.h"
#include "gui/app/app_controller.h"
#include "gui/common/design_layout.h"
#include "gui/common/notice.h"
#include "gui/home/home_window.h"
#include "gui/progress/growth_layout.h"
#include "gui/progress/growth_window.h"
#include "gui/reader/reader_window.h"
#include "support/fake_capture_device.h"
#include "support/fakes.h"
#include "support/growth_fixture.h"
#include "support/placements_made.h"
#include "support/recording_media_player.h"
#include "support/sandbox_folder.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

using namespace yd;
using namespace yd::test;
using namespace Qt::StringLiterals;

namespace {

using Pieces = QList<QPair<int, int>>; // group, piece

struct Fixture
{
    Fixture()
        : session({AppFolder(folder.path()), QString()}, clock, launcher),
          app(session, {clock, launcher, settings, player, capture}),
          growth(folder, u"1号选手"_s, u"1"_s, clock.date)
    {
        folder.writeGbk(u"\\txt\\韵对晨读上卷.txt"_s, SandboxFolder::syntheticVolume());
        // 1号选手, 上卷, 全部朗读.
        folder.writeGbk(u"\\txt\\init.txt"_s, u"\"1\",\"1\",3\r\n"_s);
        folder.writeGbk(u"\\选手名单.txt"_s, u"\"2号选手\"\r\n\"1号选手\"\r\n"_s);
        folder.writeGbk(u"\\txt\\d.txt"_s, clock.date.toString(u"MM-dd-yyyy"_s) + u"\r\n");
        app.setReportFolder(documents.filePath(u"文档"_s));
    }

    form0* home()
    {
        if (!app.homeWindow())
            app.start();
        form0* window = app.homeWindow();
        window->showMaximized();
        if (!QTest::qWaitForWindowExposed(window))
            qFatal("the home window never showed");
        return window;
    }

    // The page, opened as a parent does: a click on 成长记录 where it stands.
    GrowthWindow* openPage()
    {
        form0* window = home();
        auto* button = window->findChild<QPushButton*>(u"cmdGrowth"_s);
        clickAt(window, button->mapTo(window, button->rect().center()));
        GrowthWindow* page = app.growthWindow();
        if (!page || !QTest::qWaitForWindowExposed(page))
            qFatal("the growth page never showed");
        return page;
    }

    static void clickAt(QWidget* window, QPoint where)
    {
        QTest::mouseClick(window->windowHandle(), Qt::LeftButton, {}, where);
        QCoreApplication::processEvents();
    }

    template <typename T> static T* control(QWidget* window, const QString& name)
    {
        T* found = window->findChild<T*>(name);
        if (!found)
            qFatal("no control %s", qPrintable(name));
        return found;
    }

    static void press(QWidget* window, const QString& name)
    {
        auto* button = control<QPushButton>(window, name);
        clickAt(window, button->mapTo(window, button->rect().center()));
    }

    QStringList played() const
    {
        QStringList urls;
        for (const QString& entry : player.log) {
            if (entry.startsWith(u"setUrl "_s) && entry.size() > 7)
                urls.append(entry.mid(7));
        }
        return urls;
    }

    SandboxFolder folder;
    QTemporaryDir documents;
    FakeClock clock;
    RecordingPageLauncher launcher;
    MemorySettingsStore settings;
    RecordingMediaPlayer player;
    FakeCaptureDevice capture;
    Session session;
    AppController app;
    GrowthFixture growth;
};

QString reportName(QDate day)
{
    return u"1号选手的成长记录-"_s + day.toString(u"yyyy-MM-dd"_s) + u".pdf"_s;
}

} // namespace

class TestGrowthWindow : public QObject
{
    Q_OBJECT

private slots:
    // The button stands in the free space under 退  出, in the home window's type, and it and F9
    // open the page on the current player and volume.
    void theHomeWindowOpensThePage_data()
    {
        QTest::addColumn<bool>("byKey");
        QTest::newRow("成长记录 clicked") << false;
        QTest::newRow("F9") << true;
    }
    void theHomeWindowOpensThePage()
    {
        QFETCH(bool, byKey);
        Fixture f;
        form0* home = f.home();
        auto* button = Fixture::control<QPushButton>(home, u"cmdGrowth"_s);
        const qreal scale = home->layoutScale();
        const QRect design(25320, 13400, 3345, 900);
        QCOMPARE(button->geometry(),
                 QRect(qRound(design.left() * scale / 15), qRound(design.top() * scale / 15),
                       qRound(design.width() * scale / 15), qRound(design.height() * scale / 15)));
        QCOMPARE(button->text(), u"成长记录"_s);
        QCOMPARE(button->font().family(),
                 Fixture::control<QPushButton>(home, u"Command0"_s)->font().family());

        if (byKey)
            QTest::keyClick(home, Qt::Key_F9);
        else
            Fixture::clickAt(home, button->mapTo(home, button->rect().center()));
        GrowthWindow* page = f.app.growthWindow();
        QVERIFY(page);
        QVERIFY(QTest::qWaitForWindowExposed(page));
        QVERIFY(Fixture::control<QLabel>(page, u"lblPlayer"_s)->text().startsWith(u"1号选手"_s));
        QCOMPARE(page->data().calendar.streak, GrowthFixture::kStreak);
        QCOMPARE(Fixture::control<QLabel>(page, u"lblStreak"_s)->text(), u"7 天"_s);
        QVERIFY(!page->data().known.isEmpty());
        QVERIFY(Fixture::control<QWidget>(page, u"picChart"_s)->isVisible());
    }

    // Today's review: the five pieces known longest ago and not practised since, each opening
    // the reader on itself in its line group; the home window's list comes back afterwards.
    void aReviewPieceOpensTheReaderOnIt_data()
    {
        QTest::addColumn<int>("entry");
        QTest::addColumn<bool>("byKey");
        QTest::addColumn<bool>("stateFileLost");
        QTest::newRow("the first, clicked") << 0 << false << false;
        QTest::newRow("the fourth, clicked") << 3 << false << false;
        QTest::newRow("the fifth, by its digit") << 4 << true << false;
        // Back home the state file cannot be read: the choices in memory stand.
        QTest::newRow("the state file lost meanwhile") << 1 << false << true;
    }
    void aReviewPieceOpensTheReaderOnIt()
    {
        QFETCH(int, entry);
        QFETCH(bool, byKey);
        QFETCH(bool, stateFileLost);
        Fixture f;
        GrowthWindow* page = f.openPage();
        // Known on the first evening: 二字对 1 at 18:21 and 全文 1 at 18:30; then 一/二字对 1
        // on the second evening and 一/二字对 2 and 二字对 2 on the third.
        const Pieces expected{{2, 1}, {10, 1}, {1, 1}, {1, 2}, {2, 2}};
        Pieces shown;
        for (const ReviewItem& item : page->data().review)
            shown.append({item.group, item.piece});
        QCOMPARE(shown, expected);
        const QString caption =
            Fixture::control<QPushButton>(page, u"cmdReview%1"_s.arg(entry + 1))->text();
        QVERIFY2(caption.startsWith(u"第%1首 一 东 其%1"_s.arg(expected[entry].second)),
                 qPrintable(caption));

        if (byKey)
            QTest::keyClick(page, Qt::Key(Qt::Key_1 + entry));
        else
            Fixture::press(page, u"cmdReview%1"_s.arg(entry + 1));
        QTRY_VERIFY(!f.app.growthWindow());
        QVERIFY(!f.app.homeWindow());
        lwdy* reader = f.app.readerWindow();
        QVERIFY(reader);
        QCOMPARE(f.session.state().flag, GroupCode::fromNumber(expected[entry].first));
        QCOMPARE(f.app.readerModel().state().WavNo, std::optional<int>(expected[entry].second));
        // The reader walks the known pieces from there.
        QCOMPARE(f.session.state().TextGroupFlag, qint16(kStatusKnown));

        if (stateFileLost) {
            f.folder.remove(u"\\txt\\init.txt"_s);
            QVERIFY(QDir().mkpath(f.folder.file(u"\\txt\\init.txt"_s)));
        }
        f.app.ReturnHome();
        QCOMPARE(f.session.state().TextGroupFlag, qint16(3));
    }

    // A piece marked 背会 comes back on its own schedule, and its review opens the reader with
    // only the first characters shown, on the list of every piece: a recited piece need not be
    // known by its reading status.
    void aRecitationReviewOpensAtFirstCharacters()
    {
        Fixture f;
        const QString journal = u"\\txt\\journal\\1号选手.csv"_s;
        f.folder.writeBytes(journal, f.folder.readBytes(journal) +
                                         "2000-01-03T18:00:00,1,7,9,recite,,ok\r\n");
        GrowthWindow* page = f.openPage();
        QVERIFY(page->data().review.front().recite);
        const QString caption = Fixture::control<QPushButton>(page, u"cmdReview1"_s)->text();
        QVERIFY2(caption.startsWith(u"第9首"_s) && caption.endsWith(u"背一背"_s),
                 qPrintable(caption));
        QVERIFY(page->findChild<QLabel*>(u"lblSummary"_s)->text().contains(u"背会 1 首"_s));

        Fixture::press(page, u"cmdReview1"_s);
        QTRY_VERIFY(!f.app.growthWindow());
        QCOMPARE(f.session.state().flag, GroupCode::fromNumber(7));
        QCOMPARE(f.app.readerModel().state().WavNo, std::optional(9));
        QCOMPARE(f.session.state().TextGroupFlag, qint16(3));
        QCOMPARE(f.app.readerModel().hidingLevel(), HidingLevel::FirstCharacters);
        QCOMPARE(f.app.readerWindow()->findChild<QPushButton*>(u"cmdRecite"_s)->text(),
                 u"首字提示"_s);
    }

    // Each recorded piece shows its first and its latest take; one press on either plays it, a
    // piece recorded once has no second box, and the newest pieces come first.
    void eachTakePlaysWithOnePress_data()
    {
        QTest::addColumn<int>("row");
        QTest::addColumn<bool>("latest");
        QTest::addColumn<QString>("take"); // empty: nothing plays
        const QString day = QDate(2024, 12, 22).toString(u"yyyyMMdd"_s);
        QTest::newRow("newest piece, its only take") << 0 << false << u"\\wav\\1\\1\\2\\7.wav"_s;
        QTest::newRow("newest piece, no second take") << 0 << true << QString();
        QTest::newRow("a piece practised, then recorded: the first")
            << 1 << false << u"\\wav\\1\\1\\practice\\13\\1-%1-180000.wav"_s.arg(day);
        QTest::newRow("the same piece: the latest") << 1 << true << u"\\wav\\1\\1\\1\\13.wav"_s;
    }
    void eachTakePlaysWithOnePress()
    {
        QFETCH(int, row);
        QFETCH(bool, latest);
        QFETCH(QString, take);
        Fixture f;
        GrowthWindow* page = f.openPage();
        TakesPanel* takes = page->takesPanel();
        QVERIFY(takes->rowsPerPage() >= 2);
        const QRect box = takes->playRect(row, latest);
        QCOMPARE(box.isEmpty(), take.isEmpty());
        // Where the latest take's box stands in a row that has one.
        const QPoint at =
            take.isEmpty() ? QPoint(takes->width() - 30, takes->playRect(row, false).center().y())
                           : box.center();
        f.player.log.clear();
        Fixture::clickAt(page, takes->mapTo(page, at));
        QCOMPARE(f.played(), take.isEmpty() ? QStringList() : QStringList{f.folder.file(take)});

        // Leaving the page stops what it played.
        f.player.log.clear();
        QTest::keyClick(page, Qt::Key_Escape);
        QTRY_VERIFY(!f.app.growthWindow());
        QCOMPARE(f.player.log, take.isEmpty() ? QStringList() : QStringList{u"setUrl "_s});
    }

    // More takes than one page holds: the page keys and buttons turn them, and stop at the ends.
    void theTakesTurnByPage()
    {
        Fixture f;
        GrowthWindow* page = f.openPage();
        TakesPanel* takes = page->takesPanel();
        const int pages = takes->pageCount();
        QVERIFY(pages >= 2);
        QVERIFY(!Fixture::control<QPushButton>(page, u"cmdPrevPage"_s)->isEnabled());
        Fixture::press(page, u"cmdNextPage"_s);
        QCOMPARE(takes->page(), 1);
        for (int i = 0; i < pages + 1; ++i)
            QTest::keyClick(page, Qt::Key_PageDown);
        QCOMPARE(takes->page(), pages - 1);
        QVERIFY(!Fixture::control<QPushButton>(page, u"cmdNextPage"_s)->isEnabled());
        QTest::keyClick(page, Qt::Key_PageUp);
        QCOMPARE(takes->page(), pages - 2);
        // The rows of the page are the ones its boxes play.
        const int first = takes->page() * takes->rowsPerPage();
        f.player.log.clear();
        Fixture::clickAt(page, takes->mapTo(page, takes->playRect(first, false).center()));
        QCOMPARE(f.played(),
                 QStringList{f.folder.file(u'\\' + takes->rows()[size_t(first)].first.file)});
    }

    // 打印报告 writes the report into the report folder, opens it to print and says where it went;
    // what stands in its way is said instead.
    void theReportGoesToTheReportFolder_data()
    {
        QTest::addColumn<QString>("player");
        QTest::addColumn<bool>("folderBlocked");
        QTest::addColumn<QString>("notice"); // empty: the saved notice
        QTest::newRow("written") << u"1号选手"_s << false << QString();
        QTest::newRow("a file where the folder goes")
            << u"1号选手"_s << true << u"未能保存报告：无法建立文件夹"_s;
        QTest::newRow("a child with nothing yet")
            << u"2号选手"_s << false << u"还没有可以打印的记录。"_s;
    }
    void theReportGoesToTheReportFolder()
    {
        QFETCH(QString, player);
        QFETCH(bool, folderBlocked);
        QFETCH(QString, notice);
        Fixture f;
        if (player != u"1号选手"_s)
            f.folder.writeGbk(u"\\txt\\init.txt"_s, u"\"2\",\"1\",3\r\n"_s);
        if (folderBlocked) {
            QFile blocker(f.app.reportFolder());
            QVERIFY(blocker.open(QIODevice::WriteOnly));
        }
        GrowthWindow* page = f.openPage();
        Fixture::press(page, u"cmdReport"_s);

        auto* shown = Fixture::control<Notice>(page, u"notice"_s);
        QVERIFY(shown->isVisible());
        const QString pdf = f.app.reportFolder() + u'/' + reportName(f.clock.date);
        if (!notice.isEmpty()) {
            QVERIFY2(shown->text().startsWith(notice), qPrintable(shown->text()));
            QVERIFY(!QFileInfo::exists(pdf));
            QVERIFY(f.launcher.opened.isEmpty());
            return;
        }
        QCOMPARE(shown->text(), u"报告已保存："_s + QDir::toNativeSeparators(pdf));
        QCOMPARE(f.launcher.opened, QList<QUrl>{QUrl::fromLocalFile(pdf)});
        QProcess pdftotext;
        pdftotext.start(u"pdftotext"_s, {pdf, u"-"_s});
        QVERIFY(pdftotext.waitForFinished(60000));
        // The summary and the child's award, both under the child's name.
        QStringList pages =
            QString::fromUtf8(pdftotext.readAllStandardOutput()).split(u'\f', Qt::SkipEmptyParts);
        QCOMPARE(pages.size(), 2);
        for (QString& text : pages)
            text.remove(QRegularExpression(u"\\s"_s));
        QVERIFY2(pages[0].contains(u"1号选手的成长记录"_s), qPrintable(pages[0]));
        QVERIFY2(pages[0].contains(u"已会朗读12首"_s), qPrintable(pages[0]));
        QVERIFY2(pages[1].contains(u"1号选手小朋友"_s), qPrintable(pages[1]));
    }

    // Every row of the page's table is a control the page made, inside the page.
    void everyPlacementIsMade()
    {
        Fixture f;
        GrowthWindow* page = f.openPage();
        QString fault;
        QVERIFY2(placementsAreMade(*page, *page, growthPlacements(), &fault), qPrintable(fault));
    }

    // The page as a parent sees it: every button, list and picture whole inside the page and
    // none over another, each caption within its button, the title in red at the top left; and
    // a press at the middle of 返回首页 brings the home window back.
    void laidOutWholeAndLeftByItsButton()
    {
        Fixture f;
        GrowthWindow* page = f.openPage();
        const QStringList names{u"picChart"_s,   u"picCalendar"_s, u"cmdReview1"_s,
                                u"cmdReview2"_s, u"cmdReview3"_s,  u"cmdReview4"_s,
                                u"cmdReview5"_s, u"cmdPrevPage"_s, u"cmdNextPage"_s,
                                u"lstTakes"_s,   u"cmdReport"_s,   u"cmdHome"_s};
        QList<QRect> boxes;
        for (const QString& name : names) {
            const auto* w = Fixture::control<QWidget>(page, name);
            QVERIFY2(w->isVisible(), qPrintable(name));
            QVERIFY2(page->rect().contains(w->geometry()), qPrintable(name));
            if (const auto* b = qobject_cast<const QPushButton*>(w))
                QVERIFY2(b->fontMetrics().horizontalAdvance(b->text()) < b->width(),
                         qPrintable(name));
            boxes.append(w->geometry());
        }
        for (int i = 0; i < boxes.size(); ++i) {
            for (int j = i + 1; j < boxes.size(); ++j)
                QVERIFY2(!boxes[i].intersects(boxes[j]), qPrintable(names[i] + u' ' + names[j]));
        }

        const QImage shot = page->grab().toImage();
        const QRect title =
            QRect(QPoint(0, 0), QSize(page->width() / 4, page->height() / 12)) & shot.rect();
        int red = 0;
        for (int y = title.top(); y <= title.bottom(); ++y) {
            for (int x = title.left(); x <= title.right(); ++x) {
                const QColor c = shot.pixelColor(x, y);
                red += c.red() > 180 && c.green() < 90 && c.blue() < 90 ? 1 : 0;
            }
        }
        QVERIFY2(red > 500, qPrintable(QString::number(red)));

        Fixture::press(page, u"cmdHome"_s);
        QTRY_VERIFY(!f.app.growthWindow());
        QVERIFY(f.app.homeWindow()->isVisible());
    }

    // The keys that leave every page leave this one, and the home window is in front again.
    void escapeAndF9CloseThePage_data()
    {
        QTest::addColumn<int>("key");
        QTest::newRow("Escape") << int(Qt::Key_Escape);
        QTest::newRow("F9") << int(Qt::Key_F9);
    }
    void escapeAndF9CloseThePage()
    {
        QFETCH(int, key);
        Fixture f;
        GrowthWindow* page = f.openPage();
        QTest::keyClick(page, Qt::Key(key));
        QTRY_VERIFY(!f.app.growthWindow());
        QVERIFY(f.app.homeWindow()->isVisible());
        Fixture::press(f.app.homeWindow(), u"cmdGrowth"_s);
        QVERIFY(f.app.growthWindow());
    }

    // Hand edits, a clock set wrong once and a torn last line: the page opens on what can be
    // read and says quietly what it passed over.
    void aHostileJournalOpensWithAQuietNote()
    {
        Fixture f;
        const QString journal = u"\\txt\\journal\\1号选手.csv"_s;
        QByteArray bytes = f.folder.readBytes(journal);
        bytes.insert(bytes.indexOf('\n') + 1,
                     "看看这一行,1,2,3\r\n2024-12-20T18:00:00,1,99,1,mark,2,0\r\n");
        bytes += "2025-06-01T08:00:00,1,1,20,mark,2,0\r\n2024-12-22T19:00:00,1,1,2";
        f.folder.writeBytes(journal, bytes);
        GrowthWindow* page = f.openPage();
        QCOMPARE(Fixture::control<QLabel>(page, u"lblNote"_s)->text(),
                 u"2 行记录无法识别，1 行记录的日期在今天之后，已略过。"_s);
        QCOMPARE(page->data().calendar.streak, GrowthFixture::kStreak);
        QCOMPARE(page->data().review.size(), size_t(kReviewListSize));
    }

    // A child with no journal and no status file: the page says what will appear, and offers no
    // review and no takes.
    void aNewChildsPageSaysWhatWillComeThere()
    {
        Fixture f;
        f.folder.writeGbk(u"\\txt\\init.txt"_s, u"\"2\",\"1\",3\r\n"_s);
        GrowthWindow* page = f.openPage();
        QVERIFY(Fixture::control<QLabel>(page, u"lblEmpty"_s)->isVisible());
        QVERIFY(!Fixture::control<QWidget>(page, u"picChart"_s)->isVisible());
        QVERIFY(Fixture::control<QLabel>(page, u"lblNoReview"_s)->isVisible());
        for (int i = 1; i <= kReviewListSize; ++i)
            QVERIFY(!Fixture::control<QPushButton>(page, u"cmdReview%1"_s.arg(i))->isVisible());
        QVERIFY(page->takesPanel()->rows().empty());
        QCOMPARE(Fixture::control<QLabel>(page, u"lblStreak"_s)->text(), u"0 天"_s);
    }
};

QTEST_MAIN(TestGrowthWindow)
#include "tst_growth_window.moc"

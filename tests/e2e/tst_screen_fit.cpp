// The windows on the screens classrooms have: the whole design shrinks by one factor to fit, every
// control stays visible and takes its clicks, and the reader and home window answer a clicker's
// and a keyboard's keys.
#include "core/app/session.h"
#include "gui/app/app_controller.h"
#include "gui/common/design_layout.h"
#include "gui/home/home_window.h"
#include "gui/progress/growth_window.h"
#include "gui/reader/reader_window.h"
#include "gui/recorder/recorder_window.h"
#include "support/fake_capture_device.h"
#include "support/fakes.h"
#include "support/growth_fixture.h"
#include "support/offscreen_screen.h"
#include "support/recording_media_player.h"
#include "support/sandbox_folder.h"

#include <QApplication>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>
#include <QTest>

using namespace yd;
using namespace yd::test;
using namespace Qt::StringLiterals;

namespace {

const QSize kHomeExtent(28800, 15120);
const QSize kReaderExtent(28800, 15300);
const QSize kGrowthExtent(28800, 15120);

QString statusText(const QMap<int, int>& codes, int otherwise)
{
    QString text;
    for (int piece = 1; piece <= 45; ++piece)
        text += u' ' + QString::number(codes.value(piece, otherwise)) + u" \r\n";
    return text;
}

struct Fixture
{
    Fixture()
        : session({AppFolder(folder.path()), QString()}, clock, launcher),
          app(session, {clock, launcher, settings, player, capture})
    {
        folder.writeGbk(u"\\txt\\韵对晨读上卷.txt"_s, SandboxFolder::syntheticVolume());
        // 全部朗读, 1号选手, 上卷.
        folder.writeGbk(u"\\txt\\init.txt"_s, u"\"1\",\"1\",3\r\n"_s);
        folder.writeGbk(u"\\选手名单.txt"_s, u"\"2号选手\"\r\n\"1号选手\"\r\n"_s);
        clock.date = QDate::currentDate();
        folder.writeGbk(u"\\txt\\d.txt"_s, clock.date.toString(u"MM-dd-yyyy"_s) + u"\r\n");
    }

    // The window in its normal state at this client size, as a window on a smaller screen is.
    static void resizeTo(QWidget* window, QSize client)
    {
        window->showNormal();
        window->resize(client);
        QVERIFY(QTest::qWaitForWindowExposed(window));
        QCoreApplication::processEvents();
    }

    lwdy* openReader(const QString& group, QSize client)
    {
        app.start();
        app.OpenGroup(group);
        lwdy* reader = app.readerWindow();
        resizeTo(reader, client);
        return reader;
    }

    SandboxFolder folder;
    FakeClock clock;
    RecordingPageLauncher launcher;
    MemorySettingsStore settings;
    RecordingMediaPlayer player;
    FakeCaptureDevice capture;
    Session session;
    AppController app;
};

int px(int twips, qreal scale)
{
    return qRound(twips * scale / 15);
}

QRect scaledRect(int left, int top, int width, int height, qreal scale)
{
    return QRect(px(left, scale), px(top, scale), px(width, scale), px(height, scale));
}

// Every control lies wholly inside the client area and is shown.
void verifyAllControlsInside(QWidget* window)
{
    const QList<QWidget*> controls = window->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
    for (QWidget* control : controls) {
        const bool isControl = qobject_cast<QPushButton*>(control) ||
                               qobject_cast<QListWidget*>(control) ||
                               control->objectName() == u"WindowsMediaPlayer1";
        if (!isControl || control->isWindow())
            continue;
        QVERIFY2(control->isVisible(), qPrintable(control->objectName()));
        QVERIFY2(window->rect().contains(control->geometry()),
                 qPrintable(control->objectName() + u" lies outside the window"_s));
    }
}

void clickAt(QWidget* window, QPoint where)
{
    QTest::mouseClick(window->windowHandle(), Qt::LeftButton, {}, where);
    QCoreApplication::processEvents();
}

} // namespace

class TestScreenFit : public QObject
{
    Q_OBJECT

private slots:
    void scaleForTheClassroomsScreens_data()
    {
        QTest::addColumn<QSize>("client");
        QTest::addColumn<double>("home");
        QTest::addColumn<double>("reader");
        // Home: 1920 × 1008 pixels of design; reader: 1920 × 1020.
        QTest::newRow("projector 1024 x 768") << QSize(1024, 768) << 1024.0 / 1920 << 1024.0 / 1920;
        QTest::newRow("laptop 1366 x 768") << QSize(1366, 768) << 1366.0 / 1920 << 1366.0 / 1920;
        QTest::newRow("1280 x 720, or 1920 x 1080 at 150 %")
            << QSize(1280, 720) << 1280.0 / 1920 << 1280.0 / 1920;
        QTest::newRow("wide but low 1920 x 700")
            << QSize(1920, 700) << 700.0 / 1008 << 700.0 / 1020;
        QTest::newRow("full hd") << QSize(1920, 1080) << 1.0 << 1.0;
        QTest::newRow("larger never grows") << QSize(2560, 1440) << 1.0 << 1.0;
    }
    void scaleForTheClassroomsScreens()
    {
        QFETCH(QSize, client);
        QFETCH(double, home);
        QFETCH(double, reader);
        QCOMPARE(DesignLayout::scaleFor(client, kHomeExtent), home);
        QCOMPARE(DesignLayout::scaleFor(client, kReaderExtent), reader);
    }

    // At each size every control is on the window, where the one factor puts it.
    void everyControlFitsAndStandsWhereScaled_data()
    {
        QTest::addColumn<QSize>("client");
        QTest::newRow("1024 x 768") << QSize(1024, 768);
        QTest::newRow("1366 x 768") << QSize(1366, 768);
        QTest::newRow("1280 x 720") << QSize(1280, 720);
        QTest::newRow("1920 x 1080") << QSize(1920, 1080);
    }
    void everyControlFitsAndStandsWhereScaled()
    {
        QFETCH(QSize, client);
        Fixture f;
        const GrowthFixture growth(f.folder, u"1号选手"_s, u"1"_s, f.clock.date);
        f.app.start();
        form0* home = f.app.homeWindow();
        Fixture::resizeTo(home, client);
        const qreal homeScale = DesignLayout::scaleFor(client, kHomeExtent);
        QCOMPARE(home->layoutScale(), homeScale);
        verifyAllControlsInside(home);
        QCOMPARE(home->findChild<QPushButton*>(u"Command0"_s)->geometry(),
                 scaledRect(25320, 12240, 3344, 1000, homeScale));
        QCOMPARE(home->findChild<QPushButton*>(u"Commandtext10"_s)->font().pointSizeF(),
                 36 * homeScale);
        QCOMPARE(home->findChild<QPushButton*>(u"cmdGrowth"_s)->geometry(),
                 scaledRect(25320, 13400, 3345, 900, homeScale));
        QCOMPARE(home->findChild<QPushButton*>(u"cmdGrowth"_s)->font().pointSizeF(),
                 36 * homeScale);

        f.app.openGrowth();
        GrowthWindow* page = f.app.growthWindow();
        Fixture::resizeTo(page, client);
        const qreal growthScale = DesignLayout::scaleFor(client, kGrowthExtent);
        QCOMPARE(page->layoutScale(), growthScale);
        verifyAllControlsInside(page);
        QCOMPARE(page->findChild<QPushButton*>(u"cmdReport"_s)->geometry(),
                 scaledRect(16800, 13900, 5600, 1000, growthScale));
        // The takes are drawn at the page's scale: their rows shrink with it.
        QCOMPARE(page->takesPanel()->playRect(0, false).height(),
                 page->takesPanel()->playRect(1, false).height());
        QVERIFY(qAbs(page->takesPanel()->playRect(0, false).width() - 200 * growthScale) <= 1);
        page->close();

        f.app.OpenGroup(u"10"_s);
        lwdy* reader = f.app.readerWindow();
        Fixture::resizeTo(reader, client);
        const qreal scale = DesignLayout::scaleFor(client, kReaderExtent);
        QCOMPARE(reader->layoutScale(), scale);
        // 背会 and 再练练 show while the text hides: every control is there at 首字提示.
        QTest::keyClick(reader->windowHandle(), Qt::Key_F8);
        verifyAllControlsInside(reader);
        QCOMPARE(reader->findChild<QPushButton*>(u"Command2"_s)->geometry(),
                 scaledRect(25215, 12360, 3000, 1000, scale));
        QCOMPARE(reader->findChild<QLabel*>(u"Label2_5"_s)->geometry(),
                 scaledRect(1000, 5200, 12000, 1500, scale));
        QCOMPARE(reader->findChild<QLabel*>(u"Label2_5"_s)->font().pointSizeF(), 70 * scale);
        QCOMPARE(reader->findChild<QLabel*>(u"Label13_44"_s)->geometry().right(),
                 px(24480, scale) + px(555, scale) - 1);
    }

    // Back on a large screen the design stands exactly as drawn.
    void theLayoutFollowsResizes()
    {
        Fixture f;
        lwdy* reader = f.openReader(u"1"_s, QSize(1024, 768));
        Fixture::resizeTo(reader, QSize(1920, 1080));
        QCOMPARE(reader->layoutScale(), 1.0);
        QCOMPARE(reader->findChild<QPushButton*>(u"Command4"_s)->geometry(),
                 QRect(1680, 904, 200, 67));
        QCOMPARE(reader->findChild<QLabel*>(u"Label2_1"_s)->font().pointSizeF(), 140.0);
    }

    // On the usual classroom laptop a real click at the scaled 下一首 moves to the next piece.
    void aClickOnTheScaledNextButtonAtLaptopSize()
    {
        Fixture f;
        lwdy* reader = f.openReader(u"1"_s, QSize(1366, 768));
        const qreal scale = reader->layoutScale();
        QVERIFY(scale < 1);
        QCOMPARE(f.app.readerState().WavNo, std::optional(1));
        clickAt(reader, scaledRect(25215, 12360, 3000, 1000, scale).center());
        QCOMPARE(f.app.readerState().WavNo, std::optional(2));
    }

    void readerKeys_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<QString>("piece"); // shown afterwards; starting on piece 2 of 1, 2, 3
        QTest::addColumn<QString>("played");
        QTest::newRow("PageDown") << int(Qt::Key_PageDown) << u"3"_s << u"3"_s;
        QTest::newRow("right") << int(Qt::Key_Right) << u"3"_s << u"3"_s;
        QTest::newRow("down") << int(Qt::Key_Down) << u"3"_s << u"3"_s;
        QTest::newRow("PageUp") << int(Qt::Key_PageUp) << u"1"_s << u"1"_s;
        QTest::newRow("left") << int(Qt::Key_Left) << u"1"_s << u"1"_s;
        QTest::newRow("up") << int(Qt::Key_Up) << u"1"_s << u"1"_s;
        QTest::newRow("space plays again") << int(Qt::Key_Space) << u"2"_s << u"2"_s;
    }
    void readerKeys()
    {
        QFETCH(int, key);
        QFETCH(QString, piece);
        QFETCH(QString, played);
        Fixture f;
        f.folder.writeGbk(u"\\txt\\1\\1号选手1.txt"_s, statusText({{1, 1}, {2, 1}, {3, 1}}, 0));
        f.folder.writeGbk(u"\\txt\\init.txt"_s, u"\"1\",\"1\",1\r\n"_s);
        lwdy* reader = f.openReader(u"1"_s, QSize(1366, 768));
        reader->findChild<QPushButton*>(u"Command2"_s)->click();
        QCOMPARE(f.app.readerState().WavNo, std::optional(2));
        // A button that has the focus must not take the key for itself.
        reader->findChild<QPushButton*>(u"Command9"_s)->setFocus();
        f.player.log.clear();
        QTest::keyClick(reader->windowHandle(), Qt::Key(key));
        QCOMPARE(f.app.readerState().WavNo, std::optional(piece.toInt()));
        QVERIFY2(!f.player.log.isEmpty() &&
                     f.player.log.last() ==
                         u"setUrl "_s + f.folder.file(u"\\mp3\\1\\1\\%1.mp3"_s.arg(played)),
                 qPrintable(f.player.log.join(u" | "_s)));
        QCOMPARE(f.folder.readGbk(u"\\txt\\1\\1号选手1.txt"_s),
                 statusText({{1, 1}, {2, 1}, {3, 1}}, 0));
    }

    // Where 上一首 or 下一首 is unavailable, its keys do nothing.
    void keysOfAnUnavailableButtonDoNothing()
    {
        Fixture f;
        f.folder.writeGbk(u"\\txt\\1\\1号选手1.txt"_s, statusText({{7, 1}}, 0));
        f.folder.writeGbk(u"\\txt\\init.txt"_s, u"\"1\",\"1\",1\r\n"_s);
        lwdy* reader = f.openReader(u"1"_s, QSize(1366, 768));
        f.player.log.clear();
        for (const Qt::Key key : {Qt::Key_PageDown, Qt::Key_PageUp, Qt::Key_Left, Qt::Key_Right})
            QTest::keyClick(reader->windowHandle(), key);
        QCOMPARE(f.app.readerState().WavNo, std::optional(7));
        QVERIFY(f.player.log.isEmpty());
    }

    void escapeReturnsHome()
    {
        Fixture f;
        lwdy* reader = f.openReader(u"1"_s, QSize(1366, 768));
        QTest::keyClick(reader->windowHandle(), Qt::Key_Escape);
        QTRY_VERIFY(f.app.homeWindow());
        QVERIFY(!f.app.readerWindow());
    }

    void digitKeysOpenTheirGroup_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<QString>("group");
        for (int k = 1; k <= 9; ++k)
            QTest::newRow(qPrintable(QString::number(k)))
                << int(Qt::Key_0 + k) << QString::number(k);
        QTest::newRow("0 is 10") << int(Qt::Key_0) << u"10"_s;
    }
    void digitKeysOpenTheirGroup()
    {
        QFETCH(int, key);
        QFETCH(QString, group);
        Fixture f;
        f.app.start();
        form0* home = f.app.homeWindow();
        Fixture::resizeTo(home, QSize(1366, 768));
        // The player list has the focus, as after a click on a name.
        home->findChild<QListWidget*>(u"List1"_s)->setFocus();
        QTest::keyClick(home->windowHandle(), Qt::Key(key));
        QVERIFY(f.app.readerWindow());
        QCOMPARE(f.app.readerState().TextFlag, GroupCode::fromText(group));
    }

    void everyControlHasAnAccessibleName()
    {
        Fixture f;
        f.app.start();
        QList<QWidget*> windows{f.app.homeWindow()};
        f.app.OpenGroup(u"1"_s);
        windows.append(f.app.readerWindow());
        f.app.openRecorder();
        windows.append(f.app.recorderWindow());
        for (QWidget* window : windows) {
            for (QWidget* control : window->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
                const bool isControl =
                    qobject_cast<QPushButton*>(control) || qobject_cast<QListWidget*>(control);
                if (isControl)
                    QVERIFY2(!control->accessibleName().isEmpty(),
                             qPrintable(window->objectName() + u'/' + control->objectName()));
            }
        }
        QCOMPARE(f.app.readerWindow()->findChild<QPushButton*>(u"Command2"_s)->accessibleName(),
                 u"下一首"_s);
    }

    void anEmptyListSaysSo()
    {
        Fixture f;
        // Every piece known, the list 正在朗读 chosen.
        f.folder.writeGbk(u"\\txt\\init.txt"_s, u"\"1\",\"1\",1\r\n"_s);
        f.folder.writeGbk(u"\\txt\\1\\1号选手2.txt"_s, statusText({}, 0));
        lwdy* reader = f.openReader(u"2"_s, QSize(1366, 768));
        auto* notice = reader->findChild<QLabel*>(u"lblEmpty"_s);
        QVERIFY(notice->isVisible());
        QCOMPARE(notice->text(), u"这个列表里还没有课文。"_s);
        QVERIFY(reader->findChild<QLabel*>(u"lblEmptyHint"_s)->isVisible());
        QVERIFY(reader->rect().contains(notice->geometry()));
        QVERIFY(f.player.log.isEmpty());
        QVERIFY(reader->findChild<QLabel*>(u"Label6"_s)->text().isEmpty());
        QVERIFY(!f.folder.exists(u"\\txt\\1\\1号选手2.txt.tmp"_s));

        // A list with pieces shows no such line.
        Fixture g;
        lwdy* other = g.openReader(u"2"_s, QSize(1366, 768));
        QVERIFY(!other->findChild<QLabel*>(u"lblEmpty"_s)->isVisible());
    }

    // The recorder takes the reader's scale and stays wholly on the reader's screen.
    void theRecorderScalesWithTheReader()
    {
        Fixture f;
        lwdy* reader = f.openReader(u"1"_s, QSize(1024, 768));
        f.app.openRecorder();
        newrecorder* recorder = f.app.recorderWindow();
        QVERIFY(QTest::qWaitForWindowExposed(recorder));
        const qreal scale = reader->layoutScale();
        QCOMPARE(recorder->size(), QSize(px(8160, scale), px(2265, scale)));
        QCOMPARE(recorder->findChild<QPushButton*>(u"Command3"_s)->geometry(),
                 scaledRect(5280, 0, 2760, 1000, scale));
        const QRect area = reader->screen()->availableGeometry();
        QVERIFY(area.contains(recorder->frameGeometry()));
    }
};

// A screen as large as any in the table, so that only the window's own size decides.
YD_TEST_MAIN_WITH_SCREEN(TestScreenFit, 2560, 1440)
#include "tst_screen_fit.moc"

// A 3840 × 2160 screen at 200 %: the windows lay out as on 1920 × 1080, and their pictures are
// drawn at the screen's own resolution, not blown up from a smaller bitmap.
#include "core/app/session.h"
#include "gui/app/app_controller.h"
#include "gui/home/home_window.h"
#include "gui/reader/reader_window.h"
#include "gui/recorder/recorder_window.h"
#include "support/fake_capture_device.h"
#include "support/fakes.h"
#include "support/offscreen_screen.h"
#include "support/recording_media_player.h"
#include "support/sandbox_folder.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QToolBar>

using namespace yd;
using namespace yd::test;
using namespace Qt::StringLiterals;

namespace {

struct Fixture
{
    Fixture()
        : session({AppFolder(folder.path()), QString()}, clock, launcher),
          app(session, {clock, launcher, settings, player, capture})
    {
        folder.writeGbk(u"\\txt\\韵对晨读上卷.txt"_s, SandboxFolder::syntheticVolume());
        clock.date = QDate::currentDate();
        folder.writeGbk(u"\\txt\\d.txt"_s, clock.date.toString(u"MM-dd-yyyy"_s) + u"\r\n");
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

// A picture shown in a box is drawn with as many device pixels as the box covers.
void verifySharp(const QLabel* picture)
{
    const QPixmap pixmap = picture->pixmap();
    QVERIFY2(!pixmap.isNull(), qPrintable(picture->objectName()));
    QCOMPARE(pixmap.devicePixelRatio(), 2.0);
    QCOMPARE(pixmap.size(), picture->size() * 2);
}

} // namespace

class TestHighDpi : public QObject
{
    Q_OBJECT

private slots:
    void theScreenIsFullHdInLogicalPixels()
    {
        QCOMPARE(QGuiApplication::primaryScreen()->geometry().size(), QSize(1920, 1080));
        QCOMPARE(QGuiApplication::primaryScreen()->devicePixelRatio(), 2.0);
    }

    void homeLaysOutAsOnFullHdWithSharpPictures()
    {
        Fixture f;
        f.app.start();
        form0* home = f.app.homeWindow();
        QVERIFY(QTest::qWaitForWindowExposed(home));
        QCOMPARE(home->layoutScale(), 1.0);
        QCOMPARE(home->findChild<QPushButton*>(u"Command0"_s)->geometry(),
                 QRect(1688, 816, 223, 67));
        for (const char* name : {"Image1", "Image2", "Image3", "Image4", "Image5"})
            verifySharp(home->findChild<QLabel*>(QString::fromLatin1(name)));
    }

    void readerAndRecorderLayOutAsOnFullHd()
    {
        Fixture f;
        f.app.start();
        f.app.OpenGroup(u"1"_s);
        lwdy* reader = f.app.readerWindow();
        QVERIFY(QTest::qWaitForWindowExposed(reader));
        QCOMPARE(reader->layoutScale(), 1.0);
        QCOMPARE(reader->findChild<QPushButton*>(u"Command2"_s)->geometry(),
                 QRect(1681, 824, 200, 67));
        f.app.openRecorder();
        newrecorder* recorder = f.app.recorderWindow();
        QVERIFY(QTest::qWaitForWindowExposed(recorder));
        const QList<QAction*> actions = recorder->findChild<QToolBar*>(u"Toolbar1"_s)->actions();
        QVERIFY(!actions.isEmpty());
        const QPixmap icon = actions.first()->icon().pixmap(QSize(26, 26), 2.0);
        QCOMPARE(icon.size(), QSize(52, 52));
    }

    void theCertificateIsDrawnAtDeviceResolution()
    {
        Fixture f;
        f.app.start();
        form0* home = f.app.homeWindow();
        QVERIFY(QTest::qWaitForWindowExposed(home));
        home->findChild<QPushButton*>(u"Command4"_s)->click();
        auto* page = home->findChild<QWidget*>(u"zhengshu"_s);
        QVERIFY(page);
        QVERIFY(QTest::qWaitForWindowExposed(page));
        verifySharp(page->findChild<QLabel*>(u"Image1"_s));
    }
};

// The platform takes the screen in logical pixels: 1920 × 1080 at 200 % is a 3840 × 2160 panel.
YD_TEST_MAIN_WITH_SCREEN_RATIO(TestHighDpi, 1920, 1080, 2.0)
#include "tst_high_dpi.moc"

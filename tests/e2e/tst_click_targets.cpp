// Where a click lands in the real windows: the widget the window system hands a click at a
// window position to, not the widget a test would call. Verse lines wider than their column,
// captions and pictures must never lie over a control.
#include "core/app/session.h"
#include "gui/app/app_controller.h"
#include "gui/home/home_window.h"
#include "gui/progress/growth_window.h"
#include "gui/reader/reader_window.h"
#include "gui/recorder/recorder_window.h"
#include "gui/studio/studio_window.h"
#include "support/fake_capture_device.h"
#include "support/fakes.h"
#include "support/growth_fixture.h"
#include "support/offscreen_screen.h"
#include "support/recording_media_player.h"
#include "support/sandbox_folder.h"

#include <QApplication>
#include <QListWidget>
#include <QPushButton>
#include <QSlider>
#include <QTest>

using namespace yd;
using namespace yd::test;
using namespace Qt::StringLiterals;

namespace {

const QString kStatus7 = u"\\txt\\1\\1号选手7.txt"_s;

struct Fixture
{
    Fixture()
        : session({yd::AppFolder(folder.path()), folder.file(u"\\fallback.txt"_s)}, clock,
                  launcher),
          app(session, {clock, launcher, settings, player, capture})
    {
        folder.writeGbk(u"\\txt\\韵对晨读上卷.txt"_s, SandboxFolder::syntheticVolume());
        folder.writeGbk(u"\\txt\\init.txt"_s, u"\"1\",\"1\",3\r\n"_s);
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

// The centre and four points just inside the corners of a control, in window coordinates.
QList<QPoint> probePoints(const QWidget* window, const QWidget* control)
{
    const QRect r(control->mapTo(window, QPoint(0, 0)), control->size());
    constexpr int kInset = 3;
    return {r.center(), r.topLeft() + QPoint(kInset, kInset),
            r.topRight() + QPoint(-kInset, kInset), r.bottomLeft() + QPoint(kInset, -kInset),
            r.bottomRight() + QPoint(-kInset, -kInset)};
}

// Every named control takes the clicks at its centre and near its corners.
void verifyControlsTakeTheirClicks(QWidget* window, const QStringList& names)
{
    for (const QString& name : names) {
        auto* control = window->findChild<QWidget*>(name);
        QVERIFY2(control, qPrintable(name));
        QVERIFY2(control->isVisible(), qPrintable(name + u" is not visible"_s));
        for (const QPoint& p : probePoints(window, control)) {
            QWidget* hit = window->childAt(p);
            const bool reached = hit && (hit == control || control->isAncestorOf(hit));
            QVERIFY2(reached,
                     qPrintable(u"%1 at (%2, %3) goes to %4"_s.arg(name).arg(p.x()).arg(p.y()).arg(
                         hit ? hit->objectName() : u"nothing"_s)));
        }
    }
}

void showAndWait(QWidget* window)
{
    QVERIFY(window);
    QVERIFY(QTest::qWaitForWindowExposed(window));
}

} // namespace

class TestClickTargets : public QObject
{
    Q_OBJECT

private slots:
    void readerControlsTakeTheirClicksInEveryGroup_data()
    {
        QTest::addColumn<QString>("group");
        for (int g = 1; g <= 10; ++g)
            QTest::newRow(qPrintable(u"group %1"_s.arg(g))) << QString::number(g);
    }

    void readerControlsTakeTheirClicksInEveryGroup()
    {
        QFETCH(QString, group);
        Fixture f;
        f.app.start();
        f.app.OpenGroup(group);
        lwdy* reader = f.app.readerWindow();
        showAndWait(reader);
        verifyControlsTakeTheirClicks(
            reader, {u"Command11"_s, u"WindowsMediaPlayer1"_s, u"Command8"_s, u"Command9"_s,
                     u"Command10"_s, u"Command12"_s, u"Command1"_s, u"Command2"_s, u"Command4"_s,
                     u"cmdPractice"_s, u"cmdSlow"_s, u"cmdPinyin"_s, u"cmdRecite"_s});
    }

    void homeControlsTakeTheirClicks()
    {
        Fixture f;
        f.app.start();
        form0* home = f.app.homeWindow();
        showAndWait(home);
        QStringList names{u"Image1"_s,    u"Image2"_s,   u"Image3"_s,    u"Image4"_s,
                          u"Label1"_s,    u"List1"_s,    u"List2"_s,     u"List3"_s,
                          u"Command4"_s,  u"Command0"_s, u"cmdGrowth"_s, u"cmdBackup"_s,
                          u"cmdRestore"_s};
        for (int k = 1; k <= 10; ++k)
            names.append(u"Commandtext%1"_s.arg(k));
        verifyControlsTakeTheirClicks(home, names);
    }

    // The growth page after three weeks of use: the titles, the pictures and the notes beside
    // them never lie over a button or the takes.
    void growthControlsTakeTheirClicks()
    {
        Fixture f;
        const GrowthFixture growth(f.folder, u"1号选手"_s, u"1"_s, f.clock.date);
        f.app.start();
        showAndWait(f.app.homeWindow());
        f.app.openGrowth();
        GrowthWindow* page = f.app.growthWindow();
        showAndWait(page);
        QStringList names{u"cmdPrevPage"_s, u"cmdNextPage"_s, u"lstTakes"_s, u"cmdReport"_s,
                          u"cmdHome"_s};
        for (int i = 1; i <= kReviewListSize; ++i)
            names.append(u"cmdReview%1"_s.arg(i));
        verifyControlsTakeTheirClicks(page, names);
    }

    void recorderControlsTakeTheirClicks()
    {
        Fixture f;
        f.app.start();
        f.app.OpenGroup(u"1"_s);
        showAndWait(f.app.readerWindow());
        f.app.openRecorder();
        newrecorder* recorder = f.app.recorderWindow();
        showAndWait(recorder);
        verifyControlsTakeTheirClicks(recorder,
                                      {u"Command1"_s, u"Command2"_s, u"Command3"_s, u"Slider1"_s});
    }

    // The studio over the full text: the long verse lines and the band beneath the lit pair
    // never take a click from the buttons, the pair tiles or the reader's name.
    void studioControlsTakeTheirClicks()
    {
        Fixture f;
        f.app.start();
        f.app.OpenGroup(u"10"_s);
        showAndWait(f.app.readerWindow());
        f.app.openStudio();
        QWidget* studio = f.app.studioWindow();
        showAndWait(studio);
        QStringList names{u"cmdRecord"_s,      u"cmdKeep"_s,     u"cmdListen"_s, u"cmdMachine"_s,
                          u"cmdNextMissing"_s, u"cmdPrevious"_s, u"cmdNext"_s,   u"cmdExport"_s,
                          u"cmdImport"_s,      u"cmdClose"_s,    u"edtReader"_s};
        for (int pair = 1; pair <= 6; ++pair)
            names.append(u"cmdPair%1"_s.arg(pair));
        verifyControlsTakeTheirClicks(studio, names);
    }

    // In 歌谣一 the verse lines run 27000 twips from the left edge, across the status buttons.
    // A real click there, routed by the window system, marks the piece.
    void aClickOnAStatusButtonBesideALongVerseLineMarksThePiece()
    {
        Fixture f;
        f.app.start();
        f.app.OpenGroup(u"7"_s);
        lwdy* reader = f.app.readerWindow();
        showAndWait(reader);
        auto* known = reader->findChild<QPushButton*>(u"Command9"_s);
        QVERIFY(known);
        const QPoint centre = known->mapTo(reader, known->rect().center());
        QTest::mouseClick(reader->windowHandle(), Qt::LeftButton, {}, centre);
        QTRY_VERIFY(f.folder.exists(kStatus7));
        QCOMPARE(f.folder.readGbk(kStatus7).section(u"\r\n"_s, 0, 0), u" 0 "_s);
    }
};

YD_TEST_MAIN_WITH_SCREEN(TestClickTargets, 1920, 1080)
#include "tst_click_targets.moc"
